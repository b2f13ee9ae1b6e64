#include "platform/desktop/SdlWindow.h"

#include "platform/desktop/DamagePresenter.h"

#include <SDL.h>

#include <stdexcept>
#include <utility>

namespace tonvale::desktop {

SdlWindow::SdlWindow(const std::string& title, int width, int height) {
    if (width < height)
        std::swap(width, height);
    // A software renderer's frames go to the window as they are (shared memory on X11); left to
    // itself SDL uploads every whole frame to a GL texture and draws that, which without a GPU
    // costs more than drawing the frame. The environment still has the last word.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    // SDL's 2D renderer never tests depth: without a depth buffer (SDL asks for one by default)
    // a GL driver has one window-sized buffer less to allocate.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                               height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_)
        throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
    SDL_SetWindowMinimumSize(window_, 320, 180);
    renderer_ =
        SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer_)
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        std::string why = SDL_GetError();
        SDL_DestroyWindow(window_);
        throw std::runtime_error("cannot create a renderer for the window: " + why);
    }
    damagePresenter_ = std::make_unique<DamagePresenter>(window_, renderer_);
}

SdlWindow::~SdlWindow() {
    damagePresenter_.reset();
    if (renderer_)
        SDL_DestroyRenderer(renderer_);
    if (window_)
        SDL_DestroyWindow(window_);
}

scene::Vec2 SdlWindow::pixelSize() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return {float(w), float(h)};
}

scene::Vec2 SdlWindow::windowSize() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return {float(w), float(h)};
}

void SdlWindow::toggleFullscreen() {
    // Desktop fullscreen keeps the display mode, so switching is quick and nothing flickers.
    const Uint32 flags = fullscreen_ ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (SDL_SetWindowFullscreen(window_, flags) == 0)
        fullscreen_ = !fullscreen_;
}

void SdlWindow::present(const std::vector<SDL_Rect>* changed) {
    if (!changed || !damagePresenter_->present(*changed))
        SDL_RenderPresent(renderer_);
}

} // namespace tonvale::desktop
