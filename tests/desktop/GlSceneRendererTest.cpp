// The scene renderer on SDL's GL renderer in a real window (Xvfb's software GL in CI): frames
// drawn over the last one's pixels, with the still layer blitted into the back buffer, against
// the same frames drawn whole in a second window.
#include "platform/desktop/ImageResolver.h"
#include "platform/desktop/PictureCache.h"
#include "platform/desktop/SceneRenderer.h"

#include "platform/scene/Camera.h"

#include "TempFolder.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

using namespace tonvale;
using scene::Affine2;
using scene::Color;
using scene::DrawItem;
using scene::Vec2;

namespace {

constexpr int W = 200, H = 100;

struct GlWindow {
    explicit GlWindow(int x, Uint32 flags = SDL_RENDERER_ACCELERATED) {
        window = SDL_CreateWindow("gl", x, 0, W, H, 0);
        if (window)
            sdl = SDL_CreateRenderer(window, -1, flags);
    }
    ~GlWindow() {
        if (sdl)
            SDL_DestroyRenderer(sdl);
        if (window)
            SDL_DestroyWindow(window);
    }
    bool isGl() const {
        SDL_RendererInfo info{};
        return sdl && SDL_GetRendererInfo(sdl, &info) == 0 && std::string(info.name) == "opengl";
    }
    std::vector<std::uint32_t> pixels() const {
        std::vector<std::uint32_t> out(std::size_t(W) * H);
        SDL_RenderReadPixels(sdl, nullptr, SDL_PIXELFORMAT_ARGB8888, out.data(), W * 4);
        return out;
    }
    SDL_Window* window = nullptr;
    SDL_Renderer* sdl = nullptr;
};

class GlSceneRendererTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            GTEST_SKIP() << "no display (run under Xvfb)";
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        std::filesystem::create_directories(dir / "art");
        svg("white", 16, 16, "<rect width='16' height='16' fill='#fff'/>");
        // Opaque body, soft transparent edge: drawn blended.
        svg("disc", 16, 16, "<circle cx='8' cy='8' r='7' fill='#fc8'/>");
        images = std::make_unique<desktop::ImageResolver>(dir.path());
        camera.setOrthographicSize(50.0f);
        camera.setAspect(2.0f);
    }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

    void svg(const std::string& name, int w, int h, const std::string& body) {
        std::ofstream(dir / ("art/" + name + ".svg"))
            << "<svg xmlns='http://www.w3.org/2000/svg' width='" << w << "' height='" << h
            << "' viewBox='0 0 " << w << " " << h << "'>" << body << "</svg>";
    }
    DrawItem quad(const std::string* key, Vec2 centre, Vec2 size, Color color = Color::white()) {
        DrawItem item;
        item.kind = DrawItem::Kind::Quad;
        item.transform = Affine2::translation(centre);
        item.rect = {-size.x / 2, -size.y / 2, size.x, size.y};
        item.color = color;
        item.imageKey = key;
        return item;
    }
    // Pixels of `a` more than 2 levels off `b` in some channel.
    static int differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
        int n = 0;
        for (std::size_t i = 0; i < a.size(); ++i)
            for (int shift = 0; shift < 24; shift += 8)
                if (std::abs(int(a[i] >> shift & 255) - int(b[i] >> shift & 255)) > 2) {
                    ++n;
                    break;
                }
        return n;
    }

    TempFolder dir;
    std::unique_ptr<desktop::ImageResolver> images;
    scene::Camera camera;
    const std::string white = "art/white", disc = "art/disc";
};

// Over the last frame's pixels in the back buffer (the still layer blitted in), or in a frame
// texture (the layer drawn into it as a picture), as drivers that keep no pixels have it.
class GlKeepingTest : public GlSceneRendererTest,
                      public ::testing::WithParamInterface<desktop::SceneRenderer::Keeping> {};

TEST_P(GlKeepingTest, FramesDrawnOverTheLastOnesMatchFramesDrawnWhole) {
    GlWindow kept(0), whole(W + 10);
    ASSERT_TRUE(kept.sdl && whole.sdl) << SDL_GetError();
    if (!kept.isGl() || !whole.isGl())
        GTEST_SKIP() << "no GL renderer";
    desktop::PictureCache keptPictures(dir / "cache", 1), wholePictures(dir / "cache", 1);
    desktop::SceneRenderer incremental(kept.sdl, *images, TONVALE_DEFAULT_FONT, &keptPictures);
    desktop::SceneRenderer full(whole.sdl, *images, TONVALE_DEFAULT_FONT, &wholePictures);
    incremental.setWaitForPictures(true);
    full.setWaitForPictures(true);
    full.setKeeping(desktop::SceneRenderer::Keeping::Nothing);
    const bool blits = GetParam() == desktop::SceneRenderer::Keeping::Output;
    if (blits && incremental.keeping() != desktop::SceneRenderer::Keeping::Output)
        GTEST_SKIP() << "this GL driver does not keep the back buffer's pixels";
    incremental.setKeeping(GetParam());

    // A backdrop and a row of discs that hold still; a half-transparent square sliding over
    // them and fading, and a disc after the first one growing: what a glissando does.
    const DrawItem backdrop = quad(nullptr, {0, 0}, {200, 100}, Color(0.1f, 0.2f, 0.3f, 1));
    for (int frame = 0; frame < 12; ++frame) {
        scene::DrawList list{backdrop};
        for (int i = 0; i < 6; ++i)
            list.push_back(quad(&disc, {-75.0f + 30.0f * float(i), 10}, {24, 24}));
        list.push_back(quad(&white, {-80.0f + 9.0f * float(frame), -5}, {30, 20},
                            Color(1, 1, 0.5f, 1.0f - 0.07f * float(frame))));
        list.insert(list.begin() + 2, quad(&disc, {-45, 10}, {24.0f + float(frame % 4), 24}));
        ASSERT_TRUE(incremental.render(list, camera, Color(0, 0, 0, 1))) << incremental.error();
        ASSERT_TRUE(full.render(list, camera, Color(0, 0, 0, 1))) << full.error();
        EXPECT_EQ(differing(kept.pixels(), whole.pixels()), 0) << "frame " << frame;
        SDL_RenderPresent(kept.sdl);
        SDL_RenderPresent(whole.sdl);
        if (frame > desktop::SceneRenderer::STILL_FRAMES + 1) {
            EXPECT_GT(incremental.stats().still, 0) << "frame " << frame;
            EXPECT_LT(incremental.stats().damaged, W * H / 2) << "frame " << frame;
            EXPECT_EQ(incremental.stats().blitted, blits ? incremental.stats().damaged : 0)
                << "frame " << frame;
        }
    }
}

// A mostly transparent picture, turned and upright, drawn by its visible bands on the GL
// renderer: the pixels of the whole picture drawn in a second window.
TEST_F(GlSceneRendererTest, AMostlyTransparentPictureDrawnByItsBandsLooksTheSame) {
    svg("mallet", 60, 70,
        "<circle cx='30' cy='11' r='10' fill='#c33'/>"
        "<rect x='28' y='21' width='4' height='47' fill='#dc9'/>");
    const std::string mallet = "art/mallet";
    GlWindow banded(0), whole(W + 10);
    ASSERT_TRUE(banded.sdl && whole.sdl) << SDL_GetError();
    if (!banded.isGl() || !whole.isGl())
        GTEST_SKIP() << "no GL renderer";
    desktop::PictureCache bandedPictures(dir / "cache", 1), wholePictures(dir / "cache", 1);
    desktop::SceneRenderer withBands(banded.sdl, *images, TONVALE_DEFAULT_FONT, &bandedPictures);
    desktop::SceneRenderer without(whole.sdl, *images, TONVALE_DEFAULT_FONT, &wholePictures);
    for (desktop::SceneRenderer* r : {&withBands, &without}) {
        r->setWaitForPictures(true);
        r->setKeeping(desktop::SceneRenderer::Keeping::Nothing);
    }
    without.setVisibleBands(false);
    for (const float degrees : {0.0f, 28.0f, -4.0f, 12.5f}) {
        DrawItem turned = quad(&mallet, {-40, 0}, {60, 70});
        turned.transform = Affine2::trs({-40, 0}, degrees, {1, 1});
        DrawItem faded = turned;
        faded.transform = Affine2::trs({35, -3}, -degrees, {0.9f, 0.9f});
        faded.color = Color(1, 1, 0.8f, 0.6f);
        const scene::DrawList list{quad(nullptr, {0, 0}, {200, 100}, Color(0.1f, 0.2f, 0.3f, 1)),
                                   turned, quad(&mallet, {70, 0}, {60, 70}), faded};
        ASSERT_TRUE(withBands.render(list, camera)) << withBands.error();
        ASSERT_TRUE(without.render(list, camera)) << without.error();
        EXPECT_GT(withBands.stats().bands, 0) << degrees;
        EXPECT_EQ(without.stats().bands, 0) << degrees;
        EXPECT_EQ(differing(banded.pixels(), whole.pixels()), 0) << degrees;
    }
}

// Telling whether the driver keeps pixels presents three frames without waiting for the
// display, and leaves the renderer waiting for it as it was asked to (or not).
TEST_F(GlSceneRendererTest, FindingOutWhatTheDriverKeepsLeavesVerticalSyncAsItWas) {
    for (const bool vsync : {true, false}) {
        GlWindow window(0, SDL_RENDERER_ACCELERATED | (vsync ? SDL_RENDERER_PRESENTVSYNC : 0));
        ASSERT_TRUE(window.sdl) << SDL_GetError();
        if (!window.isGl())
            GTEST_SKIP() << "no GL renderer";
        desktop::PictureCache pictures(dir / "cache", 1);
        desktop::SceneRenderer renderer(window.sdl, *images, TONVALE_DEFAULT_FONT, &pictures);
        SDL_RendererInfo info{};
        ASSERT_EQ(SDL_GetRendererInfo(window.sdl, &info), 0);
        EXPECT_EQ((info.flags & SDL_RENDERER_PRESENTVSYNC) != 0, vsync);
    }
}

INSTANTIATE_TEST_SUITE_P(Keeping, GlKeepingTest,
                         ::testing::Values(desktop::SceneRenderer::Keeping::Output,
                                           desktop::SceneRenderer::Keeping::Texture));

} // namespace
