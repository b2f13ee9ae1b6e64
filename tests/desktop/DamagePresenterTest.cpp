// Presenting only the changed rectangles, on SDL's GL and software renderers in a real X window
// (Xvfb in CI): after each present the window, read back from the X server, shows exactly the
// frame that was drawn.
#include "platform/desktop/DamagePresenter.h"
#include "platform/desktop/ImageResolver.h"
#include "platform/desktop/PictureCache.h"
#include "platform/desktop/SceneRenderer.h"

#include "platform/scene/Camera.h"

#include "TempFolder.h"

// GoogleTest before Xlib, whose macros (None, Bool) would rename its types.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace tonvale;
using scene::Affine2;
using scene::Color;
using scene::DrawItem;
using scene::Vec2;

namespace {

constexpr int W = 240, H = 120;

class DamagePresenterTest : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            GTEST_SKIP() << "no display (run under Xvfb)";
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, GetParam());
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        // The software renderer's frames straight to the window, as the app has them.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        // In the screen's lower right corner, clear of the other windowed tests' centred
        // windows: the X server returns what is on screen there.
        SDL_Rect screen{0, 0, 1920, 1080};
        SDL_GetDisplayBounds(0, &screen);
        window = SDL_CreateWindow("present", screen.w - W, screen.h - H, W, H, 0);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        sdl = SDL_CreateRenderer(window, -1, 0);
        ASSERT_NE(sdl, nullptr) << SDL_GetError();
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(sdl, &info);
        if (std::string(info.name) != GetParam())
            GTEST_SKIP() << "no " << GetParam() << " renderer";
        std::filesystem::create_directories(dir / "art");
        std::ofstream(dir / "art/disc.svg")
            << "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'>"
               "<circle cx='8' cy='8' r='7' fill='#fc8'/></svg>";
        images = std::make_unique<desktop::ImageResolver>(dir.path());
        camera.setOrthographicSize(60.0f);
        camera.setAspect(2.0f);
    }
    void TearDown() override {
        if (sdl)
            SDL_DestroyRenderer(sdl);
        if (window)
            SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // The window's pixels as the X server has them, 0xRRGGBB.
    std::vector<std::uint32_t> onScreen() const {
        SDL_SysWMinfo wm;
        SDL_VERSION(&wm.version);
        std::vector<std::uint32_t> out;
        if (!SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_X11)
            return out;
        XSync(wm.info.x11.display, False);
        XImage* image =
            XGetImage(wm.info.x11.display, wm.info.x11.window, 0, 0, W, H, AllPlanes, ZPixmap);
        if (!image)
            return out;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                out.push_back(std::uint32_t(XGetPixel(image, x, y)) & 0xffffff);
        XDestroyImage(image);
        return out;
    }
    // The frame drawn, 0xRRGGBB.
    std::vector<std::uint32_t> drawn() const {
        std::vector<std::uint32_t> out(std::size_t(W) * H);
        SDL_RenderReadPixels(sdl, nullptr, SDL_PIXELFORMAT_ARGB8888, out.data(), W * 4);
        for (std::uint32_t& p : out)
            p &= 0xffffff;
        return out;
    }
    DrawItem quad(const std::string* key, Vec2 centre, Vec2 size, Color color) {
        DrawItem item;
        item.kind = DrawItem::Kind::Quad;
        item.transform = Affine2::translation(centre);
        item.rect = {-size.x / 2, -size.y / 2, size.x, size.y};
        item.color = color;
        item.imageKey = key;
        return item;
    }

    TempFolder dir;
    SDL_Window* window = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<desktop::ImageResolver> images;
    scene::Camera camera;
    const std::string disc = "art/disc";
};

TEST_P(DamagePresenterTest, TheWindowShowsEachFrameWhenOnlyTheChangedRectanglesArePresented) {
    desktop::PictureCache pictures(dir / "cache", 1);
    desktop::SceneRenderer renderer(sdl, *images, TONVALE_DEFAULT_FONT, &pictures);
    renderer.setWaitForPictures(true);
    desktop::DamagePresenter presenter(window, sdl);
    if (renderer.keeping() != desktop::SceneRenderer::Keeping::Output ||
        presenter.way() == desktop::DamagePresenter::Way::Whole)
        GTEST_SKIP() << "this driver presents whole frames";

    // Two discs moving apart over a still row, one fading: every frame changes a few small
    // rectangles, in the upper and the lower half (a present turned upside down shows).
    std::vector<std::uint32_t> previous;
    int partial = 0;
    for (int frame = 0; frame < 10; ++frame) {
        scene::DrawList list{quad(nullptr, {0, 0}, {240, 120}, Color(0.1f, 0.2f, 0.3f, 1))};
        for (int i = 0; i < 7; ++i)
            list.push_back(quad(&disc, {-90.0f + 30.0f * float(i), 0}, {20, 20}, Color::white()));
        list.push_back(quad(&disc, {-100.0f + 8.0f * float(frame), 35}, {16, 16},
                            Color(1, 1, 1, 1.0f - 0.08f * float(frame))));
        list.push_back(quad(&disc, {100.0f - 8.0f * float(frame), -35}, {16, 16}, Color::white()));
        ASSERT_TRUE(renderer.render(list, camera, Color(0, 0, 0, 1))) << renderer.error();
        std::vector<SDL_Rect> rects;
        bool whole = true;
        renderer.takeChanged(rects, whole);
        if (whole) {
            SDL_RenderPresent(sdl);
        } else {
            long area = 0;
            for (const SDL_Rect& r : rects)
                area += long(r.w) * r.h;
            EXPECT_LT(area, W * H / 2) << "frame " << frame;
            ASSERT_TRUE(presenter.present(rects)) << "frame " << frame;
            ++partial;
        }
        const std::vector<std::uint32_t> shown = onScreen(), want = drawn();
        ASSERT_EQ(shown.size(), want.size());
        int differing = 0;
        for (std::size_t i = 0; i < want.size(); ++i)
            differing += shown[i] != want[i];
        EXPECT_EQ(differing, 0) << "frame " << frame;
        EXPECT_NE(want, previous) << "frame " << frame << " changed nothing";
        previous = want;
    }
    EXPECT_GE(partial, 8);
}

INSTANTIATE_TEST_SUITE_P(Renderers, DamagePresenterTest, ::testing::Values("opengl", "software"));

} // namespace
