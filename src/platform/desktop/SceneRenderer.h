#pragma once
// SceneRenderer: draws the scene's draw list with an SDL_Renderer (a window's, or a software
// renderer on a surface for headless screenshots).
//
// An upright quad or text is a rectangle copy with the tint and group alpha as the texture's
// colour modulation; a turned or skewed one becomes two textured triangles (SDL_RenderGeometry)
// with the tint in the vertex colours, so any affine transform draws correctly. SVG pictures are
// rasterised at the size they take on screen (rounded up to a small set of sizes, so an animation
// does not make a texture per frame); PNG and JPEG are loaded once. Text is rendered with SDL_ttf
// at its on-screen pixel size. Textures are cached and the ones not used for a while are freed.
// Clip items become clip rectangles (the screen bounding box of the clipping object).
//
// A picture or font that cannot be found or decoded is an error: render() returns false and
// error() names the file. Main thread only.

#include "platform/desktop/ImageResolver.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Color.h"
#include "platform/scene/DrawList.h"

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
typedef struct _TTF_Font TTF_Font;

namespace tonvale::desktop {

class SceneRenderer {
  public:
    struct Stats {
        int quads = 0;      // pictures and plain rectangles drawn last frame
        int texts = 0;      // labels drawn last frame
        int culled = 0;     // items skipped because they were off screen or too small
        int textures = 0;   // textures in the cache (pictures and texts)
        int rasterised = 0; // textures made last frame
    };

    // `renderer` stays owned by the caller and must outlive this object. `fontPath`: a TrueType
    // file (DejaVu Sans by default).
    SceneRenderer(SDL_Renderer* renderer, ImageResolver& images, std::string fontPath);
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Clears the output with `background` and draws `list` through `camera` over the renderer's
    // whole output. Does not present. False on the first missing or broken picture or font.
    bool render(const scene::DrawList& list, const scene::Camera& camera,
                scene::Color background = scene::Color::black());

    // The first error met (empty when none).
    const std::string& error() const { return error_; }
    const Stats& stats() const { return stats_; }
    // Frees every cached texture (after the renderer lost its textures, or to measure).
    void clearCache();

    // The size (pixels) at which a vector picture is rasterised for an on-screen size of `px`:
    // rounded up to a step of about 1/8 of the size, at least 1, at most 4096.
    static int rasterSize(float px);

  private:
    struct Texture {
        SDL_Texture* texture = nullptr;
        int width = 0;
        int height = 0;
        std::uint64_t lastUsed = 0;
    };
    struct PictureInfo {
        bool vector = false;
        int width = 0; // natural size
        int height = 0;
        SDL_Texture* bitmap = nullptr; // PNG/JPEG: the one texture
    };

    bool drawQuad(const scene::DrawItem& item, const scene::Affine2& toPixels);
    bool drawText(const scene::DrawItem& item, const scene::Affine2& toPixels);
    void pushClip(const scene::DrawItem& item, const scene::Affine2& toPixels);
    void popClip();
    void applyClip();
    void drawTriangles(SDL_Texture* texture, const scene::Affine2& t, const scene::Rect& r,
                       const scene::Color& c);
    const PictureInfo* picture(const std::string& key);
    SDL_Texture* vectorTexture(const std::string& path, int width, int height);
    TTF_Font* font(int pixelSize);
    SDL_Texture* textTexture(const std::string& text, int pixelSize, int wrapPixels, int alignment,
                             int& w, int& h);
    SDL_Texture* toTexture(SDL_Surface* surface);
    void evictStale();
    bool fail(std::string message);

    SDL_Renderer* renderer_;
    ImageResolver& images_;
    std::string fontPath_;
    std::unordered_map<std::string, PictureInfo> pictures_;   // by image key
    std::unordered_map<std::string, Texture> vectorTextures_; // by path + size
    std::unordered_map<std::string, Texture> textTextures_;   // by text + size + wrap
    std::map<int, TTF_Font*> fonts_;                          // by pixel size
    struct ClipRect {
        int x, y, w, h;
    };
    std::vector<ClipRect> clipStack_;
    std::string keyScratch_;
    std::string error_;
    Stats stats_;
    std::uint64_t frame_ = 0;
    int outputWidth_ = 0;
    int outputHeight_ = 0;
};

} // namespace tonvale::desktop
