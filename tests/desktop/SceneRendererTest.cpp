// The scene renderer on a software renderer: pictures, tints, rotation, clipping, text and the
// texture cache, checked pixel by pixel against small fixture pictures.
#include "platform/desktop/SceneRenderer.h"
#include "platform/desktop/ImageResolver.h"

#include "platform/scene/Camera.h"
#include "platform/scene/Text.h"

#include "TempFolder.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstring>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace tonvale;
using scene::Affine2;
using scene::Color;
using scene::DrawItem;
using scene::Rect;
using scene::Vec2;

namespace {

struct Rgb {
    int r, g, b;
};

// A 200 x 100 pixel screen showing world x -100..100, y -50..50: one unit is one pixel,
// pixel (100, 50) is the world origin and pixel rows grow downwards.
class SceneRendererTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(dir / "art");
        // Upper half red, lower half blue: shows which way up a picture lands.
        svg("halves", 8, 8,
            "<rect width='8' height='4' fill='#f00'/><rect y='4' width='8' height='4' "
            "fill='#00f'/>");
        // Left half white, right half transparent, drawn at 8 x 8 units: only a picture
        // rasterised at its on-screen size keeps the edge sharp when shown 100 pixels wide.
        svg("edge", 8, 8, "<rect width='4' height='8' fill='#fff'/>");
        svg("white", 16, 16, "<rect width='16' height='16' fill='#fff'/>");
        svg("wide", 20, 10, "<rect width='20' height='10' fill='#fff'/>");
        std::ofstream(dir / "art/broken.svg") << "this is not a picture";
        SDL_Surface* png = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_FillRect(png, nullptr, SDL_MapRGBA(png->format, 0, 255, 0, 255));
        IMG_SavePNG(png, (dir / "art/green.png").c_str());
        SDL_FreeSurface(png);

        surface = SDL_CreateRGBSurfaceWithFormat(0, 200, 100, 32, SDL_PIXELFORMAT_ARGB8888);
        sdl = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(sdl, nullptr) << SDL_GetError();
        images = std::make_unique<desktop::ImageResolver>(dir.path());
        pictures = std::make_unique<desktop::PictureCache>(dir / "cache", 2);
        renderer = make();
        camera.setOrthographicSize(50.0f);
        camera.setAspect(2.0f);
    }
    void TearDown() override {
        renderer.reset();
        if (sdl)
            SDL_DestroyRenderer(sdl);
        if (surface)
            SDL_FreeSurface(surface);
    }

    // A renderer that waits for its pictures, as screenshots do.
    std::unique_ptr<desktop::SceneRenderer> make(const std::string& font = TONVALE_DEFAULT_FONT) {
        auto r = std::make_unique<desktop::SceneRenderer>(sdl, *images, font, pictures.get());
        r->setWaitForPictures(true);
        return r;
    }

    void svg(const std::string& name, int w, int h, const std::string& body) {
        std::ofstream(dir / ("art/" + name + ".svg"))
            << "<svg xmlns='http://www.w3.org/2000/svg' width='" << w << "' height='" << h
            << "' viewBox='0 0 " << w << " " << h << "'>" << body << "</svg>";
    }

    DrawItem quad(const std::string* key, Vec2 centre, Vec2 size, Color color = Color::white(),
                  float degrees = 0) {
        DrawItem item;
        item.kind = DrawItem::Kind::Quad;
        item.transform = Affine2::trs(centre, degrees, {1, 1});
        item.rect = {-size.x / 2, -size.y / 2, size.x, size.y};
        item.color = color;
        item.imageKey = key;
        return item;
    }

    bool draw(const scene::DrawList& list) {
        bool ok = renderer->render(list, camera, Color(0, 0, 0, 1));
        SDL_RenderFlush(sdl);
        return ok;
    }

    Rgb at(int x, int y) const {
        auto* row = static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch;
        std::uint32_t p = reinterpret_cast<const std::uint32_t*>(row)[x];
        return {int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff)};
    }
    static bool near(Rgb a, Rgb b, int tolerance = 3) {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
               std::abs(a.b - b.b) <= tolerance;
    }

    // Pixels of the screen that differ from `list` drawn from scratch by a renderer of its own.
    int differingFromAFullDraw(const scene::DrawList& list) {
        SDL_Surface* fresh =
            SDL_CreateRGBSurfaceWithFormat(0, 200, 100, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Renderer* freshSdl = SDL_CreateSoftwareRenderer(fresh);
        desktop::PictureCache freshPictures(dir / "cache", 1);
        {
            desktop::SceneRenderer full(freshSdl, *images, TONVALE_DEFAULT_FONT, &freshPictures);
            full.setWaitForPictures(true);
            EXPECT_TRUE(full.render(list, camera, Color(0, 0, 0, 1)));
            SDL_RenderFlush(freshSdl);
        }
        int differing = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x) {
                auto* row = static_cast<const std::uint8_t*>(fresh->pixels) + y * fresh->pitch;
                const std::uint32_t p = reinterpret_cast<const std::uint32_t*>(row)[x];
                const Rgb want{int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff)};
                differing += !near(at(x, y), want, 2);
            }
        SDL_DestroyRenderer(freshSdl);
        SDL_FreeSurface(fresh);
        return differing;
    }

    TempFolder dir;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<desktop::ImageResolver> images;
    std::unique_ptr<desktop::PictureCache> pictures;
    std::unique_ptr<desktop::SceneRenderer> renderer;
    scene::Camera camera;
    const std::string halves = "art/halves", edge = "art/edge", white = "art/white",
                      wide = "art/wide", green = "art/green";
};

} // namespace

TEST_F(SceneRendererTest, PicturesLandUprightTintedAndTurned) {
    // Upright: red above, blue below.
    ASSERT_TRUE(draw({quad(&halves, {-50, 0}, {40, 40})})) << renderer->error();
    EXPECT_TRUE(near(at(50, 40), {255, 0, 0}));
    EXPECT_TRUE(near(at(50, 60), {0, 0, 255}));

    // A quarter turn counter-clockwise brings the top to the left.
    ASSERT_TRUE(draw({quad(&halves, {-50, 0}, {40, 40}, Color::white(), 90)}));
    EXPECT_TRUE(near(at(40, 50), {255, 0, 0}));
    EXPECT_TRUE(near(at(60, 50), {0, 0, 255}));

    // Turned by 30 degrees, tinted and half transparent: the square reaches 23 px along the
    // axis (20 / cos 30) and no longer covers its old corner (18, 18 from the centre).
    ASSERT_TRUE(draw({quad(&white, {0, 0}, {40, 40}, Color(1, 0.5f, 0.25f, 0.5f), 30)}));
    EXPECT_TRUE(near(at(100, 50), {128, 64, 32}));
    EXPECT_TRUE(near(at(122, 50), {128, 64, 32}));
    EXPECT_TRUE(near(at(126, 50), {0, 0, 0}));
    EXPECT_TRUE(near(at(118, 68), {0, 0, 0}));

    // Tint multiplies; alpha blends over what is below.
    ASSERT_TRUE(draw({quad(&white, {0, 0}, {40, 40}, Color(1, 0.5f, 0.25f, 1)),
                      quad(&white, {40, 0}, {40, 40}, Color(1, 1, 1, 0.5f)),
                      quad(&green, {-60, 0}, {20, 20}),
                      quad(nullptr, {80, 30}, {10, 10}, Color(0, 0, 1, 1))}));
    EXPECT_TRUE(near(at(90, 50), {255, 128, 64}));
    EXPECT_TRUE(near(at(150, 50), {128, 128, 128}));
    EXPECT_TRUE(near(at(40, 50), {0, 255, 0})) << "PNG pictures";
    EXPECT_TRUE(near(at(180, 20), {0, 0, 255})) << "plain rectangles";
    EXPECT_TRUE(near(at(5, 95), {0, 0, 0})) << "the background colour elsewhere";
}

TEST_F(SceneRendererTest, AFadeOrATintChangeShowsItsNewColourEveryFrame) {
    // Over a red backdrop, frame after frame: white at a falling and rising alpha, then tints,
    // then half-transparent pixels at half alpha (only the opaque half shows, half blended).
    const DrawItem red = quad(nullptr, {0, 0}, {200, 100}, Color(1, 0, 0, 1));
    const struct {
        Color color;
        Rgb expected;
    } frames[] = {
        {Color(1, 1, 1, 1), {255, 255, 255}},    {Color(1, 1, 1, 0.75f), {255, 191, 191}},
        {Color(1, 1, 1, 0.5f), {255, 128, 128}}, {Color(1, 1, 1, 0.25f), {255, 64, 64}},
        {Color(1, 1, 1, 0.5f), {255, 128, 128}}, {Color(0, 1, 0, 1), {0, 255, 0}},
        {Color(0, 0, 1, 1), {0, 0, 255}},        {Color(0, 0, 1, 0.5f), {128, 0, 128}},
    };
    for (const auto& f : frames) {
        ASSERT_TRUE(draw({red, quad(&white, {0, 0}, {40, 40}, f.color)})) << renderer->error();
        const Rgb got = at(100, 50);
        EXPECT_TRUE(near(got, f.expected))
            << "alpha " << f.color.a << ": " << got.r << "," << got.g << "," << got.b;
        EXPECT_TRUE(near(at(5, 5), {255, 0, 0})) << "the backdrop around it";
    }
    ASSERT_TRUE(draw({red, quad(&edge, {0, 0}, {40, 40}, Color(1, 1, 1, 0.5f))}));
    EXPECT_TRUE(near(at(90, 50), {255, 128, 128}));
    EXPECT_TRUE(near(at(110, 50), {255, 0, 0}));
}

TEST_F(SceneRendererTest, VectorPicturesAreRasterisedAtTheirOnScreenSize) {
    ASSERT_TRUE(draw({quad(&edge, {0, 0}, {100, 60})}));
    // The edge sits at x = 100; two pixels either side it is fully white or fully black.
    EXPECT_TRUE(near(at(97, 50), {255, 255, 255}));
    EXPECT_TRUE(near(at(103, 50), {0, 0, 0}));
}

namespace {
std::uint64_t fakeMs = 0;
std::uint64_t fakeClock() {
    return fakeMs;
}
} // namespace

TEST_F(SceneRendererTest, PassingSizesBorrowARasterAndSizesThatHoldStillGetTheirOwn) {
    renderer->setWaitForPictures(false);
    renderer->setClock(fakeClock);
    fakeMs = 1000;
    // The first sight of a picture waits for its raster: nothing is drawn until it arrives.
    ASSERT_TRUE(draw({quad(&edge, {0, 0}, {100, 60})}));
    EXPECT_EQ(renderer->stats().pending, 1);
    EXPECT_TRUE(near(at(97, 50), {0, 0, 0}));
    pictures->waitIdle();
    EXPECT_TRUE(renderer->needsRedraw()) << "the raster arrived";
    ASSERT_TRUE(draw({quad(&edge, {0, 0}, {100, 60})}));
    EXPECT_EQ(renderer->stats().rasterised, 1);
    EXPECT_TRUE(near(at(97, 50), {255, 255, 255}));
    EXPECT_FALSE(renderer->needsRedraw());

    // Growing a pixel per frame (an animation) draws the raster it has, scaled, and makes none.
    int made = 0;
    for (int w = 101; w <= 130; ++w) {
        fakeMs += 16;
        ASSERT_TRUE(draw({quad(&edge, {0, 0}, {float(w), 60})}));
        made += renderer->stats().rasterised;
        EXPECT_EQ(renderer->stats().pending, 0);
    }
    pictures->waitIdle();
    EXPECT_EQ(made, 0);
    EXPECT_FALSE(pictures->hasReady());
    EXPECT_TRUE(near(at(100 - 60, 50), {255, 255, 255}));
    EXPECT_TRUE(near(at(100 + 60, 50), {0, 0, 0}));

    // Held at 130 pixels, it gets a raster of that size once the delay is over.
    fakeMs += desktop::SceneRenderer::SHARPEN_DELAY_MS - 1;
    EXPECT_FALSE(renderer->needsRedraw());
    fakeMs += 1;
    EXPECT_TRUE(renderer->needsRedraw());
    ASSERT_TRUE(draw({quad(&edge, {0, 0}, {130, 60})}));
    pictures->waitIdle();
    ASSERT_TRUE(draw({quad(&edge, {0, 0}, {130, 60})}));
    EXPECT_EQ(renderer->stats().rasterised, 1);
    EXPECT_FALSE(renderer->needsRedraw());
}

TEST_F(SceneRendererTest, RasterSizesAreTheWholePixelsCovered) {
    struct Case {
        float px;
        int size;
    };
    const Case cases[] = {{0.0f, 1},     {-5.0f, 1},    {0.5f, 1},       {1.0f, 1},
                          {7.2f, 8},     {15.0f, 15},   {16.004f, 16},   {17.0f, 17},
                          {100.0f, 100}, {100.3f, 101}, {5000.0f, 4096}, {NAN, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(desktop::SceneRenderer::rasterSize(c.px), c.size) << c.px;
}

TEST_F(SceneRendererTest, PreserveAspectFitsThePictureInside) {
    DrawItem item = quad(&wide, {0, 0}, {80, 80});
    item.preserveAspect = true; // a 2:1 picture in a square: 80 x 40
    ASSERT_TRUE(draw({item}));
    EXPECT_TRUE(near(at(100, 50), {255, 255, 255}));
    EXPECT_TRUE(near(at(100, 25), {0, 0, 0}));
    EXPECT_TRUE(near(at(100, 75), {0, 0, 0}));
    EXPECT_TRUE(near(at(62, 50), {255, 255, 255}));
}

TEST_F(SceneRendererTest, ClipsNestAndAnEmptyClipHidesEverything) {
    auto clip = [](Vec2 centre, Vec2 size) {
        DrawItem item;
        item.kind = DrawItem::Kind::PushClip;
        item.transform = Affine2::translation(centre);
        item.rect = {-size.x / 2, -size.y / 2, size.x, size.y};
        return item;
    };
    DrawItem pop;
    pop.kind = DrawItem::Kind::PopClip;
    const Color red(1, 0, 0, 1);
    ASSERT_TRUE(draw({
        clip({-50, 0}, {40, 40}), // pixels 30..70 x 30..70
        clip({-30, 0}, {40, 20}), // narrows to 50..70 x 40..60
        quad(&white, {-50, 0}, {100, 100}, red), pop,
        quad(&white, {-50, 0}, {100, 100}, Color(0, 1, 0, 1)), // inside the outer clip again
        pop, clip({50, 0}, {0, 40}),                           // nothing
        quad(&white, {50, 0}, {100, 100}, red), pop,
        quad(nullptr, {90, 40}, {10, 10}, Color(0, 0, 1, 1)), // no clip left
    }));
    EXPECT_TRUE(near(at(60, 50), {0, 255, 0})) << "later item over the clipped one";
    EXPECT_TRUE(near(at(35, 35), {0, 255, 0}));
    EXPECT_TRUE(near(at(25, 50), {0, 0, 0})) << "outside the outer clip";
    EXPECT_TRUE(near(at(150, 50), {0, 0, 0})) << "an empty clip shows nothing";
    EXPECT_TRUE(near(at(190, 10), {0, 0, 255}));

    ASSERT_TRUE(draw({clip({-50, 0}, {40, 40}), clip({-30, 0}, {40, 20}),
                      quad(&white, {-50, 0}, {100, 100}, red)}));
    EXPECT_TRUE(near(at(60, 50), {255, 0, 0}));
    EXPECT_TRUE(near(at(40, 50), {0, 0, 0})) << "inner clip";
}

// A mostly transparent picture copied 1:1 is drawn by its visible bands: the same pixels as the
// whole copy, over a backdrop, at full and at part alpha.
TEST_F(SceneRendererTest, AMostlyTransparentPictureDrawnByItsBandsLooksTheSame) {
    svg("mallet", 60, 90,
        "<circle cx='30' cy='13' r='12' fill='#c33'/>"
        "<rect x='28' y='25' width='4' height='60' fill='#dc9'/>");
    const std::string mallet = "art/mallet";
    renderer->setKeeping(desktop::SceneRenderer::Keeping::Nothing);
    const scene::DrawList list{quad(&white, {0, 0}, {200, 100}, Color(0.2f, 0.4f, 0.6f, 1)),
                               quad(&mallet, {-40, 0}, {60, 90}),
                               quad(&mallet, {30, 0}, {60, 90}, Color(1, 1, 1, 0.6f)),
                               quad(&mallet, {50, 0}, {60, 90})};
    auto pixels = [&] {
        std::vector<std::uint32_t> out(200 * 100);
        for (int y = 0; y < 100; ++y)
            std::memcpy(&out[std::size_t(y) * 200],
                        static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch,
                        200 * 4);
        return out;
    };
    ASSERT_TRUE(draw(list)) << renderer->error();
    EXPECT_GE(renderer->stats().bands, 3 * 2) << "a head and a stick for each";
    const auto banded = pixels();
    renderer->setVisibleBands(false);
    ASSERT_TRUE(draw(list)) << renderer->error();
    EXPECT_EQ(renderer->stats().bands, 0);
    EXPECT_TRUE(pixels() == banded);
    EXPECT_TRUE(near(at(150, 50), {0xdd, 0xcc, 0x99})) << "the last one's stick";
}

// Each frame drawn over the last one's pixels must equal the same frame drawn from scratch,
// wherever those pixels are kept.
class DamageTest : public SceneRendererTest,
                   public ::testing::WithParamInterface<desktop::SceneRenderer::Keeping> {};

TEST_P(DamageTest, OnlyTheChangedPartsAreDrawnAndTheResultMatchesAFullDraw) {
    const auto keeping = GetParam();
    renderer->setKeeping(keeping);
    const bool incremental = keeping != desktop::SceneRenderer::Keeping::Nothing;
    auto clip = [](Vec2 centre, Vec2 size) {
        DrawItem item;
        item.kind = DrawItem::Kind::PushClip;
        item.transform = Affine2::translation(centre);
        item.rect = {-size.x / 2, -size.y / 2, size.x, size.y};
        return item;
    };
    DrawItem pop;
    pop.kind = DrawItem::Kind::PopClip;
    const std::string text = "Ab";
    DrawItem label;
    label.kind = DrawItem::Kind::Text;
    label.transform = Affine2::translation({60, 20});
    label.rect = {-30, -10, 60, 20};
    label.text = &text;
    label.fontSize = 14;
    label.alignment = int(scene::TextAlignment::MiddleCenter);
    const Color red(1, 0, 0, 1), green(0, 1, 0, 0.5f);
    const DrawItem a = quad(&halves, {-70, 0}, {20, 20}), b = quad(&white, {0, 0}, {30, 30}, red),
                   c = quad(&white, {10, 5}, {30, 30}, green);

    struct Frame {
        const char* what;
        scene::DrawList list;
        bool whole;        // the whole screen must be drawn again
        long exactly = -1; // pixels drawn again, where only known items changed
    };
    DrawItem moved = b;
    moved.transform = Affine2::translation({20, -10});
    DrawItem turned = a;
    turned.transform = Affine2::trs({-70, 0}, 30, {1, 1});
    DrawItem grey = turned;
    grey.color = Color(0.5f, 0.5f, 0.5f, 1);
    // Three of the same picture, overlapping: only their order tells the last two apart.
    const DrawItem cover = quad(&white, {-60, 0}, {80, 100}, Color(0.2f, 0.4f, 0.6f, 1));
    const DrawItem w1 = quad(&white, {60, -25}, {30, 30}, Color(1, 1, 0, 1)),
                   w2 = quad(&white, {70, -30}, {30, 30}, Color(0, 1, 1, 1)),
                   w3 = quad(&white, {80, -35}, {30, 30}, Color(1, 0, 1, 1));
    auto withCover = [&](float x) {
        return scene::DrawList{cover,
                               grey,
                               clip({0, 0}, {8, 8}),
                               c,
                               b,
                               pop,
                               w1,
                               w3,
                               w2,
                               quad(nullptr, {x, 0}, {20, 20}, red)};
    };
    const std::vector<Frame> frames = {
        {"first", {a, b, c, label}, true},
        {"unchanged", {a, b, c, label}, false},
        {"moved", {a, moved, c, label}, false},
        {"order of overlapping items", {a, c, moved, label}, false},
        {"removed", {a, c, label}, false},
        {"turned, and a text changed its colour",
         {turned, c,
          [&] {
              DrawItem l = label;
              l.color = Color(0, 0, 1, 1);
              return l;
          }()},
         false},
        {"clipped", {turned, clip({0, 0}, {20, 20}), c, b, pop, label}, false},
        // The second item inside is the same as before: only the clip's change shows
        // where it no longer reaches.
        {"the clip shrinks", {turned, clip({0, 0}, {8, 8}), c, b, pop, label}, false},
        // Its box, pixels 16.3..43.7 x 36.3..63.7 and a pixel around: 30 x 30. The clip after
        // it is not drawn again.
        {"the first one changes colour",
         {grey, clip({0, 0}, {8, 8}), c, b, pop, label},
         false,
         30 * 30},
        {"one moves before the clip", {grey, label, clip({0, 0}, {8, 8}), c, b, pop}, false},
        // Its order kept, the clip's changed instead: the box it is cut to tells.
        {"and into it", {grey, clip({0, 0}, {8, 8}), label, c, b, pop}, false},
        {"three of a kind", {grey, clip({0, 0}, {8, 8}), c, b, pop, w1, w2, w3}, false},
        {"the last two swap", {grey, clip({0, 0}, {8, 8}), c, b, pop, w1, w3, w2}, false},
        // An opaque picture first, over pixels 0..80: a change inside it needs no background,
        // one reaching past its edge does there.
        {"an opaque cover", withCover(-20), false},
        {"a change across its edge", withCover(0), false},
        {"a change inside it", withCover(-40), false},
    };
    for (const Frame& f : frames) {
        ASSERT_TRUE(draw(f.list)) << f.what << ": " << renderer->error();
        const long damaged = renderer->stats().damaged;
        if (f.whole || !incremental) {
            EXPECT_EQ(damaged, 200 * 100) << f.what;
        } else if (f.exactly >= 0) {
            EXPECT_EQ(damaged, f.exactly) << f.what;
        } else if (std::string(f.what) == "unchanged") {
            EXPECT_EQ(damaged, 0) << f.what;
        } else {
            EXPECT_GT(damaged, 0) << f.what;
            EXPECT_LT(damaged, 200 * 100 / 2) << f.what;
        }
        EXPECT_EQ(differingFromAFullDraw(f.list), 0) << f.what;
    }

    // A new camera redraws everything.
    camera.setOrthographicSize(40.0f);
    ASSERT_TRUE(draw(frames.back().list));
    EXPECT_EQ(renderer->stats().damaged, 200 * 100);
}

INSTANTIATE_TEST_SUITE_P(Keeping, DamageTest,
                         ::testing::Values(desktop::SceneRenderer::Keeping::Output,
                                           desktop::SceneRenderer::Keeping::Texture,
                                           desktop::SceneRenderer::Keeping::Nothing));

// Items that hold still are drawn once into the still layer; one that starts to move leaves
// it, and so does whatever lies over it, and the picture stays what a full draw gives.
class StillLayerTest : public DamageTest {};

TEST_P(StillLayerTest, ItemsThatHoldStillAreDrawnOnceAndTheResultMatchesAFullDraw) {
    renderer->setKeeping(GetParam());
    const Color red(1, 0, 0, 1), green(0, 1, 0, 0.5f);
    // b under c (half-transparent, overlapping it); a and d apart from both. a, between b and
    // c, shows that an item after a changing one does not change with it.
    const DrawItem a = quad(&halves, {-70, 0}, {20, 20}), b = quad(&white, {0, 0}, {30, 30}, red),
                   c = quad(&white, {10, 5}, {30, 30}, green),
                   d = quad(&edge, {70, 0}, {24, 24}, Color(0.5f, 0.5f, 1, 1)),
                   e = quad(&white, {-8, -8}, {10, 10}, Color(0, 0, 1, 0.5f));
    auto fading = [&](int step) {
        DrawItem f = b;
        f.color = Color(1, 0, 0, 1.0f - 0.1f * float(step));
        return f;
    };
    struct Step {
        const char* what;
        scene::DrawList list;
        int frames;
        int stillAfter; // items in the layer at the last frame
    };
    const std::vector<Step> steps = {
        {"just shown", {d, b, a, c}, 1, 0},
        {"held still", {d, b, a, c}, desktop::SceneRenderer::STILL_FRAMES + 1, 4},
        // b fades: c lies over b and leaves with it; d and a stay.
        {"the lower one fades", {d, fading(1), a, c}, 1, 2},
        {"and fades on", {d, fading(2), a, c}, 1, 2},
        {"and on", {d, fading(3), a, c}, 1, 2},
        {"faded, held still", {d, fading(3), a, c}, desktop::SceneRenderer::STILL_FRAMES + 1, 4},
        // Drawn over the layer where b joined it again.
        {"a new one on top", {d, fading(3), a, c, e}, 1, 4},
        // The one on top changing takes nothing else out.
        {"the upper one fades",
         {d, fading(3), a,
          [&] {
              DrawItem f = c;
              f.color.a = 0.3f;
              return f;
          }()},
         1,
         3},
        {"one leaves", {d, fading(3), a}, 1, 3},
    };
    for (const Step& s : steps) {
        for (int i = 0; i < s.frames; ++i) {
            ASSERT_TRUE(draw(s.list)) << s.what << ": " << renderer->error();
            EXPECT_EQ(differingFromAFullDraw(s.list), 0) << s.what << ", frame " << i;
        }
        EXPECT_EQ(renderer->stats().still, s.stillAfter) << s.what;
    }
    // Held still, nothing is drawn, not even the layer.
    ASSERT_TRUE(draw(steps.back().list));
    ASSERT_TRUE(draw(steps.back().list));
    EXPECT_EQ(renderer->stats().damaged, 0);
}

// An item that comes to rest on top of the layer is drawn onto it as it stands; one that comes to
// rest under another layer item has its box drawn again, with everything in it in order.
TEST_P(StillLayerTest, AnItemJoiningOnTopIsDrawnOntoTheLayerAndOneBelowRedrawsItsBox) {
    renderer->setKeeping(GetParam());
    const DrawItem b = quad(&white, {0, 0}, {30, 30}, Color(1, 0, 0, 1)),
                   c = quad(&white, {10, 5}, {30, 30}, Color(0, 1, 0, 0.5f)),
                   d = quad(&edge, {70, 0}, {24, 24}, Color(0.5f, 0.5f, 1, 1)),
                   x = quad(&halves, {4, 2}, {20, 20}, Color(1, 1, 1, 0.7f));
    struct Step {
        const char* what;
        scene::DrawList list;
        bool joinsOnTop; // comes to rest by being drawn onto the layer, or by a redrawn box
    };
    const std::vector<Step> steps = {
        {"at rest", {d, b}, false},
        {"a new one over the lower one comes to rest", {d, b, c}, true},
        {"a new one under the upper one comes to rest", {d, b, x, c}, false},
    };
    for (const Step& s : steps) {
        long joined = 0, relaid = 0;
        for (int i = 0; i <= desktop::SceneRenderer::STILL_FRAMES + 1; ++i) {
            ASSERT_TRUE(draw(s.list)) << s.what << ": " << renderer->error();
            EXPECT_EQ(differingFromAFullDraw(s.list), 0) << s.what << ", frame " << i;
            joined += renderer->stats().joined;
            relaid += renderer->stats().relaid;
        }
        EXPECT_EQ(renderer->stats().still, int(s.list.size())) << s.what;
        if (s.joinsOnTop) {
            EXPECT_GT(joined, 0) << s.what;
            EXPECT_EQ(relaid, 0) << s.what;
        } else if (s.list.size() > 2) {
            EXPECT_EQ(joined, 0) << s.what;
            EXPECT_GT(relaid, 0) << s.what;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Keeping, StillLayerTest,
                         ::testing::Values(desktop::SceneRenderer::Keeping::Output,
                                           desktop::SceneRenderer::Keeping::Texture));

// What was drawn since it was last asked, for presenting only that: whole frames as a whole,
// the changes of several frames together.
TEST_F(SceneRendererTest, ChangedRectanglesGatherUntilTakenAndAWholeDrawIsWhole) {
    std::vector<SDL_Rect> rects;
    bool whole = false;
    auto covers = [&](SDL_Rect box) {
        for (const SDL_Rect& r : rects)
            if (r.x <= box.x && r.y <= box.y && r.x + r.w >= box.x + box.w &&
                r.y + r.h >= box.y + box.h)
                return true;
        return false;
    };
    const DrawItem a = quad(nullptr, {-70, 0}, {10, 10}, Color(1, 0, 0, 1));
    ASSERT_TRUE(draw({a}));
    renderer->takeChanged(rects, whole);
    EXPECT_TRUE(whole) << "the first frame";

    DrawItem moved = a;
    moved.transform = Affine2::translation({-40, 0});
    const DrawItem b = quad(nullptr, {70, 30}, {10, 10}, Color(0, 1, 0, 1));
    ASSERT_TRUE(draw({moved}));
    ASSERT_TRUE(draw({moved, b}));
    renderer->takeChanged(rects, whole);
    EXPECT_FALSE(whole);
    // Pixel boxes and the pixel around them: a was at 25..35 x 45..55, went to 55..65, and b
    // came at 165..175 x 15..25.
    EXPECT_TRUE(covers({24, 44, 12, 12})) << "where it was";
    EXPECT_TRUE(covers({54, 44, 12, 12})) << "where it went";
    EXPECT_TRUE(covers({164, 14, 12, 12})) << "the one that came in the second frame";
    long area = 0;
    for (const SDL_Rect& r : rects)
        area += long(r.w) * r.h;
    EXPECT_LT(area, 200 * 100 / 4);

    renderer->takeChanged(rects, whole);
    EXPECT_FALSE(whole);
    EXPECT_TRUE(rects.empty()) << "nothing drawn since";
    renderer->invalidate();
    ASSERT_TRUE(draw({moved, b}));
    renderer->takeChanged(rects, whole);
    EXPECT_TRUE(whole) << "drawn again whole";
}

TEST_F(SceneRendererTest, TextIsDrawnInItsColourAndAligned) {
    const std::string text = "MMMM";
    auto label = [&](scene::TextAlignment alignment) {
        DrawItem item;
        item.kind = DrawItem::Kind::Text;
        item.transform = Affine2::identity();
        item.rect = {-90, -40, 180, 80};
        item.color = Color(1, 1, 0, 1);
        item.text = &text;
        item.fontSize = 20;
        item.alignment = int(alignment);
        return item;
    };
    auto yellowColumns = [&](int x0, int x1) {
        int n = 0;
        for (int x = x0; x < x1; ++x)
            for (int y = 0; y < 100; ++y)
                if (near(at(x, y), {255, 255, 0}, 40))
                    ++n;
        return n;
    };
    ASSERT_TRUE(draw({label(scene::TextAlignment::UpperLeft)})) << renderer->error();
    EXPECT_GT(yellowColumns(10, 70), 50);
    EXPECT_EQ(yellowColumns(130, 200), 0);
    EXPECT_GT(yellowColumns(0, 200), 0);

    ASSERT_TRUE(draw({label(scene::TextAlignment::LowerRight)}));
    EXPECT_EQ(yellowColumns(0, 70), 0);
    EXPECT_GT(yellowColumns(130, 190), 50);
    // Lower: the letters sit in the bottom rows.
    int top = 0;
    for (int x = 0; x < 200; ++x)
        for (int y = 0; y < 50; ++y)
            top += near(at(x, y), {255, 255, 0}, 40);
    EXPECT_EQ(top, 0);
}

TEST_F(SceneRendererTest, MissingOrBrokenFilesAreNamed) {
    const std::string missing = "art/nothing", broken = "art/broken", escape = "../outside";
    EXPECT_FALSE(draw({quad(&missing, {0, 0}, {10, 10})}));
    EXPECT_NE(renderer->error().find("'art/nothing'"), std::string::npos) << renderer->error();
    EXPECT_NE(renderer->error().find(dir / "art/nothing.svg"), std::string::npos)
        << renderer->error();

    auto second = make();
    EXPECT_FALSE(second->render({quad(&broken, {0, 0}, {10, 10})}, camera));
    EXPECT_NE(second->error().find(dir / "art/broken.svg"), std::string::npos) << second->error();

    auto third = make();
    EXPECT_FALSE(third->render({quad(&escape, {0, 0}, {10, 10})}, camera));
    EXPECT_NE(third->error().find("not a path inside the assets folder"), std::string::npos)
        << third->error();

    const std::string text = "hello";
    DrawItem label;
    label.kind = DrawItem::Kind::Text;
    label.rect = {-50, -20, 100, 40};
    label.text = &text;
    label.fontSize = 12;
    auto noFont = make(dir / "missing.ttf");
    EXPECT_FALSE(noFont->render({label}, camera));
    EXPECT_NE(noFont->error().find("cannot open font file '" + (dir / "missing.ttf") + "'"),
              std::string::npos)
        << noFont->error();
}

TEST(ImageResolver, FindsFilesByKeyInsideTheAssetsFolder) {
    TempFolder dir;
    std::filesystem::create_directories(dir / "art/sub");
    for (const char* f :
         {"art/a.png", "art/a.jpg", "art/b.jpeg", "art/sub/c.svg", "art/sub/c.png", "art/d.txt"})
        std::ofstream(dir / f) << "x";
    std::filesystem::create_directories(dir / "art/e.svg"); // a folder is no picture
    desktop::ImageResolver resolver(dir.path());
    EXPECT_EQ(resolver.resolve("art/sub/c"), dir / "art/sub/c.svg") << "SVG first";
    EXPECT_EQ(resolver.resolve("art/a"), dir / "art/a.png");
    EXPECT_EQ(resolver.resolve("art/b"), dir / "art/b.jpeg");
    EXPECT_EQ(resolver.resolve("art/d.txt"), dir / "art/d.txt")
        << "a key with an extension is taken as it is";
    EXPECT_EQ(resolver.resolve("art/e"), "");
    EXPECT_EQ(resolver.resolve("art/missing"), "");
    for (const char* bad : {"../secret", "art/../../secret", "/etc/passwd", ""}) {
        EXPECT_FALSE(desktop::ImageResolver::isSafeKey(bad)) << bad;
        EXPECT_EQ(resolver.resolve(bad), "") << bad;
    }
}
