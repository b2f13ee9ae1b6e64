/*
 * Passes text to SDL, returning false at once while video is not initialised.
 */
#include "platform/desktop/SdlClipboard.h"

#include <SDL.h>

namespace tonvale::desktop {

bool SdlClipboard::setText(const std::string& text) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return false;
    return SDL_SetClipboardText(text.c_str()) == 0;
}

} // namespace tonvale::desktop
