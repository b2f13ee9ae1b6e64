// Cost of turning a whole frame's draw list into pixels with SDL's software renderer (the
// renderer of headless screenshots and of displays without GPU drivers; a GPU renderer is
// faster). Every frame is drawn whole (the app draws only what changed, which
// bench/desktop/app_frames.py measures in the real app), and pictures are rasterised before
// the timing starts.
//
//   DemoScene      the demonstration scene: 12 pictures and 4 labels at 1280 x 720
//   Pictures/N     N tinted SVG pictures from the bar art, most of them turned (textures cached)
//   UprightPictures/N  the same, none turned (drawn as rectangle copies)
//   Labels/N       N short labels (text textures cached)
#include "DemoScene.h"

#include "platform/desktop/ImageResolver.h"
#include "platform/desktop/SceneRenderer.h"
#include "platform/scene/Camera.h"
#include "platform/scene/ManualClock.h"
#include "platform/scene/Scene.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

using namespace tonvale;

namespace {

std::string assetsFolder() {
    const char* env = std::getenv("TONVALE_ASSETS_DIR");
    return env && *env ? env : TONVALE_BUILD_ASSETS_DIR;
}

struct Target {
    Target() {
        surface = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_ARGB8888);
        sdl = SDL_CreateSoftwareRenderer(surface);
        images = std::make_unique<desktop::ImageResolver>(assetsFolder());
        renderer =
            std::make_unique<desktop::SceneRenderer>(sdl, *images, TONVALE_DEFAULT_FONT, &pictures);
        renderer->setKeeping(desktop::SceneRenderer::Keeping::Nothing);
        renderer->setWaitForPictures(true);
        camera.setOrthographicSize(360.0f);
        camera.setAspect(16.0f / 9.0f);
    }
    ~Target() {
        renderer.reset();
        SDL_DestroyRenderer(sdl);
        SDL_FreeSurface(surface);
    }
    void frame(benchmark::State& state, const scene::DrawList& list) {
        if (!renderer->render(list, camera))
            state.SkipWithError(renderer->error().c_str());
        SDL_RenderFlush(sdl);
    }
    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<desktop::ImageResolver> images;
    desktop::PictureCache pictures{"", 1}; // nothing on disk
    std::unique_ptr<desktop::SceneRenderer> renderer;
    scene::Camera camera;
};

void DemoScene(benchmark::State& state) {
    Target target;
    scene::ManualClock clock;
    scene::Scene scene(clock);
    app::DemoScene::build(scene);
    scene::DrawList list;
    for (auto _ : state) {
        scene.buildDrawList(list);
        target.frame(state, list);
    }
    state.counters["items"] = double(list.size());
}

void pictures(benchmark::State& state, bool turned) {
    Target target;
    static const std::string keys[] = {"art/bar_wood", "art/bar_metal", "art/bar_tube"};
    scene::DrawList list;
    const int n = int(state.range(0));
    for (int i = 0; i < n; ++i) {
        scene::DrawItem item;
        item.transform =
            scene::Affine2::trs({float(i % 40) * 30 - 600, float(i / 40 % 20) * 30 - 300},
                                turned ? float(i % 7) * 5 : 0.0f, {1, 1});
        item.rect = {-12, -60, 24, 120};
        item.color = scene::Color(0.8f, 0.5f, 0.3f, 1);
        item.imageKey = &keys[i % 3];
        list.push_back(item);
    }
    for (auto _ : state)
        target.frame(state, list);
    state.counters["items"] = double(n);
}

void Pictures(benchmark::State& state) {
    pictures(state, true);
}
void UprightPictures(benchmark::State& state) {
    pictures(state, false);
}

void Labels(benchmark::State& state) {
    Target target;
    std::vector<std::string> texts;
    const int n = int(state.range(0));
    for (int i = 0; i < n; ++i) {
        std::string name(1, 'C');
        name += std::to_string(3 + i % 4);
        if (i % 2)
            name += '#';
        texts.push_back(std::move(name));
    }
    scene::DrawList list;
    for (int i = 0; i < n; ++i) {
        scene::DrawItem item;
        item.kind = scene::DrawItem::Kind::Text;
        item.transform =
            scene::Affine2::translation({float(i % 40) * 30 - 600, float(i / 40 % 20) * 30 - 300});
        item.rect = {-15, -15, 30, 30};
        item.text = &texts[std::size_t(i)];
        item.fontSize = 16;
        item.alignment = 4;
        list.push_back(item);
    }
    for (auto _ : state)
        target.frame(state, list);
    state.counters["items"] = double(n);
}

} // namespace

BENCHMARK(DemoScene)->Unit(benchmark::kMicrosecond);
BENCHMARK(Pictures)->Arg(100)->Arg(500)->Arg(1500)->Unit(benchmark::kMicrosecond);
BENCHMARK(UprightPictures)->Arg(100)->Arg(1500)->Unit(benchmark::kMicrosecond);
BENCHMARK(Labels)->Arg(42)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
