#include "platform/desktop/SceneRenderer.h"

#include "platform/desktop/GlFramebufferCopy.h"

#include "platform/scene/Text.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <utility>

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
// Damage rectangles closer than this merge; more than MAX_DAMAGE merge anyway. Each rectangle
// walks the draw list once, so a few large ones beat many small ones.
constexpr long MERGE_SLACK = 64 * 64;
constexpr std::size_t MAX_DAMAGE = 12;
// Linear filtering and edge antialiasing reach a pixel past an item's box.
constexpr int BOX_MARGIN = 1;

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

bool sameTransform(const Affine2& x, const Affine2& y) {
    return x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d && x.tx == y.tx && x.ty == y.ty;
}

std::uint64_t nowMs() {
    return SDL_GetTicks64();
}

} // namespace

SceneRenderer::SceneRenderer(SDL_Renderer* renderer, ImageResolver& images, std::string fontPath,
                             PictureCache* pictures)
    : renderer_(renderer), images_(images), fontPath_(std::move(fontPath)),
      ownPictures_(pictures ? nullptr : std::make_unique<PictureCache>()),
      pictures_(pictures ? *pictures : *ownPictures_), now_(nowMs) {
    if (!TTF_WasInit())
        TTF_Init();
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    // The software renderer draws into a surface that nothing else touches between frames,
    // so last frame's pixels are still there to draw over.
    SDL_RendererInfo info{};
    const bool software =
        SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    software_ = software;
    keeping_ = software || (!SDL_GetRenderTarget(renderer_) && keepsPixelsAcrossPresents())
                   ? Keeping::Output
                   : Keeping::Texture;
    if (!software)
        layerCopy_ = GlFramebufferCopy::create(renderer_);
}

// Many GL drivers without a GPU (Mesa's software rasterisers among them) copy the back buffer
// to the window on present and leave it as it was; there last frame's pixels can be drawn over
// directly, which saves copying a whole frame texture each time (at 1080p on llvmpipe that
// copy alone costs about 15 ms of CPU). Three presents of three shades of near-black, each read
// back after its present, tell such a driver from one that swaps between two or three buffers.
//
// The three presents do not wait for the display: where the driver cannot wait for it itself
// (Mesa's software rasterisers cannot) SDL pretends to by sleeping until the next refresh, which
// would hold the first frame back by up to three refreshes.
bool SceneRenderer::keepsPixelsAcrossPresents() {
    SDL_RendererInfo info{};
    const bool vsync =
        SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC);
    if (vsync)
        SDL_RenderSetVSync(renderer_, 0);
    bool keeps = true;
    for (Uint8 shade = 1; shade <= 3 && keeps; ++shade) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, shade, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderPresent(renderer_);
        Uint32 pixel = 0;
        const SDL_Rect one{0, 0, 1, 1};
        keeps = SDL_RenderReadPixels(renderer_, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4) == 0 &&
                (pixel & 0xffffff) == shade;
    }
    if (vsync)
        SDL_RenderSetVSync(renderer_, 1);
    return keeps;
}

SceneRenderer::~SceneRenderer() {
    clearCache();
    for (auto& [size, f] : fonts_)
        TTF_CloseFont(f);
}

void SceneRenderer::clearCache() {
    for (auto& [key, p] : pictureInfo_)
        if (p.bitmap)
            SDL_DestroyTexture(p.bitmap);
    for (auto& [path, sizes] : vectorTextures_)
        for (auto& s : sizes)
            SDL_DestroyTexture(s.t.texture);
    for (auto& [key, t] : textTextures_)
        SDL_DestroyTexture(t.texture);
    for (auto& [key, t] : tinted_)
        SDL_DestroyTexture(t.texture);
    tinted_.clear();
    pixels_.clear();
    bands_.clear();
    if (frameTexture_)
        SDL_DestroyTexture(frameTexture_);
    frameTexture_ = nullptr;
    dropStillTexture();
    for (Texture& t : turned_)
        SDL_DestroyTexture(t.texture);
    turned_.clear();
    opaque_.clear();
    pictureInfo_.clear();
    vectorTextures_.clear();
    textTextures_.clear();
    sharpen_.clear();
    lastFootprints_.clear();
    full_ = true;
}

void SceneRenderer::setKeeping(Keeping keeping) {
    keeping_ = keeping;
    if (frameTexture_)
        SDL_DestroyTexture(frameTexture_);
    frameTexture_ = nullptr;
    dropStillTexture();
    full_ = true;
}

int SceneRenderer::rasterSize(float px) {
    if (!(px > 1.0f))
        return 1;
    if (px >= 4096.0f)
        return 4096;
    return std::clamp(int(std::ceil(px - 0.01f)), 1, 4096);
}

bool SceneRenderer::fail(std::string message) {
    if (error_.empty())
        error_ = std::move(message);
    return false;
}

bool SceneRenderer::needsRedraw() const {
    if (full_ || pictures_.hasReady())
        return true;
    if (const net::PictureStore* store = images_.runtimePictures();
        store && store->revision() != runtimeRevision_)
        return true;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    if (w != lastWidth_ || h != lastHeight_)
        return true;
    const std::uint64_t now = now_();
    for (const auto& [key, s] : sharpen_)
        if (!s.asked && now - s.since >= SHARPEN_DELAY_MS)
            return true;
    return false;
}

bool SceneRenderer::render(const scene::DrawList& list, const scene::Camera& camera,
                           Color background) {
    ++frame_;
    stats_ = Stats{};
    turnedUsed_ = 0;
    collectArrivals();
    sweepRuntimePictures();
    // The whole output, every frame: after a resize (fullscreen on a display without a window
    // manager) SDL's GL back end can keep the old viewport.
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderSetViewport(renderer_, nullptr);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_GetRendererOutputSize(renderer_, &outputWidth_, &outputHeight_);
    if (outputWidth_ != lastWidth_ || outputHeight_ != lastHeight_) {
        lastWidth_ = outputWidth_;
        lastHeight_ = outputHeight_;
        if (frameTexture_)
            SDL_DestroyTexture(frameTexture_);
        frameTexture_ = nullptr;
        dropStillTexture();
        full_ = true;
    }
    if (outputWidth_ <= 0 || outputHeight_ <= 0)
        return error_.empty();

    const Affine2 toPixels =
        camera.worldToScreenTransform(Vec2(float(outputWidth_), float(outputHeight_)));
    if (!sameTransform(toPixels, lastToPixels_) || !(background == lastBackground_)) {
        full_ = true;
        stillValid_ = false;
    }
    lastToPixels_ = toPixels;
    lastBackground_ = background;

    for (auto& [key, s] : sharpen_)
        s.seen = false;
    prepare(list, toPixels);
    // Waiting: natural sizes come first, then the rasters they lead to.
    while (wait_ && error_.empty() && (pictures_.busy() || pictures_.hasReady())) {
        pictures_.waitIdle();
        collectArrivals();
        if (!error_.empty())
            break;
        prepare(list, toPixels);
    }
    for (auto it = sharpen_.begin(); it != sharpen_.end();)
        it = it->second.seen ? std::next(it) : sharpen_.erase(it);

    findDamage();
    drawDamage(list, toPixels, background);
    std::swap(footprints_, lastFootprints_);
    full_ = false;
    stillValid_ = layered_ && stillTexture_;
    evictStale();
    stats_.textures = int(textTextures_.size());
    for (auto& [path, sizes] : vectorTextures_)
        stats_.textures += int(sizes.size());
    for (auto& [key, p] : pictureInfo_)
        stats_.textures += p.bitmap ? 1 : 0;
    return error_.empty();
}

// ---------------------------------------------------------------------------------------------
// Preparing: textures, rectangles and boxes of every item
// ---------------------------------------------------------------------------------------------

void SceneRenderer::prepare(const scene::DrawList& list, const Affine2& toPixels) {
    stats_.culled = stats_.pending = 0;
    prepared_.assign(list.size(), Prepared{});
    footprints_.clear();
    clipStack_.clear();
    const Box screen{0, 0, outputWidth_, outputHeight_};
    auto clipped = [&](Box b) {
        const Box& c = clipStack_.empty() ? screen : clipStack_.back();
        return Box{std::max(b.x0, c.x0), std::max(b.y0, c.y0), std::min(b.x1, c.x1),
                   std::min(b.y1, c.y1)};
    };
    auto boxOf = [&](const Affine2& t, const Rect& r, int margin) {
        const auto [lo, hi] = scene::bounds(t, r);
        auto clampInt = [](float v) { return int(std::clamp(v, -1.0e6f, 1.0e6f)); };
        return Box{clampInt(std::floor(lo.x)) - margin, clampInt(std::floor(lo.y)) - margin,
                   clampInt(std::ceil(hi.x)) + margin, clampInt(std::ceil(hi.y)) + margin};
    };

    // An item's key is its own content; where it lies in the list and within which clips is
    // found when the damage is matched (its order among the others, and its box).
    for (std::size_t i = 0; i < list.size(); ++i) {
        const DrawItem& item = list[i];
        Footprint f;
        const std::uint64_t key = scene::drawItemHash(item);
        switch (item.kind) {
        case DrawItem::Kind::PushClip: {
            Box b = clipped(boxOf(toPixels * item.transform, item.rect, 0));
            if (b.empty())
                b = Box{}; // clips everything
            clipStack_.push_back(b);
            f = {key, b};
            break;
        }
        case DrawItem::Kind::PopClip:
            if (!clipStack_.empty())
                clipStack_.pop_back();
            f = {key, Box{}};
            break;
        case DrawItem::Kind::Quad:
        case DrawItem::Kind::Text: {
            const Affine2 t = toPixels * item.transform;
            Prepared& p = prepared_[i];
            const State state = item.kind == DrawItem::Kind::Quad ? prepareQuad(item, t, p)
                                                                  : prepareText(item, t, p);
            if (state == State::Culled || state == State::Failed) {
                ++stats_.culled;
                f = {key, Box{}};
                break;
            }
            const Box b = clipped(boxOf(t, p.draw ? p.rect : item.rect, BOX_MARGIN));
            if (b.empty()) {
                p.draw = false;
                ++stats_.culled;
            }
            if (state == State::Pending)
                ++stats_.pending;
            // A borrowed or missing picture is drawn again next time in any case.
            f = {state == State::Ready ? key : 0, b};
            break;
        }
        }
        if (f.key == 0 && item.kind != DrawItem::Kind::Quad && item.kind != DrawItem::Kind::Text)
            f.key = 1; // 0 is kept for "always redraw"
        footprints_.push_back(f);
    }
}

SceneRenderer::State SceneRenderer::prepareQuad(const DrawItem& item, const Affine2& t,
                                                Prepared& p) {
    if (item.color.a <= 0.0f || item.rect.width <= 0.0f || item.rect.height <= 0.0f)
        return State::Culled;
    Rect r = item.rect;
    const auto [lo, hi] = scene::bounds(t, r);
    if (hi.x < 0 || hi.y < 0 || lo.x > outputWidth_ || lo.y > outputHeight_)
        return State::Culled;

    SDL_Texture* texture = nullptr;
    State state = State::Ready;
    if (item.imageKey && !item.imageKey->empty()) {
        PictureInfo* info = picture(*item.imageKey);
        if (!info || broken_.count(info->path))
            return State::Failed;
        if (info->isRuntime)
            images_.runtimePictures()->touch(*item.imageKey); // on screen: kept the longest
        if (item.preserveAspect || !info->vector) {
            if (!info->sized) {
                if (!info->asked) {
                    pictures_.request(info->path, 0, 0);
                    info->asked = true;
                }
                return State::Pending;
            }
        }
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
            const Vec2 axis = pixelScale(t);
            bool exact = true;
            texture = vectorTexture(info->path, rasterSize(r.width * axis.x),
                                    rasterSize(r.height * axis.y), exact);
            if (!texture)
                return State::Pending;
            if (!exact)
                state = State::Borrowed;
        } else {
            texture = info->bitmap;
            if (!texture)
                return State::Failed; // the error was reported on arrival
        }
    }
    p.texture = texture;
    p.rect = r;
    p.draw = true;
    return state;
}

SceneRenderer::State SceneRenderer::prepareText(const DrawItem& item, const Affine2& t,
                                                Prepared& p) {
    if (!item.text || item.text->empty() || item.color.a <= 0.0f || item.fontSize <= 0.0f)
        return State::Culled;
    const Vec2 axis = pixelScale(t);
    if (axis.x <= 0.0f || axis.y <= 0.0f)
        return State::Culled;
    const int pixelSize = std::clamp(int(std::lround(item.fontSize * axis.y)), 1, MAX_FONT_PIXELS);
    const int wrap = std::max(0, int(std::floor(item.rect.width * axis.x)));
    int w = 0, h = 0;
    SDL_Texture* texture = textTexture(*item.text, pixelSize, wrap, item.alignment, w, h);
    if (!texture)
        return error_.empty() ? State::Culled : State::Failed; // blanks only draw nothing

    // The text block in local units, placed by the alignment inside the rectangle.
    const float tw = float(w) / axis.x, th = float(h) / axis.y;
    const Rect& r = item.rect;
    const int column = item.alignment % 3; // left, centre, right
    const int row = item.alignment / 3;    // upper, middle, lower
    float x = column == 0   ? r.xMin()
              : column == 1 ? r.xMin() + (r.width - tw) * 0.5f
                            : r.xMax() - tw;
    float y = row == 0 ? r.yMax() - th : row == 1 ? r.yMin() + (r.height - th) * 0.5f : r.yMin();
    p.texture = texture;
    p.rect = Rect{x, y, tw, th};
    p.draw = true;
    return State::Ready;
}

// ---------------------------------------------------------------------------------------------
// Damage
// ---------------------------------------------------------------------------------------------

bool SceneRenderer::useFrameTexture() {
    if (frameTexture_)
        return true;
    if (!SDL_RenderTargetSupported(renderer_))
        return false;
    frameTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                      outputWidth_, outputHeight_);
    if (!frameTexture_)
        return false;
    SDL_SetTextureBlendMode(frameTexture_, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(frameTexture_, SDL_ScaleModeNearest);
    full_ = true; // a new texture holds nothing yet
    return true;
}

bool SceneRenderer::useStillTexture() {
    if (stillTexture_)
        return true;
    if (!SDL_RenderTargetSupported(renderer_))
        return false;
    stillTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                      outputWidth_, outputHeight_);
    if (!stillTexture_)
        return false;
    SDL_SetTextureBlendMode(stillTexture_, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(stillTexture_, SDL_ScaleModeNearest);
    if (layerCopy_ && !layerCopy_->adopt(stillTexture_))
        layerCopy_.reset();
    stillValid_ = false; // a new texture holds nothing yet
    return true;
}

void SceneRenderer::dropStillTexture() {
    if (stillTexture_)
        SDL_DestroyTexture(stillTexture_);
    stillTexture_ = nullptr;
    stillValid_ = false;
}

void SceneRenderer::findDamage() {
    damage_.clear();
    relay_.clear();
    joins_.clear();
    const bool kept =
        keeping_ == Keeping::Output || (keeping_ == Keeping::Texture && useFrameTexture());
    auto sorted = [](const std::vector<Footprint>& f,
                     std::vector<std::pair<std::uint64_t, int>>& out) {
        out.clear();
        for (std::size_t i = 0; i < f.size(); ++i)
            out.emplace_back(f[i].key, int(i));
        std::sort(out.begin(), out.end());
    };
    sorted(footprints_, sortedNow_);
    sorted(lastFootprints_, sortedLast_);
    // Items in both frames (by key, as a multiset) are matched. A match is unchanged when it
    // lies in the same box (its clips cut it the same way) and kept its order among the other
    // unchanged ones (the longest run of matches in the same order in both frames); the rest is
    // damage, where it is now and where it was. A pixel outside the damage is then covered by
    // the same items, clipped alike and drawn in the same order, as last frame.
    partner_.assign(footprints_.size(), -1);
    lastMatched_.assign(lastFootprints_.size(), 0);
    for (std::size_t a = 0, b = 0; a < sortedNow_.size() && b < sortedLast_.size();) {
        if (sortedNow_[a].first < sortedLast_[b].first) {
            ++a;
        } else if (sortedLast_[b].first < sortedNow_[a].first) {
            ++b;
        } else {
            const std::size_t i = std::size_t(sortedNow_[a++].second);
            const int j = sortedLast_[b++].second;
            const Box& now = footprints_[i].box;
            const Box& last = lastFootprints_[std::size_t(j)].box;
            if (footprints_[i].key != 0 && now.x0 == last.x0 && now.y0 == last.y0 &&
                now.x1 == last.x1 && now.y1 == last.y1)
                partner_[i] = j;
        }
    }
    keepLongestOrderedRun();
    for (std::size_t i = 0; i < footprints_.size(); ++i) {
        Footprint& now = footprints_[i];
        if (partner_[i] < 0) {
            addDamage(damage_, now.box, outputWidth_, outputHeight_);
            continue;
        }
        lastMatched_[std::size_t(partner_[i])] = 1;
        now.still = std::min(lastFootprints_[std::size_t(partner_[i])].still + 1, 1 << 20);
    }
    for (std::size_t j = 0; j < lastFootprints_.size(); ++j)
        if (!lastMatched_[j])
            addDamage(damage_, lastFootprints_[j].box, outputWidth_, outputHeight_);
    layered_ = kept && useStillTexture();
    chooseStillLayer(layered_);
    if (full_ || !kept) {
        damage_.clear();
        damage_.push_back(Box{0, 0, outputWidth_, outputHeight_});
    }
}

void SceneRenderer::chooseStillLayer(bool usable) {
    // An item joins when it has held still long enough and nothing outside the layer lies
    // below it; past MOVING_MAX such boxes the rest stays out (correct, only slower).
    constexpr std::size_t MOVING_MAX = 96;
    movingBoxes_.clear();
    bool crowded = false;
    for (std::size_t i = 0; i < footprints_.size(); ++i) {
        Footprint& f = footprints_[i];
        f.layer = false;
        if (!prepared_[i].draw || f.box.empty())
            continue;
        bool join = usable && f.key != 0 && f.still >= STILL_FRAMES && !crowded;
        for (std::size_t j = 0; join && j < movingBoxes_.size(); ++j) {
            const Box& m = movingBoxes_[j];
            if (m.overlaps(f.box))
                join = false;
        }
        f.layer = join;
        if (!join && usable && !crowded) {
            if (movingBoxes_.size() < MOVING_MAX)
                movingBoxes_.push_back(f.box);
            else
                crowded = true;
        }
    }
    if (!usable)
        return;
    stats_.still = 0;
    for (const Footprint& f : footprints_)
        stats_.still += f.layer ? 1 : 0;
    if (!stillValid_) {
        relay_.push_back(Box{0, 0, outputWidth_, outputHeight_});
        return;
    }
    // The layer changes where an item joined or left it: matched items whose membership
    // differs, and members of last frame that are gone or changed. Where one left, the layer is
    // drawn again.
    joiners_.clear();
    for (std::size_t i = 0; i < footprints_.size(); ++i) {
        if (partner_[i] < 0)
            continue; // new: not in the layer yet
        const Footprint& now = footprints_[i];
        const Footprint& last = lastFootprints_[std::size_t(partner_[i])];
        if (now.layer && !last.layer)
            joiners_.push_back(i);
        else if (!now.layer && last.layer)
            addDamage(relay_, last.box, outputWidth_, outputHeight_);
    }
    for (std::size_t j = 0; j < lastFootprints_.size(); ++j)
        if (!lastMatched_[j] && lastFootprints_[j].layer)
            addDamage(relay_, lastFootprints_[j].box, outputWidth_, outputHeight_);
    // A joining item over which no other layer item lies within its box is drawn onto the layer
    // as it stands: below it the layer holds what it held, and nothing is drawn after it there.
    // The others, and one whose box meets a region drawn again (which draws it there too), have
    // their box drawn again.
    for (std::size_t i : joiners_) {
        bool topmost = true;
        for (std::size_t j = i + 1; topmost && j < footprints_.size(); ++j)
            topmost = !(footprints_[j].layer && footprints_[j].box.overlaps(footprints_[i].box));
        footprints_[i].joined = topmost;
        if (!topmost)
            addDamage(relay_, footprints_[i].box, outputWidth_, outputHeight_);
    }
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t i : joiners_) {
            Footprint& f = footprints_[i];
            for (std::size_t r = 0; f.joined && r < relay_.size(); ++r)
                if (relay_[r].overlaps(f.box)) {
                    f.joined = false;
                    addDamage(relay_, f.box, outputWidth_, outputHeight_);
                    changed = true;
                }
        }
    }
    for (std::size_t i : joiners_)
        if (footprints_[i].joined)
            joins_.push_back(footprints_[i].box);
}

// Matches whose order differs from last frame's are undone, all but the longest run of matches
// that are in the same order in both frames (patience sorting over last frame's positions).
void SceneRenderer::keepLongestOrderedRun() {
    runTails_.clear();
    runBefore_.assign(footprints_.size(), -1);
    for (std::size_t i = 0; i < footprints_.size(); ++i) {
        const int at = partner_[i];
        if (at < 0)
            continue;
        auto place =
            std::lower_bound(runTails_.begin(), runTails_.end(), at, [&](int tail, int value) {
                return partner_[std::size_t(tail)] < value;
            });
        if (place != runTails_.begin())
            runBefore_[i] = *std::prev(place);
        if (place == runTails_.end())
            runTails_.push_back(int(i));
        else
            *place = int(i);
    }
    runKept_.assign(footprints_.size(), 0);
    for (int i = runTails_.empty() ? -1 : runTails_.back(); i >= 0; i = runBefore_[std::size_t(i)])
        runKept_[std::size_t(i)] = 1;
    for (std::size_t i = 0; i < footprints_.size(); ++i)
        if (!runKept_[i])
            partner_[i] = -1;
}

void SceneRenderer::addDamage(std::vector<Box>& into, Box b, int width, int height) {
    b = Box{std::max(b.x0, 0), std::max(b.y0, 0), std::min(b.x1, width), std::min(b.y1, height)};
    if (b.empty())
        return;
    auto unite = [](const Box& x, const Box& y) {
        return Box{std::min(x.x0, y.x0), std::min(x.y0, y.y0), std::max(x.x1, y.x1),
                   std::max(x.y1, y.y1)};
    };
    // Overlapping boxes always merge: each rectangle is drawn as a whole, the still layer first
    // and then the items over it, and one that overlaps another would blend its items twice.
    for (std::size_t j = 0; j < into.size();) {
        const Box u = unite(b, into[j]);
        if (b.overlaps(into[j]) || u.area() <= b.area() + into[j].area() + MERGE_SLACK) {
            b = u;
            into.erase(into.begin() + long(j));
            j = 0; // the bigger box may now reach others
        } else {
            ++j;
        }
    }
    into.push_back(b);
    while (into.size() > MAX_DAMAGE) {
        // Merge the pair that grows least.
        std::size_t bi = 0, bj = 1;
        long best = -1;
        for (std::size_t i = 0; i < into.size(); ++i)
            for (std::size_t j = i + 1; j < into.size(); ++j) {
                const long growth =
                    unite(into[i], into[j]).area() - into[i].area() - into[j].area();
                if (best < 0 || growth < best) {
                    best = growth;
                    bi = i;
                    bj = j;
                }
            }
        into[bi] = unite(into[bi], into[bj]);
        into.erase(into.begin() + long(bj));
    }
}

// ---------------------------------------------------------------------------------------------
// Drawing the damage
// ---------------------------------------------------------------------------------------------

void SceneRenderer::drawDamage(const scene::DrawList& list, const Affine2& toPixels,
                               const Color& background) {
    const bool viaTexture = keeping_ == Keeping::Texture && frameTexture_;
    const SDL_Color bg = toSdl(background);
    auto fill = [&](const Box& d) {
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, bg.r, bg.g, bg.b, bg.a);
        const SDL_Rect r{d.x0, d.y0, d.x1 - d.x0, d.y1 - d.y0};
        SDL_RenderFillRect(renderer_, &r);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    };
    const bool layered = layered_ && stillTexture_;
    if (layered && (!relay_.empty() || !joins_.empty())) {
        SDL_SetRenderTarget(renderer_, stillTexture_);
        SDL_RenderSetViewport(renderer_, nullptr);
        for (const Box& r : relay_) {
            stats_.relaid += r.area();
            setRegion(r);
            if (!coveredByFirst(list, toPixels, r, Layer::Still))
                fill(r);
            drawRegion(list, toPixels, r, Layer::Still);
        }
        for (const Box& r : joins_) {
            stats_.joined += r.area();
            setRegion(r);
            drawRegion(list, toPixels, r, Layer::Joined);
        }
    }
    if (!damage_.empty() && (viaTexture || layered)) {
        SDL_SetRenderTarget(renderer_, viaTexture ? frameTexture_ : nullptr);
        SDL_RenderSetViewport(renderer_, nullptr);
    }
    // Drawn straight into the back buffer, the layer goes there by framebuffer blits, all of
    // them first (the rectangles do not overlap); the items over it follow.
    bool copied = false;
    if (layered && layerCopy_ && keeping_ == Keeping::Output && !damage_.empty()) {
        rects_.clear();
        for (const Box& d : damage_)
            rects_.push_back(SDL_Rect{d.x0, d.y0, d.x1 - d.x0, d.y1 - d.y0});
        copied = layerCopy_->copy(stillTexture_, rects_, outputHeight_);
        if (copied) {
            for (const Box& d : damage_)
                stats_.blitted += d.area();
        } else {
            layerCopy_.reset();
        }
        SDL_RenderSetViewport(renderer_, nullptr);
    }
    for (const Box& d : damage_) {
        stats_.damaged += d.area();
        setRegion(d);
        if (layered) {
            // The still layer under everything else, copied as it is.
            const SDL_Rect r{d.x0, d.y0, d.x1 - d.x0, d.y1 - d.y0};
            if (!copied)
                SDL_RenderCopy(renderer_, stillTexture_, &r, &r);
            drawRegion(list, toPixels, d, Layer::Moving);
        } else {
            if (!coveredByFirst(list, toPixels, d, Layer::All))
                fill(d);
            drawRegion(list, toPixels, d, Layer::All);
        }
    }
    if (viaTexture ||
        (damage_.size() == 1 && damage_[0].area() == long(outputWidth_) * long(outputHeight_)))
        changedWhole_ = true;
    else if (!changedWhole_)
        for (const Box& d : damage_)
            addDamage(changed_, d, outputWidth_, outputHeight_);
    SDL_RenderSetClipRect(renderer_, nullptr);
    if (viaTexture) {
        // The whole frame goes out on every render: the output's back buffer is not kept.
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_RenderSetViewport(renderer_, nullptr);
        SDL_RenderSetClipRect(renderer_, nullptr);
        SDL_RenderCopy(renderer_, frameTexture_, nullptr, nullptr);
    }
}

void SceneRenderer::takeChanged(std::vector<SDL_Rect>& rects, bool& whole) {
    rects.clear();
    whole = changedWhole_;
    if (!whole)
        for (const Box& b : changed_)
            rects.push_back(SDL_Rect{b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0});
    changed_.clear();
    changedWhole_ = false;
}

void SceneRenderer::setRegion(const Box& region) {
    damageClip_ = region;
    clipStack_.clear();
    applyClip();
}

bool SceneRenderer::inLayer(const Footprint& f, Layer layer) {
    switch (layer) {
    case Layer::All:
        return true;
    case Layer::Still:
        return f.layer;
    case Layer::Moving:
        return !f.layer;
    case Layer::Joined:
        return f.joined;
    }
    return false;
}

void SceneRenderer::drawRegion(const scene::DrawList& list, const Affine2& toPixels, const Box& d,
                               Layer layer) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        const DrawItem& item = list[i];
        const Footprint& f = footprints_[i];
        switch (item.kind) {
        case DrawItem::Kind::PushClip:
            pushClip(f.box);
            break;
        case DrawItem::Kind::PopClip:
            popClip();
            break;
        case DrawItem::Kind::Quad:
        case DrawItem::Kind::Text:
            if (prepared_[i].draw && f.box.overlaps(d) && inLayer(f, layer))
                drawItem(item, prepared_[i], toPixels);
            break;
        }
    }
}

// The background under a region is left out where the first item drawn in it is an opaque
// picture that covers all of it (the backdrop picture, for most regions): filling it first
// costs as much again as the copy.
bool SceneRenderer::coveredByFirst(const scene::DrawList& list, const Affine2& toPixels,
                                   const Box& d, Layer layer) const {
    for (std::size_t i = 0; i < list.size(); ++i) {
        const DrawItem& item = list[i];
        const Footprint& f = footprints_[i];
        if (item.kind == DrawItem::Kind::PushClip || item.kind == DrawItem::Kind::PopClip)
            return false;
        if (!prepared_[i].draw || !f.box.overlaps(d) || !inLayer(f, layer))
            continue;
        const Prepared& p = prepared_[i];
        const Affine2 t = toPixels * item.transform;
        SDL_FRect dst;
        if (item.kind != DrawItem::Kind::Quad || !p.texture || !opaque_.count(p.texture) ||
            item.color.a < 1.0f || !uprightRect(p.texture, t, p.rect, dst))
            return false;
        // Whole pixels only: where a fractional edge lands is the rasteriser's choice.
        return dst.x == std::floor(dst.x) && dst.y == std::floor(dst.y) &&
               dst.w == std::floor(dst.w) && dst.h == std::floor(dst.h) && dst.x <= float(d.x0) &&
               dst.y <= float(d.y0) && dst.x + dst.w >= float(d.x1) && dst.y + dst.h >= float(d.y1);
    }
    return false;
}

bool SceneRenderer::uprightRect(SDL_Texture* texture, const Affine2& t, const Rect& r,
                                SDL_FRect& dst) const {
    if (std::fabs(t.b) >= 1e-6f || std::fabs(t.c) >= 1e-6f)
        return false;
    const Vec2 p0 = t.apply({r.xMin(), r.yMin()}), p1 = t.apply({r.xMax(), r.yMax()});
    dst = SDL_FRect{std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::fabs(p1.x - p0.x),
                    std::fabs(p1.y - p0.y)};
    int tw = 0, th = 0;
    const bool oneToOne = texture && SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th) == 0 &&
                          std::fabs(dst.w - float(tw)) < 1.0f &&
                          std::fabs(dst.h - float(th)) < 1.0f;
    if (oneToOne) {
        // A raster made for this size lands on whole pixels at its own size: a 1:1 copy,
        // with no resampling (and no blur) on any renderer.
        dst = {std::round(dst.x + (dst.w - float(tw)) * 0.5f),
               std::round(dst.y + (dst.h - float(th)) * 0.5f), float(tw), float(th)};
    }
    return oneToOne;
}

void SceneRenderer::drawItem(const DrawItem& item, const Prepared& p, const Affine2& toPixels) {
    drawTriangles(p.texture, toPixels * item.transform, p.rect, item.color);
    if (item.kind == DrawItem::Kind::Quad)
        ++stats_.quads;
    else
        ++stats_.texts;
}

void SceneRenderer::drawTriangles(SDL_Texture* texture, const Affine2& t, const Rect& r,
                                  const Color& c) {
    const SDL_Color color = toSdl(c);
    // Most quads are upright: a rectangle copy is the same picture, and on the software
    // renderer it is many times cheaper than two triangles.
    SDL_FRect dst;
    const bool oneToOne = uprightRect(texture, t, r, dst);
    if (std::fabs(t.b) < 1e-6f && std::fabs(t.c) < 1e-6f) {
        // Every pixel centre of a 1:1 copy falls on a texel centre, where filtering gives the
        // texel itself; nearest sampling says so to the GL rasteriser, whose filtering costs
        // about a third of its time on Mesa's software driver.
        if (texture)
            setScaleMode(texture, oneToOne ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
        if (!texture) {
            // An opaque fill needs no blending, which the software renderer does pixel by pixel.
            SDL_SetRenderDrawBlendMode(renderer_,
                                       color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
            SDL_RenderFillRectF(renderer_, &dst);
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
            return;
        }
        const bool opaque = color.a == 255 && opaque_.count(texture);
        const auto bands = visibleBands_ && oneToOne ? bands_.find(texture) : bands_.end();
        SDL_Color mod = color;
        if (software_ && oneToOne && (color.r & color.g & color.b & color.a) != 255) {
            if (SDL_Texture* t = tinted(texture, color)) {
                texture = t;
                mod = SDL_Color{255, 255, 255, 255};
            }
        }
        SDL_SetTextureColorMod(texture, mod.r, mod.g, mod.b);
        SDL_SetTextureAlphaMod(texture, mod.a);
        // An opaque picture at full alpha covers what is below: no blending, which the
        // software renderer does pixel by pixel and the GL one with a read of every pixel.
        SDL_SetTextureBlendMode(texture, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        // Pixel rows grow downwards, so an upright picture has t.d < 0; anything else is mirrored.
        int flip = (t.a < 0 ? SDL_FLIP_HORIZONTAL : 0) | (t.d > 0 ? SDL_FLIP_VERTICAL : 0);
        // The plain copy where nothing is mirrored: the software renderer's copy with flips
        // works on the whole picture through a scratch surface, whatever the clip leaves of it.
        if (flip == 0 && bands != bands_.end()) {
            // Only the visible bands: at 1:1 each pixel takes the same texel as in the whole
            // copy, and the pixels left out would have blended nothing.
            const Box clip = currentClip();
            for (const VisibleBands::Band& b : bands->second.bands()) {
                const SDL_Rect src{b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0};
                const SDL_FRect part{dst.x + float(b.x0), dst.y + float(b.y0), float(src.w),
                                     float(src.h)};
                if (part.x < float(clip.x1) && float(clip.x0) < part.x + part.w &&
                    part.y < float(clip.y1) && float(clip.y0) < part.y + part.h) {
                    SDL_RenderCopyF(renderer_, texture, &src, &part);
                    ++stats_.bands;
                }
            }
        } else if (flip == 0)
            SDL_RenderCopyF(renderer_, texture, nullptr, &dst);
        else
            SDL_RenderCopyExF(renderer_, texture, nullptr, &dst, 0.0, nullptr,
                              SDL_RendererFlip(flip));
        return;
    }
    if (texture) {
        // Vertex colours carry the tint below; the texture's own modulation stays neutral.
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, 255);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        setScaleMode(texture, SDL_ScaleModeLinear);
    }
    // Pictures have their top row at the rectangle's upper edge (y up in the scene).
    const Vec2 p[4] = {t.apply({r.xMin(), r.yMax()}), t.apply({r.xMax(), r.yMax()}),
                       t.apply({r.xMax(), r.yMin()}), t.apply({r.xMin(), r.yMin()})};
    if (software_ && texture && drawTurnedCopy(texture, p, color))
        return;
    if (!software_ && texture && drawTurnedBands(texture, p, color))
        return;
    const SDL_FPoint uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = SDL_Vertex{{p[i].x, p[i].y}, color, uv[i]};
    static const int indices[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer_, texture, v, 4, indices, 6);
}

// Two ARGB pixels mixed channel by channel, `f` of the second in 256ths (0..256).
std::uint32_t lerpArgb(std::uint32_t a, std::uint32_t b, std::uint32_t f) {
    const std::uint32_t g = 256 - f;
    const std::uint32_t rb = ((a & 0xff00ffu) * g + (b & 0xff00ffu) * f) >> 8 & 0xff00ffu;
    const std::uint32_t ag = ((a >> 8 & 0xff00ffu) * g + (b >> 8 & 0xff00ffu) * f) & 0xff00ff00u;
    return rb | ag;
}

// SDL's software renderer fills triangles pixel by pixel through its generic path, several
// times slower than a copy. A turned picture is resampled here instead, the way a GL rasteriser
// does it (each pixel centre inside the quad takes the bilinear texel at its place, clamped at
// the edges, times the tint), into a picture of its box within the clip, which is then copied
// 1:1 with blending.
bool SceneRenderer::drawTurnedCopy(SDL_Texture* texture, const Vec2 p[4], const SDL_Color& color) {
    const auto source = pixels_.find(texture);
    if (source == pixels_.end())
        return false;
    const Pixels& src = source->second;
    const Box clip = currentClip();
    float lox = p[0].x, hix = p[0].x, loy = p[0].y, hiy = p[0].y;
    for (int i = 1; i < 4; ++i) {
        lox = std::min(lox, p[i].x);
        hix = std::max(hix, p[i].x);
        loy = std::min(loy, p[i].y);
        hiy = std::max(hiy, p[i].y);
    }
    auto clampInt = [](float v) { return int(std::clamp(v, -1.0e6f, 1.0e6f)); };
    const Box box{
        std::max(clip.x0, clampInt(std::floor(lox))), std::max(clip.y0, clampInt(std::floor(loy))),
        std::min(clip.x1, clampInt(std::ceil(hix))), std::min(clip.y1, clampInt(std::ceil(hiy)))};
    if (box.empty() || src.width <= 0 || src.height <= 0)
        return true;
    // Pixel -> picture: (u, v) in 0..1 across the quad's top edge and down its side.
    const Vec2 e1{p[1].x - p[0].x, p[1].y - p[0].y}, e2{p[3].x - p[0].x, p[3].y - p[0].y};
    const float det = e1.x * e2.y - e1.y * e2.x;
    if (std::fabs(det) < 1e-6f)
        return true;
    const float dudx = e2.y / det, dudy = -e2.x / det, dvdx = -e1.y / det, dvdy = e1.x / det;
    const int bw = box.x1 - box.x0, bh = box.y1 - box.y0;
    turnScratch_.assign(std::size_t(bw) * std::size_t(bh), 0u);
    const std::uint32_t tr = color.r, tg = color.g, tb = color.b, ta = color.a;
    const std::uint32_t tint = ta << 24 | tr << 16 | tg << 8 | tb;
    const int w = src.width, h = src.height;
    const std::uint32_t* texels = src.argb.data();
    // The run of a row inside the quad, where 0 <= u < 1 and 0 <= v < 1 (a pixel either side
    // for rounding; the test inside the loop decides).
    auto span = [bw](float at0, float step, int& from, int& to) {
        if (step == 0.0f) {
            if (!(at0 >= 0.0f && at0 < 1.0f))
                to = from;
            return;
        }
        float a = (0.0f - at0) / step, b = (1.0f - at0) / step;
        if (a > b)
            std::swap(a, b);
        from = std::max(from, int(std::clamp(std::floor(a), -1.0f, float(bw))) - 1);
        to = std::min(to, int(std::clamp(std::ceil(b), -1.0f, float(bw))) + 1);
    };
    for (int y = 0; y < bh; ++y) {
        const float py = float(box.y0 + y) + 0.5f - p[0].y, px = float(box.x0) + 0.5f - p[0].x;
        const float u0 = px * dudx + py * dudy, v0 = px * dvdx + py * dvdy;
        int from = 0, to = bw;
        span(u0, dudx, from, to);
        span(v0, dvdx, from, to);
        from = std::max(from, 0);
        to = std::min(to, bw);
        std::uint32_t* out = turnScratch_.data() + std::size_t(y) * std::size_t(bw);
        for (int x = from; x < to; ++x) {
            const float u = u0 + dudx * float(x), v = v0 + dvdx * float(x);
            if (!(u >= 0.0f && u < 1.0f && v >= 0.0f && v < 1.0f))
                continue;
            // fx, fy >= -0.5: the integer part rounds towards zero, so -0.5..0 needs the step.
            const float fx = u * float(w) - 0.5f, fy = v * float(h) - 0.5f;
            const int ix = int(fx + 1.0f) - 1, iy = int(fy + 1.0f) - 1;
            const std::uint32_t wx = std::uint32_t((fx - float(ix)) * 256.0f),
                                wy = std::uint32_t((fy - float(iy)) * 256.0f);
            const int x0 = std::max(ix, 0), x1 = std::min(ix + 1, w - 1);
            const int y0 = std::max(iy, 0), y1 = std::min(iy + 1, h - 1);
            const std::uint32_t top = lerpArgb(texels[y0 * w + x0], texels[y0 * w + x1], wx);
            const std::uint32_t bottom = lerpArgb(texels[y1 * w + x0], texels[y1 * w + x1], wx);
            const std::uint32_t c = lerpArgb(top, bottom, wy);
            out[x] = tint == 0xffffffffu
                         ? c
                         : ((c >> 24) * ta / 255) << 24 | ((c >> 16 & 255) * tr / 255) << 16 |
                               ((c >> 8 & 255) * tg / 255) << 8 | (c & 255) * tb / 255;
        }
    }
    // One scratch texture per turned picture of the frame, so that none is written over while
    // a batched copy still reads it; each grows to the largest box it is asked for.
    if (turnedUsed_ >= turned_.size())
        turned_.push_back(Texture{});
    Texture& scratch = turned_[turnedUsed_++];
    if (scratch.width < bw || scratch.height < bh) {
        if (scratch.texture)
            SDL_DestroyTexture(scratch.texture);
        scratch.width = std::max(scratch.width, bw);
        scratch.height = std::max(scratch.height, bh);
        scratch.texture =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                              scratch.width, scratch.height);
        if (!scratch.texture) {
            scratch = Texture{};
            return false;
        }
        SDL_SetTextureBlendMode(scratch.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(scratch.texture, SDL_ScaleModeNearest);
    }
    const SDL_Rect part{0, 0, bw, bh}, dst{box.x0, box.y0, bw, bh};
    if (SDL_UpdateTexture(scratch.texture, &part, turnScratch_.data(), bw * 4) != 0)
        return false;
    SDL_RenderCopy(renderer_, scratch.texture, &part, &dst);
    return true;
}

SceneRenderer::Box SceneRenderer::currentClip() const {
    Box r = damageClip_;
    if (!clipStack_.empty()) {
        const Box& c = clipStack_.back();
        r = Box{std::max(r.x0, c.x0), std::max(r.y0, c.y0), std::min(r.x1, c.x1),
                std::min(r.y1, c.y1)};
    }
    return r;
}

void SceneRenderer::keepPixels(SDL_Texture* texture, const std::uint32_t* pixels, int width,
                               int height, int pitchPixels) {
    if (!software_ || !texture || long(width) * long(height) > KEEP_PIXELS_MAX)
        return;
    Pixels& p = pixels_[texture];
    p.width = width;
    p.height = height;
    p.argb.resize(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y)
        std::copy_n(pixels + std::size_t(y) * std::size_t(pitchPixels), width,
                    p.argb.begin() + std::ptrdiff_t(y) * width);
}

void SceneRenderer::forget(SDL_Texture* texture) {
    pixels_.erase(texture);
    bands_.erase(texture);
    for (auto it = tinted_.lower_bound({texture, 0});
         it != tinted_.end() && it->first.first == texture;) {
        opaque_.erase(it->second.texture);
        SDL_DestroyTexture(it->second.texture);
        it = tinted_.erase(it);
    }
}

void SceneRenderer::keepBands(SDL_Texture* texture, const std::uint32_t* pixels, int width,
                              int height) {
    if (!texture || long(width) * long(height) < BANDS_MIN_PIXELS)
        return;
    VisibleBands bands(pixels, width, height);
    if (bands.area() * 4 <= long(width) * long(height) * 3)
        bands_.emplace(texture, std::move(bands));
}

// The mesh's vertices are the texel grid's points mapped through the quad as the whole quad
// maps them, so each pixel it covers samples where the whole quad's pixel does.
bool SceneRenderer::drawTurnedBands(SDL_Texture* texture, const Vec2 p[4], const SDL_Color& color) {
    const auto found = visibleBands_ ? bands_.find(texture) : bands_.end();
    int w = 0, h = 0;
    if (found == bands_.end() || SDL_QueryTexture(texture, nullptr, nullptr, &w, &h) != 0)
        return false;
    const VisibleBands& bands = found->second;
    if (bands.triangles().empty())
        return true; // nothing in it shows
    const Vec2 across = p[1] - p[0], down = p[3] - p[0];
    bandVertices_.clear();
    for (const VisibleBands::Point& q : bands.points()) {
        const float u = float(q.x) / float(w), v = float(q.y) / float(h);
        const Vec2 at = p[0] + across * u + down * v;
        bandVertices_.push_back(SDL_Vertex{{at.x, at.y}, color, {u, v}});
    }
    SDL_RenderGeometry(renderer_, texture, bandVertices_.data(), int(bandVertices_.size()),
                       bands.triangles().data(), int(bands.triangles().size()));
    stats_.bands += int(bands.bands().size());
    return true;
}

SDL_Texture* SceneRenderer::tinted(SDL_Texture* texture, const SDL_Color& color) {
    const std::uint32_t rgba = std::uint32_t(color.r) << 24 | std::uint32_t(color.g) << 16 |
                               std::uint32_t(color.b) << 8 | color.a;
    auto found = tinted_.find({texture, rgba});
    if (found != tinted_.end()) {
        found->second.lastUsed = frame_;
        return found->second.texture;
    }
    auto source = pixels_.find(texture);
    if (source == pixels_.end())
        return nullptr;
    const Pixels& p = source->second;
    // The same products the renderer's own tinting takes, channel * tint / 255.
    tintScratch_.resize(p.argb.size());
    const std::uint32_t mr = color.r, mg = color.g, mb = color.b, ma = color.a;
    for (std::size_t i = 0; i < p.argb.size(); ++i) {
        const std::uint32_t v = p.argb[i];
        tintScratch_[i] = ((v >> 24) * ma / 255) << 24 | ((v >> 16 & 255) * mr / 255) << 16 |
                          ((v >> 8 & 255) * mg / 255) << 8 | (v & 255) * mb / 255;
    }
    // A fade asks for a new colour every frame: the copy of a colour not drawn this frame is
    // written over, which spares making and freeing a texture (and touching fresh memory) each
    // time.
    SDL_Texture* t = nullptr;
    auto reuse = tinted_.end();
    for (auto it = tinted_.lower_bound({texture, 0});
         it != tinted_.end() && it->first.first == texture; ++it)
        if (it->second.lastUsed < frame_ &&
            (reuse == tinted_.end() || it->second.lastUsed < reuse->second.lastUsed))
            reuse = it;
    if (reuse != tinted_.end()) {
        t = reuse->second.texture;
        opaque_.erase(t);
        tinted_.erase(reuse);
    } else {
        t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                              p.width, p.height);
        if (!t)
            return nullptr;
    }
    if (SDL_UpdateTexture(t, nullptr, tintScratch_.data(), p.width * 4) != 0) {
        SDL_DestroyTexture(t);
        return nullptr;
    }
    SDL_SetTextureColorMod(t, 255, 255, 255);
    SDL_SetTextureAlphaMod(t, 255);
    if (opaque_.count(texture) && color.a == 255)
        opaque_.insert(t);
    tinted_[{texture, rgba}] = Tinted{t, frame_};
    return t;
}

void SceneRenderer::setScaleMode(SDL_Texture* texture, int mode) {
    SDL_ScaleMode now = SDL_ScaleModeLinear;
    if (SDL_GetTextureScaleMode(texture, &now) == 0 && now != SDL_ScaleMode(mode))
        SDL_SetTextureScaleMode(texture, SDL_ScaleMode(mode));
}

// ---------------------------------------------------------------------------------------------
// Clipping: the item's clip stack inside the damage rectangle being drawn
// ---------------------------------------------------------------------------------------------

void SceneRenderer::pushClip(const Box& b) {
    clipStack_.push_back(b); // already narrowed by the clips around it
    applyClip();
}

void SceneRenderer::popClip() {
    if (!clipStack_.empty())
        clipStack_.pop_back();
    applyClip();
}

void SceneRenderer::applyClip() {
    const Box r = currentClip();
    // SDL treats an empty clip rectangle as "no clipping"; a 1-pixel rectangle off screen
    // clips everything instead.
    SDL_Rect apply =
        r.empty() ? SDL_Rect{-10, -10, 1, 1} : SDL_Rect{r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0};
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

SceneRenderer::PictureInfo* SceneRenderer::picture(const std::string& key) {
    auto found = pictureInfo_.find(key);
    if (found != pictureInfo_.end())
        return &found->second;
    if (net::PictureStore::isStoreKey(key))
        return runtimePicture(key);
    const std::string& path = images_.resolve(key);
    if (path.empty()) {
        fail("missing picture " + images_.describeMissing(key));
        return nullptr;
    }
    PictureInfo info;
    info.path = path;
    info.vector = PictureCache::isVectorFile(path);
    return &pictureInfo_.emplace(key, std::move(info)).first->second;
}

SceneRenderer::PictureInfo* SceneRenderer::runtimePicture(const std::string& key) {
    net::PictureStore* store = images_.runtimePictures();
    auto stored = store ? store->peek(key) : nullptr;
    if (!stored)
        return nullptr;
    SDL_Texture* texture =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                          stored->width, stored->height);
    if (!texture ||
        SDL_UpdateTexture(texture, nullptr, stored->argb.data(), stored->width * 4) != 0) {
        if (texture)
            SDL_DestroyTexture(texture);
        fail("cannot make a texture of the downloaded picture '" + key + "': " + SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    if (stored->opaque)
        opaque_.insert(texture);
    else
        keepBands(texture, stored->argb.data(), stored->width, stored->height);
    keepPixels(texture, stored->argb.data(), stored->width, stored->height, stored->width);
    ++stats_.rasterised;
    PictureInfo info;
    info.path = key;
    info.sized = info.asked = true;
    info.width = stored->width;
    info.height = stored->height;
    info.bitmap = texture;
    info.runtime = stored;
    info.isRuntime = true;
    return &pictureInfo_.emplace(key, std::move(info)).first->second;
}

// Textures of downloaded pictures the store dropped or replaced go too; what they showed is
// drawn again (a replaced picture has the same key, so no item's content looks changed).
void SceneRenderer::sweepRuntimePictures() {
    net::PictureStore* store = images_.runtimePictures();
    const std::uint64_t revision = store ? store->revision() : 0;
    if (revision == runtimeRevision_)
        return;
    runtimeRevision_ = revision;
    for (auto it = pictureInfo_.begin(); it != pictureInfo_.end();) {
        PictureInfo& info = it->second;
        if (!info.isRuntime) {
            ++it;
            continue;
        }
        const auto now = store ? store->peek(it->first) : nullptr;
        if (now && now == info.runtime.lock()) {
            ++it;
            continue;
        }
        if (info.bitmap) {
            opaque_.erase(info.bitmap);
            forget(info.bitmap);
            SDL_DestroyTexture(info.bitmap);
        }
        it = pictureInfo_.erase(it);
        full_ = true;
    }
}

SDL_Texture* SceneRenderer::vectorTexture(const std::string& path, int width, int height,
                                          bool& exact) {
    auto& sizes = vectorTextures_[path];
    SizedTexture* nearest = nullptr;
    int distance = 0;
    for (SizedTexture& s : sizes) {
        if (s.requestWidth == width && s.requestHeight == height) {
            s.t.lastUsed = frame_;
            exact = true;
            return s.t.texture;
        }
        const int d = std::abs(s.requestWidth - width) + std::abs(s.requestHeight - height);
        if (!nearest || d < distance) {
            nearest = &s;
            distance = d;
        }
    }
    if (wait_ || !nearest) {
        pictures_.request(path, width, height);
        return nullptr;
    }
    sharpenLater(path, width, height);
    nearest->t.lastUsed = frame_;
    exact = false;
    return nearest->t.texture;
}

void SceneRenderer::sharpenLater(const std::string& path, int width, int height) {
    auto [it, added] = sharpen_.try_emplace(std::make_tuple(path, width, height));
    Sharpen& s = it->second;
    const std::uint64_t now = now_();
    if (added)
        s.since = now;
    s.seen = true;
    if (!s.asked && now - s.since >= SHARPEN_DELAY_MS) {
        pictures_.request(path, width, height);
        s.asked = true;
    }
}

void SceneRenderer::collectArrivals() {
    arrivals_.clear();
    pictures_.takeReady(arrivals_);
    for (PictureCache::Raster& r : arrivals_) {
        if (!r.error.empty()) {
            fail(r.error);
            broken_.insert(r.path); // asked no more
            continue;
        }
        SDL_Texture* texture = nullptr;
        if (!r.pixels.empty()) {
            texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                        SDL_TEXTUREACCESS_STATIC, r.width, r.height);
            if (!texture ||
                SDL_UpdateTexture(texture, nullptr, r.pixels.data(), r.width * 4) != 0) {
                if (texture)
                    SDL_DestroyTexture(texture);
                fail("cannot make a texture of '" + r.path + "': " + SDL_GetError());
                continue;
            }
            SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
            if (r.opaque)
                opaque_.insert(texture);
            else
                keepBands(texture, r.pixels.data(), r.width, r.height);
            keepPixels(texture, r.pixels.data(), r.width, r.height, r.width);
            ++stats_.rasterised;
        }
        if (r.requestWidth == 0 && r.requestHeight == 0) {
            for (auto& [key, info] : pictureInfo_) {
                if (info.path != r.path)
                    continue;
                info.sized = true;
                info.width = r.naturalWidth;
                info.height = r.naturalHeight;
                if (!info.vector && !info.bitmap && texture) {
                    info.bitmap = texture;
                    texture = nullptr;
                }
            }
            if (texture) {
                opaque_.erase(texture);
                forget(texture);
                SDL_DestroyTexture(texture); // nobody asks for it any more
            }
            continue;
        }
        if (!texture)
            continue;
        auto& sizes = vectorTextures_[r.path];
        auto same = std::find_if(sizes.begin(), sizes.end(), [&](const SizedTexture& s) {
            return s.requestWidth == r.requestWidth && s.requestHeight == r.requestHeight;
        });
        if (same != sizes.end()) {
            opaque_.erase(same->t.texture);
            forget(same->t.texture);
            SDL_DestroyTexture(same->t.texture);
            sizes.erase(same);
        }
        sizes.push_back(
            {r.requestWidth, r.requestHeight, Texture{texture, r.width, r.height, frame_}});
        sharpen_.erase(std::make_tuple(r.path, r.requestWidth, r.requestHeight));
    }
    arrivals_.clear();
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
    if (texture && surface->format->format == SDL_PIXELFORMAT_ARGB8888 &&
        SDL_LockSurface(surface) == 0) {
        keepPixels(texture, static_cast<const std::uint32_t*>(surface->pixels), w, h,
                   surface->pitch / 4);
        SDL_UnlockSurface(surface);
    }
    SDL_FreeSurface(surface);
    if (!texture)
        return nullptr;
    textTextures_.emplace(keyScratch_, Texture{texture, w, h, frame_});
    return texture;
}

void SceneRenderer::evictStale() {
    // A picture with one tint keeps it as long as a picture is kept; one seen in several (a
    // fade) keeps only those drawn in the last frame or two, as a fade moves on every frame.
    for (auto it = tinted_.begin(); it != tinted_.end();) {
        auto next = it;
        while (next != tinted_.end() && next->first.first == it->first.first)
            ++next;
        const bool several = std::next(it) != next;
        while (it != next) {
            const std::uint64_t unused = frame_ - it->second.lastUsed;
            if (unused > STALE_FRAMES || (several && unused > 1)) {
                opaque_.erase(it->second.texture);
                SDL_DestroyTexture(it->second.texture);
                it = tinted_.erase(it);
            } else {
                ++it;
            }
        }
    }
    std::size_t count = 0;
    for (auto& [path, sizes] : vectorTextures_)
        count += sizes.size();
    if (count > CACHE_SOFT_LIMIT) {
        for (auto& [path, sizes] : vectorTextures_) {
            for (auto it = sizes.begin(); it != sizes.end();) {
                if (frame_ - it->t.lastUsed > STALE_FRAMES) {
                    opaque_.erase(it->t.texture);
                    forget(it->t.texture);
                    SDL_DestroyTexture(it->t.texture);
                    it = sizes.erase(it);
                } else {
                    ++it;
                }
            }
        }
    }
    if (textTextures_.size() > CACHE_SOFT_LIMIT) {
        for (auto it = textTextures_.begin(); it != textTextures_.end();) {
            if (frame_ - it->second.lastUsed > STALE_FRAMES) {
                forget(it->second.texture);
                SDL_DestroyTexture(it->second.texture);
                it = textTextures_.erase(it);
            } else {
                ++it;
            }
        }
    }
}

} // namespace tonvale::desktop
