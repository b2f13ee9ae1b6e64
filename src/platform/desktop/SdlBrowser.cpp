/*
 * Checks a link's scheme and shape before handing it to SDL, and returns false for a refused link
 * as well as a failed open.
 */
#include "platform/desktop/SdlBrowser.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>

namespace tonvale::desktop {

bool SdlBrowser::isOpenableUrl(const std::string& url) {
    auto colon = url.find(':');
    if (colon == std::string::npos)
        return false;
    std::string scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    // A control character anywhere, such as a line break, refuses the whole link.
    bool control =
        std::any_of(url.begin(), url.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
    if (control)
        return false;
    if (scheme == "mailto")
        return url.size() > colon + 1;
    return (scheme == "http" || scheme == "https") && url.compare(colon, 3, "://") == 0 &&
           url.size() > colon + 3;
}

bool SdlBrowser::openUrl(const std::string& url) {
    if (!isOpenableUrl(url))
        return false;
    return SDL_OpenURL(url.c_str()) == 0;
}

} // namespace tonvale::desktop
