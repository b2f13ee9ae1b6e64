/*
 * Looks a name up as an SDL key code and reads that code's name back, so spellings differing only
 * in case give one result.
 */
#include "platform/desktop/KeyNames.h"

#include <SDL.h>

namespace tonvale::desktop {

std::optional<std::string> KeyNames::canonical(const std::string& name) {
    if (name.empty())
        return std::nullopt;
    const SDL_Keycode code = SDL_GetKeyFromName(name.c_str());
    if (code == SDLK_UNKNOWN)
        return std::nullopt;
    const char* delivered = SDL_GetKeyName(code);
    if (!delivered || !*delivered)
        return std::nullopt;
    return std::string(delivered);
}

} // namespace tonvale::desktop
