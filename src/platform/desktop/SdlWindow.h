#pragma once
// SdlWindow: the app's window and its renderer. Landscape, resizable, with a fullscreen toggle
// (F11 in the app). The renderer waits for vertical sync when the driver offers it; the frame
// loop tops every frame up to its time either way, since some renderers report vertical sync
// without keeping it.

#include "platform/scene/Geometry.h"

#include <memory>
#include <string>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Rect;

namespace tonvale::desktop {

class DamagePresenter;

class SdlWindow {
  public:
    // width, height in pixels (a portrait size is turned to landscape). Needs SDL's video
    // subsystem. Throws std::runtime_error with SDL's reason when no window can be had.
    SdlWindow(const std::string& title, int width, int height);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    SDL_Window* window() const { return window_; }
    SDL_Renderer* renderer() const { return renderer_; }
    // The drawable size in pixels (what the renderer fills).
    scene::Vec2 pixelSize() const;
    // The window's size in window coordinates (what mouse positions are in).
    scene::Vec2 windowSize() const;

    void toggleFullscreen();
    bool isFullscreen() const { return fullscreen_; }
    // Puts the frame on screen: only `changed` (window pixels) where the driver can, all of it
    // when `changed` is null. Giving rectangles is for a renderer that draws over its last
    // frame in the back buffer (SceneRenderer::takeChanged() says which).
    void present(const std::vector<SDL_Rect>* changed = nullptr);

  private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<DamagePresenter> damagePresenter_;
    bool fullscreen_ = false;
};

} // namespace tonvale::desktop
