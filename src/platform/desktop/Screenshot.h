#pragma once
// Screenshot: what a renderer shows, written to a picture file in the format its name asks for
// (.png, or .jpg / .jpeg). The picture is encoded in memory and written in one piece through the
// atomic file writer, so a half-written screenshot never appears under the name.

#include <optional>
#include <string>
#include <string_view>

struct SDL_Renderer;
struct SDL_Surface;

namespace tonvale::desktop {

class Screenshot {
  public:
    enum class Format { Png, Jpeg };

    // The format a file name asks for by its extension (any case), or nullopt for any other.
    static std::optional<Format> formatFor(std::string_view path);
    // The sentence that refuses a name formatFor() does not know.
    static std::string unsupportedFormat(const std::string& path);

    // Writes `surface` to `path`; false with `error` naming the file and the reason.
    static bool save(SDL_Surface* surface, const std::string& path, std::string& error);
    // Reads back what `renderer` drew (before presenting) and writes it to `path`.
    static bool saveRenderer(SDL_Renderer* renderer, const std::string& path, std::string& error);

    // JPEG quality 0..100: high enough that edges of text keep no visible ringing.
    static constexpr int JPEG_QUALITY = 92;
};

} // namespace tonvale::desktop
