// Downloaded pictures on screen: the renderer draws what the store holds under an image key,
// keeps the pictures it draws in the store, and lets go of those the store dropped or replaced.
#include "platform/desktop/ImageResolver.h"
#include "platform/desktop/PictureCheck.h"
#include "platform/desktop/SceneRenderer.h"
#include "platform/net/PictureStore.h"

#include "TempFolder.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace tonvale::net::test {
namespace {

using scene::Affine2;
using scene::Color;
using scene::DrawItem;

// A 40 x 20 pixel screen, one world unit per pixel, the origin at pixel (20, 10).
struct RuntimePictureRenderTest : ::testing::Test {
    void SetUp() override {
        surface = SDL_CreateRGBSurfaceWithFormat(0, 40, 20, 32, SDL_PIXELFORMAT_ARGB8888);
        sdl = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(sdl, nullptr) << SDL_GetError();
        images.setRuntimePictures(&store);
        renderer = std::make_unique<desktop::SceneRenderer>(sdl, images, TONVALE_DEFAULT_FONT,
                                                            &cache);
        camera.setOrthographicSize(10.0f);
        camera.setAspect(2.0f);
    }
    void TearDown() override {
        renderer.reset();
        SDL_DestroyRenderer(sdl);
        SDL_FreeSurface(surface);
    }

    static std::shared_ptr<const PictureStore::Picture> solid(std::uint32_t argb, int side = 2) {
        auto p = std::make_shared<PictureStore::Picture>();
        p->width = p->height = side;
        p->opaque = true;
        p->argb.assign(std::size_t(side * side), argb);
        return p;
    }
    // A 10 x 10 unit picture centred at x.
    DrawItem quad(const std::string& key, float x) {
        DrawItem item;
        item.kind = DrawItem::Kind::Quad;
        item.transform = Affine2::trs({x, 0}, 0, {1, 1});
        item.rect = {-5, -5, 10, 10};
        item.color = Color::white();
        item.imageKey = &key;
        return item;
    }
    bool draw(const scene::DrawList& list) {
        const bool ok = renderer->render(list, camera, Color(0, 0, 0, 1));
        SDL_RenderFlush(sdl);
        return ok;
    }
    std::uint32_t at(int x, int y) const {
        auto* row = static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch;
        return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFF;
    }

    TempFolder assets;
    PictureStore store{3 * 16}; // three 2 x 2 pictures
    desktop::ImageResolver images{assets.path()};
    desktop::PictureCache cache{"", 1};
    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<desktop::SceneRenderer> renderer;
    scene::Camera camera;
    const std::string red = PictureStore::keyFor("http://pictures/red.png");
    const std::string blue = PictureStore::keyFor("http://pictures/blue.png");
    const std::string absent = PictureStore::keyFor("http://pictures/absent.png");
};

TEST_F(RuntimePictureRenderTest, AStoredPictureIsDrawnAndAnAbsentOneIsNoError) {
    store.put(red, solid(0xFFFF0000));
    ASSERT_TRUE(draw({quad(red, -10), quad(absent, 10)})) << renderer->error();
    EXPECT_EQ(at(10, 10), 0xFF0000u);
    EXPECT_EQ(at(30, 10), 0x000000u) << "nothing where the absent picture would be";

    // It arrives later: the renderer notices without a change in the scene.
    store.put(absent, solid(0xFF00FF00));
    EXPECT_TRUE(renderer->needsRedraw());
    ASSERT_TRUE(draw({quad(red, -10), quad(absent, 10)}));
    EXPECT_EQ(at(30, 10), 0x00FF00u);
}

TEST_F(RuntimePictureRenderTest, PicturesOnScreenOutlastTheOthersInTheStore) {
    store.put(red, solid(0xFFFF0000));
    store.put(blue, solid(0xFF0000FF));
    store.put(absent, solid(0xFF00FF00));
    // Red was put first but is drawn every frame; blue is not on screen.
    ASSERT_TRUE(draw({quad(red, -10)}));
    store.put(PictureStore::keyFor("http://pictures/new.png"), solid(0xFFFFFFFF));
    EXPECT_TRUE(store.contains(red));
    EXPECT_FALSE(store.contains(blue));
}

TEST_F(RuntimePictureRenderTest, ADroppedOrReplacedPictureIsLetGo) {
    store.put(red, solid(0xFFFF0000));
    ASSERT_TRUE(draw({quad(red, -10)}));
    const int texturesWithIt = renderer->stats().textures;

    // Replaced under the same key (the same URL downloaded again): the new pixels show.
    store.put(red, solid(0xFF0000FF));
    ASSERT_TRUE(draw({quad(red, -10)}));
    EXPECT_EQ(at(10, 10), 0x0000FFu);

    // Dropped by a picture too large to share the store with it: its texture goes too.
    store.put(blue, solid(0xFF00FF00, 3)); // 36 bytes: only it fits
    ASSERT_FALSE(store.contains(red));
    ASSERT_TRUE(draw({quad(red, -10)})) << renderer->error();
    EXPECT_EQ(at(10, 10), 0x000000u);
    EXPECT_EQ(renderer->stats().textures, texturesWithIt - 1);
}

TEST_F(RuntimePictureRenderTest, TheHeadlessPictureCheckAcceptsDownloadedPictures) {
    desktop::PictureCheck check(images);
    store.put(red, solid(0xFFFF0000));
    std::string error;
    EXPECT_TRUE(check.check({quad(red, 0), quad(absent, 0)}, error)) << error;
    const std::string file = "art/none";
    EXPECT_FALSE(check.check({quad(file, 0)}, error)) << "files are still checked";
}

} // namespace
} // namespace tonvale::net::test
