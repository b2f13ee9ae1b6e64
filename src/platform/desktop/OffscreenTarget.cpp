/*
 * Pairs an ARGB surface in memory with the software renderer that draws into it, and frees both
 * together.
 */
#include "platform/desktop/OffscreenTarget.h"

#include <SDL.h>

#include <stdexcept>
#include <string>

namespace tonvale::desktop {

OffscreenTarget::OffscreenTarget(int width, int height) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    renderer_ = surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
    if (!renderer_) {
        // Copied before the surface is freed, since a later SDL call may overwrite the error text.
        const std::string why = SDL_GetError();
        if (surface_)
            SDL_FreeSurface(surface_);
        throw std::runtime_error("cannot make an off-screen renderer: " + why);
    }
}

OffscreenTarget::~OffscreenTarget() {
    // The renderer goes first because it draws into the surface.
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(surface_);
}

void OffscreenTarget::flush() {
    SDL_RenderFlush(renderer_);
}

} // namespace tonvale::desktop
