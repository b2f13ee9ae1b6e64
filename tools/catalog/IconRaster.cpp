// catalog-icon: draws an SVG picture of the art folder as a square PNG, for the sample
// catalogue's more-apps list (the app's picture downloads take PNG or JPEG, and the repository
// holds its art as SVG only).
//
//   catalog-icon IN.svg OUT.png SIZE     exit status 0, or 1 with a message

#include <SDL.h>
#include <SDL_image.h>

#include <charconv>
#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: catalog-icon IN.svg OUT.png SIZE\n";
        return 1;
    }
    const std::string size(argv[3]);
    int pixels = 0;
    const auto [end, error] = std::from_chars(size.data(), size.data() + size.size(), pixels);
    if (error != std::errc() || end != size.data() + size.size() || pixels < 1 || pixels > 4096) {
        std::cerr << "catalog-icon: SIZE must be 1..4096 pixels\n";
        return 1;
    }
    SDL_RWops* in = SDL_RWFromFile(argv[1], "rb");
    SDL_Surface* picture = in ? IMG_LoadSizedSVG_RW(in, pixels, pixels) : nullptr;
    if (in)
        SDL_RWclose(in);
    if (!picture) {
        std::cerr << "catalog-icon: cannot draw " << argv[1] << ": " << SDL_GetError() << "\n";
        return 1;
    }
    // SDL_image writes to a path of its own choosing; the temporary name keeps a half-written
    // picture from ever standing at OUT.png.
    const std::string out(argv[2]);
    const std::string temp = out + ".drawing";
    const bool saved = IMG_SavePNG(picture, temp.c_str()) == 0;
    SDL_FreeSurface(picture);
    if (!saved || std::rename(temp.c_str(), out.c_str()) != 0) {
        std::cerr << "catalog-icon: cannot write " << out << ": " << SDL_GetError() << "\n";
        std::remove(temp.c_str());
        return 1;
    }
    return 0;
}
