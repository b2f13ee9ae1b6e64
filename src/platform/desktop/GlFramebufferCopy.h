#pragma once
// GlFramebufferCopy: copies rectangles of a render-target texture to the same places of the
// window's back buffer with framebuffer blits, beside SDL's GL renderer. Drawing the texture as
// a quad runs a fragment program for every pixel; a blit between buffers of one pixel layout,
// neither scaled nor flipped in memory, is a plain memory copy on Mesa's software rasterisers
// (a whole 1080p frame on llvmpipe: about 0.6 ms of CPU against 15 ms or more drawn).
//
// Two things make it one. The texture's storage gets the window's layout (adopt()): for the
// sized GL_RGBA8 that SDL asks for, Mesa picks another layout, and a blit between the two goes
// through the drawing path; the unsized GL_RGBA given BGRA bytes gets the window's. And the
// blit is turned over in GL's terms: SDL draws a target's top row at GL's row 0 and the window's
// at its last row, while in memory both lie top-down, so rows copied upside down for GL are
// copied in order in memory.
//
// Only for SDL's "opengl" renderer with framebuffer blits (create() gives null otherwise). SDL's
// queued drawing is flushed first and the GL state it keeps track of (bound framebuffers,
// texture, scissor) is as it was afterwards. Main thread only.

#include <memory>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Rect;

namespace tonvale::desktop {

class GlFramebufferCopy {
  public:
    // Null unless `renderer` is SDL's GL renderer and its context can blit framebuffers.
    static std::unique_ptr<GlFramebufferCopy> create(SDL_Renderer* renderer);
    ~GlFramebufferCopy();
    GlFramebufferCopy(const GlFramebufferCopy&) = delete;
    GlFramebufferCopy& operator=(const GlFramebufferCopy&) = delete;

    // Gives `texture`, a render target just made (its pixels are lost), storage in the window's
    // pixel layout. False when it cannot (the texture is then as it was).
    bool adopt(SDL_Texture* texture);
    // Copies `rects` (window pixels, rows top-down) of `source`, an adopted render target of the
    // window's size, `height` rows, to the same places of the back buffer. The renderer's target
    // is the window before and after. False when SDL or GL refused (the rectangles may be only
    // partly copied: draw them another way).
    bool copy(SDL_Texture* source, const std::vector<SDL_Rect>& rects, int height);

  private:
    struct Gl;
    GlFramebufferCopy(SDL_Renderer* renderer, std::unique_ptr<Gl> gl);
    SDL_Renderer* renderer_;
    std::unique_ptr<Gl> gl_;
};

} // namespace tonvale::desktop
