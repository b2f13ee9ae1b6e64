#pragma once
// DamagePresenter: puts only the changed rectangles of a window's renderer on screen, where the
// driver can, instead of the whole frame that SDL_RenderPresent sends each time (with Mesa's
// software GL on X, and with SDL's software renderer, a put-image of the whole window: 8 MB at
// 1080p, copied by the X server, for the few hundred thousand pixels a glissando changes).
//
//   SDL's "opengl" renderer on X11 with GLX_MESA_copy_sub_buffer: each rectangle is copied from
//   the back buffer to the window (glXCopySubBufferMESA), which leaves the back buffer as it is,
//   so it suits only a renderer that draws over its last frame (the caller's part).
//   SDL's software renderer, which draws into the window's surface: the rectangles of it
//   (SDL_UpdateWindowSurfaceRects).
//
// Anything else (Wayland, other GL drivers, a renderer on a texture) presents as SDL does.
// Main thread only.

#include <memory>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Rect;

namespace tonvale::desktop {

class DamagePresenter {
  public:
    DamagePresenter(SDL_Window* window, SDL_Renderer* renderer);
    ~DamagePresenter();
    DamagePresenter(const DamagePresenter&) = delete;
    DamagePresenter& operator=(const DamagePresenter&) = delete;

    enum class Way { Whole, GlxSubBuffer, SurfaceRects };
    Way way() const { return way_; }
    // Puts `rects` (window pixels, rows top-down; clipped to the output) on screen, after
    // SDL's queued drawing. False when this way cannot (present the whole frame instead).
    bool present(const std::vector<SDL_Rect>& rects);

  private:
    struct Glx;
    SDL_Window* window_;
    SDL_Renderer* renderer_;
    Way way_ = Way::Whole;
    std::unique_ptr<Glx> glx_;
    std::vector<SDL_Rect> clipped_;
};

} // namespace tonvale::desktop
