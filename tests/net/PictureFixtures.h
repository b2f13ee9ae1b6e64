#pragma once
// Small pictures made in the test: exact pixels written to PNG or JPEG bytes by SDL_image.

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace tonvale::net::test {

// `argb` rows, top first, as a surface (freed by the caller).
inline SDL_Surface* surfaceOf(int width, int height, const std::vector<std::uint32_t>& argb) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s)
        throw std::runtime_error(SDL_GetError());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) +
                                             y * s->pitch)[x] = argb[std::size_t(y * width + x)];
    return s;
}

inline std::string encode(SDL_Surface* s, bool jpeg) {
    std::vector<char> buffer(1 << 20);
    SDL_RWops* rw = SDL_RWFromMem(buffer.data(), int(buffer.size()));
    const int failed = jpeg ? IMG_SaveJPG_RW(s, rw, 0, 95) : IMG_SavePNG_RW(s, rw, 0);
    const Sint64 size = SDL_RWtell(rw);
    SDL_RWclose(rw);
    SDL_FreeSurface(s);
    if (failed != 0 || size <= 0)
        throw std::runtime_error(std::string("cannot encode a picture: ") + IMG_GetError());
    return std::string(buffer.data(), std::size_t(size));
}

inline std::string pngOf(int width, int height, const std::vector<std::uint32_t>& argb) {
    return encode(surfaceOf(width, height, argb), false);
}

inline std::string jpegOf(int width, int height, std::uint32_t argb) {
    return encode(surfaceOf(width, height, std::vector<std::uint32_t>(std::size_t(width * height), argb)),
                  true);
}

} // namespace tonvale::net::test
