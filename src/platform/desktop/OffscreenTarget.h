#pragma once
// OffscreenTarget: a picture in memory with a software renderer drawing into it, for runs
// without a window. Needs no display and no SDL subsystem.

struct SDL_Renderer;
struct SDL_Surface;

namespace tonvale::desktop {

class OffscreenTarget {
  public:
    // width, height in pixels. Throws std::runtime_error with SDL's reason when the picture or
    // its renderer cannot be made.
    OffscreenTarget(int width, int height);
    ~OffscreenTarget();
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    SDL_Renderer* renderer() const { return renderer_; }
    // The drawn pixels, complete once flush() has run after the last draw.
    SDL_Surface* surface() const { return surface_; }
    void flush();

  private:
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
};

} // namespace tonvale::desktop
