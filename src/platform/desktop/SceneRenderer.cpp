#include "platform/desktop/SceneRenderer.h"

#include "platform/scene/Text.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

namespace tonvale::desktop {

namespace {

using scene::Affine2;
using scene::Color;
using scene::DrawItem;
using scene::Rect;
using scene::Vec2;

constexpr std::uint64_t STALE_FRAMES = 300;   // a texture unused this long may be freed
constexpr std::size_t CACHE_SOFT_LIMIT = 256; // eviction starts above this many textures
constexpr int MAX_FONT_PIXELS = 512;

SDL_Color toSdl(const Color& c) {
    auto channel = [](float v) { return Uint8(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

// Pixels per local unit along each axis. The world-to-pixel transform mirrors y (pixels grow
// downwards), which axisScale() reports as a negative y scale; sizes only need the magnitude.
Vec2 pixelScale(const Affine2& t) {
    Vec2 s = t.axisScale();
    return {std::fabs(s.x), std::fabs(s.y)};
}

bool isVectorFile(const std::string& path) {
    auto dot = path.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string ext = path.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return ext == ".svg";
}

} // namespace

SceneRenderer::SceneRenderer(SDL_Renderer* renderer, ImageResolver& images, std::string fontPath)
    : renderer_(renderer), images_(images), fontPath_(std::move(fontPath)) {
    if (!TTF_WasInit())
        TTF_Init();
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
}

SceneRenderer::~SceneRenderer() {
    clearCache();
    for (auto& [size, f] : fonts_)
        TTF_CloseFont(f);
}

void SceneRenderer::clearCache() {
    for (auto& [key, p] : pictures_)
        if (p.bitmap)
            SDL_DestroyTexture(p.bitmap);
    for (auto& [key, t] : vectorTextures_)
        SDL_DestroyTexture(t.texture);
    for (auto& [key, t] : textTextures_)
        SDL_DestroyTexture(t.texture);
    pictures_.clear();
    vectorTextures_.clear();
    textTextures_.clear();
}

int SceneRenderer::rasterSize(float px) {
    if (!(px > 1.0f))
        return 1;
    int size = int(std::ceil(px - 0.01f));
    if (size >= 4096)
        return 4096;
    int step = 1;
    while (step * 16 <= size)
        step *= 2; // step ~ size/8..size/16
    return std::min(4096, (size + step - 1) / step * step);
}

bool SceneRenderer::fail(std::string message) {
    if (error_.empty())
        error_ = std::move(message);
    return false;
}

bool SceneRenderer::render(const scene::DrawList& list, const scene::Camera& camera,
                           Color background) {
    ++frame_;
    stats_ = Stats{};
    SDL_GetRendererOutputSize(renderer_, &outputWidth_, &outputHeight_);
    // The whole output, every frame: after a resize (fullscreen on a display without a window
    // manager) SDL's GL back end can keep the old viewport.
    SDL_RenderSetViewport(renderer_, nullptr);
    SDL_RenderSetClipRect(renderer_, nullptr);
    clipStack_.clear();
    SDL_Color bg = toSdl(background);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, bg.r, bg.g, bg.b, bg.a);
    SDL_RenderClear(renderer_);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    if (outputWidth_ <= 0 || outputHeight_ <= 0)
        return error_.empty();

    const Affine2 toPixels =
        camera.worldToScreenTransform(Vec2(float(outputWidth_), float(outputHeight_)));
    bool ok = true;
    for (const DrawItem& item : list) {
        switch (item.kind) {
        case DrawItem::Kind::Quad:
            ok = drawQuad(item, toPixels) && ok;
            break;
        case DrawItem::Kind::Text:
            ok = drawText(item, toPixels) && ok;
            break;
        case DrawItem::Kind::PushClip:
            pushClip(item, toPixels);
            break;
        case DrawItem::Kind::PopClip:
            popClip();
            break;
        }
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    evictStale();
    stats_.textures = int(vectorTextures_.size() + textTextures_.size());
    for (auto& [key, p] : pictures_)
        stats_.textures += p.bitmap ? 1 : 0;
    return ok && error_.empty();
}

// ---------------------------------------------------------------------------------------------
// Quads and text
// ---------------------------------------------------------------------------------------------

void SceneRenderer::drawTriangles(SDL_Texture* texture, const Affine2& t, const Rect& r,
                                  const Color& c) {
    const SDL_Color color = toSdl(c);
    // Most quads are upright: a rectangle copy is the same picture, and on the software
    // renderer it is many times cheaper than two triangles.
    if (std::fabs(t.b) < 1e-6f && std::fabs(t.c) < 1e-6f) {
        const Vec2 p0 = t.apply({r.xMin(), r.yMin()}), p1 = t.apply({r.xMax(), r.yMax()});
        const SDL_FRect dst{std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::fabs(p1.x - p0.x),
                            std::fabs(p1.y - p0.y)};
        if (!texture) {
            // An opaque fill needs no blending, which the software renderer does pixel by pixel.
            SDL_SetRenderDrawBlendMode(renderer_,
                                       color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
            SDL_RenderFillRectF(renderer_, &dst);
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
            return;
        }
        SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
        SDL_SetTextureAlphaMod(texture, color.a);
        // Pixel rows grow downwards, so an upright picture has t.d < 0; anything else is mirrored.
        int flip = (t.a < 0 ? SDL_FLIP_HORIZONTAL : 0) | (t.d > 0 ? SDL_FLIP_VERTICAL : 0);
        SDL_RenderCopyExF(renderer_, texture, nullptr, &dst, 0.0, nullptr, SDL_RendererFlip(flip));
        return;
    }
    if (texture) {
        // Vertex colours carry the tint below; the texture's own modulation stays neutral.
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, 255);
    }
    // Pictures have their top row at the rectangle's upper edge (y up in the scene).
    const Vec2 p[4] = {t.apply({r.xMin(), r.yMax()}), t.apply({r.xMax(), r.yMax()}),
                       t.apply({r.xMax(), r.yMin()}), t.apply({r.xMin(), r.yMin()})};
    const SDL_FPoint uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = SDL_Vertex{{p[i].x, p[i].y}, color, uv[i]};
    static const int indices[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer_, texture, v, 4, indices, 6);
}

bool SceneRenderer::drawQuad(const DrawItem& item, const Affine2& toPixels) {
    if (item.color.a <= 0.0f || item.rect.width <= 0.0f || item.rect.height <= 0.0f) {
        ++stats_.culled;
        return true;
    }
    const Affine2 t = toPixels * item.transform;
    const Vec2 axis = pixelScale(t);
    Rect r = item.rect;

    // Off-screen test on the bounding box of the four corners.
    const auto [lo, hi] = scene::bounds(t, r);
    if (hi.x < 0 || hi.y < 0 || lo.x > outputWidth_ || lo.y > outputHeight_) {
        ++stats_.culled;
        return true;
    }

    SDL_Texture* texture = nullptr;
    if (item.imageKey && !item.imageKey->empty()) {
        const PictureInfo* info = picture(*item.imageKey);
        if (!info)
            return false;
        if (item.preserveAspect && info->width > 0 && info->height > 0) {
            float aspect = float(info->width) / float(info->height);
            float w = r.width, h = r.height;
            if (w / h > aspect)
                w = h * aspect;
            else
                h = w / aspect;
            r = {r.x + (r.width - w) * 0.5f, r.y + (r.height - h) * 0.5f, w, h};
        }
        if (info->vector) {
            const std::string& path = images_.resolve(*item.imageKey);
            texture =
                vectorTexture(path, rasterSize(r.width * axis.x), rasterSize(r.height * axis.y));
            if (!texture)
                return false;
        } else {
            texture = info->bitmap;
        }
    }
    drawTriangles(texture, t, r, item.color);
    ++stats_.quads;
    return true;
}

bool SceneRenderer::drawText(const DrawItem& item, const Affine2& toPixels) {
    if (!item.text || item.text->empty() || item.color.a <= 0.0f || item.fontSize <= 0.0f) {
        ++stats_.culled;
        return true;
    }
    const Affine2 t = toPixels * item.transform;
    const Vec2 axis = pixelScale(t);
    if (axis.x <= 0.0f || axis.y <= 0.0f) {
        ++stats_.culled;
        return true;
    }
    const int pixelSize = std::clamp(int(std::lround(item.fontSize * axis.y)), 1, MAX_FONT_PIXELS);
    const int wrap = std::max(0, int(std::floor(item.rect.width * axis.x)));
    int w = 0, h = 0;
    SDL_Texture* texture = textTexture(*item.text, pixelSize, wrap, item.alignment, w, h);
    if (!texture)
        return error_.empty(); // text that renders to nothing (only blanks) is fine

    // The text block in local units, placed by the alignment inside the rectangle.
    const float tw = float(w) / axis.x, th = float(h) / axis.y;
    const Rect& r = item.rect;
    const int column = item.alignment % 3; // left, centre, right
    const int row = item.alignment / 3;    // upper, middle, lower
    float x = column == 0   ? r.xMin()
              : column == 1 ? r.xMin() + (r.width - tw) * 0.5f
                            : r.xMax() - tw;
    float y = row == 0 ? r.yMax() - th : row == 1 ? r.yMin() + (r.height - th) * 0.5f : r.yMin();
    drawTriangles(texture, t, Rect{x, y, tw, th}, item.color);
    ++stats_.texts;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Clipping
// ---------------------------------------------------------------------------------------------

void SceneRenderer::pushClip(const DrawItem& item, const Affine2& toPixels) {
    const auto [lo, hi] = scene::bounds(toPixels * item.transform, item.rect);
    ClipRect rect{int(std::floor(lo.x)), int(std::floor(lo.y)), 0, 0};
    rect.w = std::max(0, int(std::ceil(hi.x)) - rect.x);
    rect.h = std::max(0, int(std::ceil(hi.y)) - rect.y);
    if (!clipStack_.empty()) {
        const ClipRect& outer = clipStack_.back();
        int left = std::max(rect.x, outer.x), top = std::max(rect.y, outer.y);
        int right = std::min(rect.x + rect.w, outer.x + outer.w),
            bottom = std::min(rect.y + rect.h, outer.y + outer.h);
        rect = {left, top, std::max(0, right - left), std::max(0, bottom - top)};
    }
    clipStack_.push_back(rect);
    applyClip();
}

void SceneRenderer::popClip() {
    if (!clipStack_.empty())
        clipStack_.pop_back();
    applyClip();
}

void SceneRenderer::applyClip() {
    if (clipStack_.empty()) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    const ClipRect& r = clipStack_.back();
    // SDL treats an empty clip rectangle as "no clipping"; a 1-pixel rectangle off screen
    // clips everything instead.
    SDL_Rect apply = r.w > 0 && r.h > 0 ? SDL_Rect{r.x, r.y, r.w, r.h} : SDL_Rect{-10, -10, 1, 1};
    SDL_RenderSetClipRect(renderer_, &apply);
}

// ---------------------------------------------------------------------------------------------
// Textures
// ---------------------------------------------------------------------------------------------

SDL_Texture* SceneRenderer::toTexture(SDL_Surface* surface) {
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
    if (texture) {
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
        ++stats_.rasterised;
    }
    return texture;
}

const SceneRenderer::PictureInfo* SceneRenderer::picture(const std::string& key) {
    auto found = pictures_.find(key);
    if (found != pictures_.end())
        return &found->second;
    const std::string& path = images_.resolve(key);
    if (path.empty()) {
        fail("missing picture " + images_.describeMissing(key));
        return nullptr;
    }
    // The natural size: SVG files load at their own width and height.
    SDL_Surface* surface = IMG_Load(path.c_str());
    if (!surface) {
        fail("cannot decode picture file '" + path + "': " + IMG_GetError());
        return nullptr;
    }
    PictureInfo info;
    info.vector = isVectorFile(path);
    info.width = surface->w;
    info.height = surface->h;
    if (!info.vector) {
        info.bitmap = toTexture(surface);
        if (!info.bitmap) {
            SDL_FreeSurface(surface);
            fail("cannot make a texture of '" + path + "': " + SDL_GetError());
            return nullptr;
        }
    }
    SDL_FreeSurface(surface);
    return &pictures_.emplace(key, info).first->second;
}

SDL_Texture* SceneRenderer::vectorTexture(const std::string& path, int width, int height) {
    keyScratch_.assign(path);
    keyScratch_ += '@';
    keyScratch_ += std::to_string(width);
    keyScratch_ += 'x';
    keyScratch_ += std::to_string(height);
    auto found = vectorTextures_.find(keyScratch_);
    if (found != vectorTextures_.end()) {
        found->second.lastUsed = frame_;
        return found->second.texture;
    }
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    SDL_Surface* surface = rw ? IMG_LoadSizedSVG_RW(rw, width, height) : nullptr;
    if (rw)
        SDL_RWclose(rw);
    if (!surface) {
        fail("cannot rasterise picture file '" + path + "': " + IMG_GetError());
        return nullptr;
    }
    SDL_Texture* texture = toTexture(surface);
    SDL_FreeSurface(surface);
    if (!texture) {
        fail("cannot make a texture of '" + path + "': " + SDL_GetError());
        return nullptr;
    }
    vectorTextures_.emplace(keyScratch_, Texture{texture, width, height, frame_});
    return texture;
}

TTF_Font* SceneRenderer::font(int pixelSize) {
    auto found = fonts_.find(pixelSize);
    if (found != fonts_.end())
        return found->second;
    TTF_Font* f = TTF_OpenFont(fontPath_.c_str(), pixelSize);
    if (!f) {
        fail("cannot open font file '" + fontPath_ + "': " + TTF_GetError());
        return nullptr;
    }
    fonts_.emplace(pixelSize, f);
    return f;
}

SDL_Texture* SceneRenderer::textTexture(const std::string& text, int pixelSize, int wrapPixels,
                                        int alignment, int& w, int& h) {
    keyScratch_.assign(text);
    keyScratch_ += '\x1f';
    keyScratch_ += std::to_string(pixelSize);
    keyScratch_ += ',';
    keyScratch_ += std::to_string(wrapPixels);
    keyScratch_ += ',';
    keyScratch_ += std::to_string(alignment % 3);
    auto found = textTextures_.find(keyScratch_);
    if (found != textTextures_.end()) {
        found->second.lastUsed = frame_;
        w = found->second.width;
        h = found->second.height;
        return found->second.texture;
    }
    TTF_Font* f = font(pixelSize);
    if (!f)
        return nullptr;
    const int column = alignment % 3;
    TTF_SetFontWrappedAlign(f, column == 0   ? TTF_WRAPPED_ALIGN_LEFT
                               : column == 1 ? TTF_WRAPPED_ALIGN_CENTER
                                             : TTF_WRAPPED_ALIGN_RIGHT);
    SDL_Surface* surface = TTF_RenderUTF8_Blended_Wrapped(
        f, text.c_str(), SDL_Color{255, 255, 255, 255}, Uint32(std::max(0, wrapPixels)));
    if (!surface)
        return nullptr; // nothing visible to draw
    SDL_Texture* texture = toTexture(surface);
    w = surface->w;
    h = surface->h;
    SDL_FreeSurface(surface);
    if (!texture)
        return nullptr;
    textTextures_.emplace(keyScratch_, Texture{texture, w, h, frame_});
    return texture;
}

void SceneRenderer::evictStale() {
    auto prune = [this](std::unordered_map<std::string, Texture>& cache) {
        if (cache.size() <= CACHE_SOFT_LIMIT)
            return;
        for (auto it = cache.begin(); it != cache.end();) {
            if (frame_ - it->second.lastUsed > STALE_FRAMES) {
                SDL_DestroyTexture(it->second.texture);
                it = cache.erase(it);
            } else {
                ++it;
            }
        }
    };
    prune(vectorTextures_);
    prune(textTextures_);
}

} // namespace tonvale::desktop
