#pragma once
// SceneRenderer: draws the scene's draw list with an SDL_Renderer (a window's, or a software
// renderer on a surface for headless screenshots), redrawing only what changed.
//
// Damage: every item's pixel box and a content hash are kept from the last frame; the boxes of
// items that appeared, vanished, changed, moved or changed places with others (all but the
// longest run of items that kept their order) are the damage, and only the items crossing it
// are drawn again, clipped to it, over the last frame's pixels. Those pixels persist in the
// output itself when it keeps them (the software renderer's surface, or a GL back buffer that
// a probe at construction found kept across presents) or in a frame texture (a render target)
// copied 1:1 to the output, without blending; without render targets every frame is drawn
// whole. A clip item that changed damages its old and new boxes, which covers everything its
// change shows or hides. A new output size, camera or background redraws everything.
//
// An upright quad or text is a rectangle copy with the tint and group alpha as the texture's
// colour modulation; a turned or skewed one becomes two textured triangles (SDL_RenderGeometry)
// with the tint in the vertex colours, so any affine transform draws correctly. SVG pictures are
// rasterised at the exact pixel size they take on screen (by a PictureCache, off the main
// thread), so at rest they are copied 1:1. A size seen only in passing (a bar's strike animation)
// borrows the nearest raster of that picture; one that holds still for SHARPEN_DELAY_MS gets its
// own. A picture still on its way is left out and drawn when it arrives, unless
// setWaitForPictures(true) (screenshots), which waits for it. Text is rendered with SDL_ttf at
// its on-screen pixel size. Textures are cached and the ones not used for a while are freed.
// Clip items become clip rectangles (the screen bounding box of the clipping object).
//
// The still layer: where pixels are kept, items that have held still for STILL_FRAMES frames
// and lie over nothing that moves are drawn once into a layer texture of their own, and a
// damaged rectangle is that layer copied 1:1 without blending, then only the other items drawn
// over it. A glowing bar then costs the copy and its glow instead of the background, the frame,
// the bar and the glow. Drawn straight into a GL back buffer, the copies are framebuffer blits
// (GlFramebufferCopy), memory copies on a software rasteriser; damage rectangles never overlap,
// as each is drawn whole, layer first. The result is the same as drawing the list in order, because
// an item drawn after the layer is never below a layer item it overlaps (an item over a moving one
// stays out of the layer, and so does anything over it in turn). An item that leaves the layer
// has its box drawn again in the layer; so does one that joins it, unless it is the topmost
// layer item over its box and nothing drawn again there this frame, when it is just drawn onto
// the layer as it stands. The output does not change there.
//
// SDL's software renderer blends a picture fast only when it is drawn without a tint or a
// group alpha; with one it takes a generic path several times slower per pixel. There a
// tinted 1:1 copy draws a tinted copy of the picture instead, made from pixels kept since the
// picture arrived (pictures up to KEEP_PIXELS_MAX pixels), kept while it is drawn; a fade
// writes its new colour over a copy not drawn this frame. A turned picture is resampled from
// those pixels (bilinear, as a GL rasteriser samples it) into a picture of its box within the
// clip and copied 1:1, as SDL's triangle fill takes its slow path for every pixel.
//
// Downloaded pictures come from the images' runtime store (ImageResolver::runtimePictures):
// their texture is made from the stored pixels when first drawn and dropped once the store lets
// the picture go; a key the store does not hold draws nothing and is no error.
//
// A picture or font that cannot be found or decoded is an error: render() returns false and
// error() names the file. Main thread only.

#include "platform/desktop/ImageResolver.h"
#include "platform/desktop/PictureCache.h"
#include "platform/desktop/VisibleBands.h"
#include "platform/net/PictureStore.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Color.h"
#include "platform/scene/DrawList.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
struct SDL_Color;
struct SDL_Rect;
struct SDL_Vertex;
struct SDL_FRect;
typedef struct _TTF_Font TTF_Font;

namespace tonvale::desktop {

class GlFramebufferCopy;

class SceneRenderer {
  public:
    struct Stats {
        int quads = 0;      // pictures and plain rectangles drawn last frame
        int texts = 0;      // labels drawn last frame
        int culled = 0;     // items skipped because they were off screen or too small
        int textures = 0;   // textures in the cache (pictures and texts)
        int rasterised = 0; // textures made last frame
        int pending = 0;    // pictures left out last frame because they are on their way
        long damaged = 0;   // pixels drawn again last frame (0: nothing changed)
        long relaid = 0;    // pixels of the still layer drawn again last frame
        long joined = 0;    // pixels of items drawn onto the still layer as they joined it
        long blitted = 0;   // pixels of the still layer copied by framebuffer blits last frame
        int still = 0;      // items in the still layer
        int bands = 0;      // visible bands drawn of mostly transparent pictures last frame
    };

    // `renderer` stays owned by the caller and must outlive this object. `fontPath`: a TrueType
    // file (DejaVu Sans by default). `pictures`: where pictures are rasterised (null: a cache
    // of its own in PictureCache::defaultFolder()); it must outlive this object and serve no
    // other renderer at the same time (each takes every result it finds).
    SceneRenderer(SDL_Renderer* renderer, ImageResolver& images, std::string fontPath,
                  PictureCache* pictures = nullptr);
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Brings the output up to `list` seen through `camera` over `background`: the changed parts
    // when the last frame's pixels are kept, everything otherwise. Does not present. False on
    // the first missing or broken picture or font.
    bool render(const scene::DrawList& list, const scene::Camera& camera,
                scene::Color background = scene::Color::black());
    // True when a render would draw something the scene did not change: pictures arrived, a
    // borrowed size is due for its own raster, or the output was invalidated.
    bool needsRedraw() const;
    // The next render draws everything (the window was exposed, its pixels were lost).
    void invalidate() { full_ = true; }
    // The output's pixels drawn since the last call: rectangles of them (rows top-down), or
    // `whole` when every pixel may have changed. For presenting only those.
    void takeChanged(std::vector<SDL_Rect>& rects, bool& whole);
    // Screenshots: render() waits for every picture it shows instead of leaving it out.
    void setWaitForPictures(bool wait) { wait_ = wait; }
    // Where last frame's pixels are kept to draw over: in the output itself, in a frame
    // texture copied to the output, or nowhere (every frame is drawn whole). Chosen at
    // construction; tests and measurements may force one.
    enum class Keeping { Output, Texture, Nothing };
    Keeping keeping() const { return keeping_; }
    void setKeeping(Keeping keeping);
    // Mostly transparent pictures are drawn by their visible bands (VisibleBands) where they
    // are copied 1:1 or turned on a GL renderer; off draws every picture whole, to compare.
    void setVisibleBands(bool on) { visibleBands_ = on; }
    // The milliseconds clock behind SHARPEN_DELAY_MS (tests step their own).
    void setClock(std::uint64_t (*milliseconds)()) { now_ = milliseconds; }

    // The first error met (empty when none).
    const std::string& error() const { return error_; }
    const Stats& stats() const { return stats_; }
    // Frees every cached texture (after the renderer lost its textures, or to measure).
    void clearCache();

    // The size (pixels) at which a vector picture is rasterised for an on-screen size of `px`:
    // the whole pixels it covers (a hair over a whole number does not add one), 1..4096.
    static int rasterSize(float px);
    // A borrowed raster size that holds still this long gets its own raster.
    static constexpr std::uint64_t SHARPEN_DELAY_MS = 150;
    static constexpr long KEEP_PIXELS_MAX = 1L << 20;
    // Visible bands are kept for pictures of at least this many pixels whose bands leave out a
    // quarter of them or more: below that the extra copies cost about what they save.
    static constexpr long BANDS_MIN_PIXELS = 64L * 64L;
    // Frames an item must hold still to join the still layer: long enough that a fade or a
    // drag does not join and leave it every few frames (each costs its box drawn again).
    static constexpr int STILL_FRAMES = 3;

  private:
    struct Texture {
        SDL_Texture* texture = nullptr;
        int width = 0;
        int height = 0;
        std::uint64_t lastUsed = 0;
    };
    struct SizedTexture {
        int requestWidth = 0; // the size asked of the rasteriser
        int requestHeight = 0;
        Texture t;
    };
    struct PictureInfo {
        std::string path;
        bool vector = false;
        bool sized = false; // natural size known
        bool asked = false; // natural size (or the bitmap) requested
        int width = 0;      // natural size
        int height = 0;
        SDL_Texture* bitmap = nullptr; // PNG/JPEG: the one texture
        // A downloaded picture: the stored pixels its texture was made from.
        std::weak_ptr<const net::PictureStore::Picture> runtime;
        bool isRuntime = false;
    };
    // What one draw item needs at draw time, worked out before the damage is known.
    struct Prepared {
        SDL_Texture* texture = nullptr;
        scene::Rect rect; // local, after fitting
        bool draw = false;
    };
    struct Box {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0; // pixels, x1/y1 exclusive
        bool empty() const { return x1 <= x0 || y1 <= y0; }
        long area() const { return empty() ? 0 : long(x1 - x0) * long(y1 - y0); }
        bool overlaps(const Box& o) const {
            return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
        }
    };
    struct Footprint {
        std::uint64_t key = 0; // 0: redraw next time in any case (left out, or borrowed)
        Box box;
        int still = 0;       // frames it has been the same, in the same box
        bool layer = false;  // drawn in the still layer
        bool joined = false; // joins the layer this frame, drawn onto it as it stands
    };

    // Preparing and damage.
    void prepare(const scene::DrawList& list, const scene::Affine2& toPixels);
    // Ready: drawn as it is; Borrowed: drawn with another size's raster; Pending: its picture
    // is on its way; Culled: nothing to draw; Failed: error() says why.
    enum class State { Ready, Borrowed, Pending, Culled, Failed };
    State prepareQuad(const scene::DrawItem& item, const scene::Affine2& t, Prepared& p);
    State prepareText(const scene::DrawItem& item, const scene::Affine2& t, Prepared& p);
    void findDamage();
    void keepLongestOrderedRun();
    // Which items are in the still layer this frame, and where the layer must be drawn again.
    void chooseStillLayer(bool usable);
    static void addDamage(std::vector<Box>& damage, Box b, int width, int height);
    // Drawing.
    void drawDamage(const scene::DrawList& list, const scene::Affine2& toPixels,
                    const scene::Color& background);
    // The items crossing `region`, clipped to it: all, those of the still layer, the others, or
    // those drawn onto the layer as they join it.
    enum class Layer { All, Still, Moving, Joined };
    void drawRegion(const scene::DrawList& list, const scene::Affine2& toPixels, const Box& region,
                    Layer layer);
    static bool inLayer(const Footprint& f, Layer layer);
    void setRegion(const Box& region); // the clip of the region being drawn, no clips inside
    bool coveredByFirst(const scene::DrawList& list, const scene::Affine2& toPixels,
                        const Box& region, Layer layer) const;
    // An upright picture's pixel rectangle as it is drawn, in `dst`; true when it is a 1:1 copy
    // (on whole pixels). False also for a turned one, whose `dst` is left as it was.
    bool uprightRect(SDL_Texture* texture, const scene::Affine2& t, const scene::Rect& r,
                     SDL_FRect& dst) const;
    void drawItem(const scene::DrawItem& item, const Prepared& p, const scene::Affine2& toPixels);
    void pushClip(const Box& b);
    void popClip();
    void applyClip();
    void drawTriangles(SDL_Texture* texture, const scene::Affine2& t, const scene::Rect& r,
                       const scene::Color& c);
    void setScaleMode(SDL_Texture* texture, int mode); // an SDL_ScaleMode, set when it differs
    // Software renderer: `texture` with `color` multiplied into its pixels (null: not kept).
    SDL_Texture* tinted(SDL_Texture* texture, const SDL_Color& color);
    // Software renderer: a turned picture with kept pixels, resampled here (false: not kept).
    bool drawTurnedCopy(SDL_Texture* texture, const scene::Vec2 p[4], const SDL_Color& color);
    Box currentClip() const; // the damage rectangle being drawn within the item's clips
    void keepPixels(SDL_Texture* texture, const std::uint32_t* pixels, int width, int height,
                    int pitchPixels);
    void forget(SDL_Texture* texture); // before it is destroyed
    // Notes the visible bands of a blended picture when they leave out enough of it.
    void keepBands(SDL_Texture* texture, const std::uint32_t* pixels, int width, int height);
    // A turned picture's visible bands as a mesh over its quad `p` (false: not kept).
    bool drawTurnedBands(SDL_Texture* texture, const scene::Vec2 p[4], const SDL_Color& color);
    bool useFrameTexture();
    bool useStillTexture();
    void dropStillTexture();
    bool keepsPixelsAcrossPresents();
    // Pictures.
    PictureInfo* picture(const std::string& key);
    PictureInfo* runtimePicture(const std::string& key);
    void sweepRuntimePictures();
    SDL_Texture* vectorTexture(const std::string& path, int width, int height, bool& exact);
    void collectArrivals();
    void sharpenLater(const std::string& path, int width, int height);
    TTF_Font* font(int pixelSize);
    SDL_Texture* textTexture(const std::string& text, int pixelSize, int wrapPixels, int alignment,
                             int& w, int& h);
    SDL_Texture* toTexture(SDL_Surface* surface);
    void evictStale();
    bool fail(std::string message);

    SDL_Renderer* renderer_;
    ImageResolver& images_;
    std::string fontPath_;
    std::unique_ptr<PictureCache> ownPictures_;
    PictureCache& pictures_;
    std::uint64_t (*now_)();
    std::unordered_map<std::string, PictureInfo> pictureInfo_;                  // by image key
    std::unordered_map<std::string, std::vector<SizedTexture>> vectorTextures_; // by path
    std::unordered_map<std::string, Texture> textTextures_; // by text + size + wrap
    std::map<int, TTF_Font*> fonts_;                        // by pixel size
    std::vector<PictureCache::Raster> arrivals_;
    std::unordered_set<SDL_Texture*> opaque_;              // pictures without a transparent pixel
    std::unordered_map<SDL_Texture*, VisibleBands> bands_; // mostly transparent pictures
    bool visibleBands_ = true;
    std::vector<SDL_Vertex> bandVertices_;   // scratch of drawTurnedBands()
    std::unordered_set<std::string> broken_; // files that failed to decode
    std::uint64_t runtimeRevision_ = 0;      // of the runtime store, at the last sweep
    // Borrowed sizes: when each was first seen, and whether its own raster was asked for.
    struct Sharpen {
        std::uint64_t since = 0;
        bool asked = false;
        bool seen = false;
    };
    std::map<std::tuple<std::string, int, int>, Sharpen> sharpen_;

    struct Pixels {
        int width = 0, height = 0;
        std::vector<std::uint32_t> argb;
    };
    struct Tinted {
        SDL_Texture* texture = nullptr;
        std::uint64_t lastUsed = 0;
    };
    bool software_ = false;
    std::unordered_map<SDL_Texture*, Pixels> pixels_;                 // by the picture's texture
    std::map<std::pair<SDL_Texture*, std::uint32_t>, Tinted> tinted_; // by texture and colour
    std::vector<std::uint32_t> tintScratch_;
    std::vector<std::uint32_t> turnScratch_;
    std::vector<Texture> turned_; // scratch textures of this frame's turned pictures
    std::size_t turnedUsed_ = 0;

    std::vector<Prepared> prepared_;
    std::vector<Footprint> footprints_, lastFootprints_;
    std::vector<std::pair<std::uint64_t, int>> sortedNow_, sortedLast_;
    std::vector<int> partner_;              // this frame's item -> its match last frame, or -1
    std::vector<char> lastMatched_;         // last frame's item has a match this frame
    std::vector<int> runTails_, runBefore_; // scratch of keepLongestOrderedRun()
    std::vector<char> runKept_;
    std::vector<Box> damage_;
    std::vector<Box> relay_;           // where the still layer is drawn again this frame
    std::vector<std::size_t> joiners_; // items joining the layer this frame
    std::vector<Box> joins_;           // where items are drawn onto it as they join, over the rest
    std::vector<Box> movingBoxes_;     // scratch: boxes of the items outside the layer
    SDL_Texture* stillTexture_ = nullptr;
    std::unique_ptr<GlFramebufferCopy> layerCopy_; // GL: the layer blitted to the back buffer
    std::vector<SDL_Rect> rects_;
    std::vector<Box> changed_; // drawn since takeChanged()
    bool changedWhole_ = true;
    bool stillValid_ = false; // the layer texture holds last frame's layer
    bool layered_ = false;    // this frame draws over the still layer
    std::vector<Box> clipStack_;
    Box damageClip_; // the damage rectangle being drawn
    SDL_Texture* frameTexture_ = nullptr;
    Keeping keeping_ = Keeping::Texture;
    bool full_ = true;
    bool wait_ = false;
    scene::Affine2 lastToPixels_;
    scene::Color lastBackground_;
    std::string keyScratch_;
    std::string error_;
    Stats stats_;
    std::uint64_t frame_ = 0;
    int outputWidth_ = 0;
    int outputHeight_ = 0;
    int lastWidth_ = -1;
    int lastHeight_ = -1;
};

} // namespace tonvale::desktop
