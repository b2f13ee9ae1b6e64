/*
 * Loads a picture file into a surface of one fixed pixel format, so that tests can read the colour
 * at a point or count the pixels near a colour. A failed load leaves no surface: sizes are then 0
 * and at() answers -1 in each channel, so ask ok() first to tell it from a wrong picture. Two
 * colours match when no channel differs by more than the tolerance.
 */
#pragma once
// Reads a PNG written by tonvale's screenshot command and answers pixel questions.

#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <cstdlib>
#include <string>

struct Rgb {
    int r = 0, g = 0, b = 0;
};

class PngPixels {
  public:
    explicit PngPixels(const std::string& path) {
        SDL_Surface* loaded = IMG_Load(path.c_str());
        if (loaded) {
            // The shifts in at() rely on this layout, whatever the file's own was.
            surface_ = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(loaded);
        }
    }
    ~PngPixels() {
        if (surface_)
            SDL_FreeSurface(surface_);
    }
    // The destructor frees the surface, so a copy would free it twice.
    PngPixels(const PngPixels&) = delete;
    PngPixels& operator=(const PngPixels&) = delete;

    bool ok() const { return surface_ != nullptr; }
    int width() const { return surface_ ? surface_->w : 0; }
    int height() const { return surface_ ? surface_->h : 0; }

    Rgb at(int x, int y) const {
        if (!surface_ || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h)
            return {-1, -1, -1};
        // The pitch is a row's length in bytes and may exceed four times the width, so rows are
        // stepped in bytes before the cast.
        auto* row = static_cast<const std::uint8_t*>(surface_->pixels) + y * surface_->pitch;
        std::uint32_t p = reinterpret_cast<const std::uint32_t*>(row)[x];
        return {int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff)};
    }
    // Pixels within `tolerance` (per channel) of `colour` in the rectangle [x0,x1) x [y0,y1).
    int count(int x0, int y0, int x1, int y1, Rgb colour, int tolerance) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                Rgb p = at(x, y);
                if (std::abs(p.r - colour.r) <= tolerance &&
                    std::abs(p.g - colour.g) <= tolerance && std::abs(p.b - colour.b) <= tolerance)
                    ++n;
            }
        return n;
    }

  private:
    SDL_Surface* surface_ = nullptr;
};

inline bool near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}
