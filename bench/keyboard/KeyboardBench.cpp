// bench_keyboard: what a strike allocates, how long each sample-loading frame takes and how
// long it takes from an empty process to the first playable bar, on the real scene content.
//
//   build/bench/keyboard/bench_keyboard
//
// BM_LoadingFrame/rate:48000 and /rate:44100: the device rate (the first converts every sample).
// Counters: allocs_per_strike (mallet off: must be 0), allocs_per_strike_with_mallet (the
// mallet routine's frame only), allocs_per_touch (a finger's press and release on a bar),
// allocs_per_idle_frame (must be 0),
// max_loading_frame_ms (aim: <= 4 at both rates; preempted_frames counts the frames during which
// the scheduler took the thread off its core, max_unpreempted_frame_ms is the largest of the
// others; loading_frames beyond 44 an instrument are frames in which a bar waited for the
// worker), launch_to_first_bar_ms (aim: < 1.5 s).
#include "content/TonvaleScene.h"
#include "keyboard/Marimba.h"
#include "keyboard/MarimbaBar.h"
#include "keyboard/VoiceComponent.h"
#include "platform/MemorySettings.h"
#include "platform/Platform.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/ManualDevice.h"
#include "platform/audio/SampleLoader.h"
#include "platform/scene/Camera.h"
#include "platform/scene/ManualClock.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Signal.h"
#include "shell/Main.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <thread>
#include <vector>

// The replaced global new and delete pair malloc with free; GCC cannot see that they match.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using Clock = std::chrono::steady_clock;

// The app as the desktop runs it, on a pumped audio device at `rate` Hz: at 48000 (most
// devices) every sample is converted from the banks' 44100 Hz when a voice is given it.
struct App {
    tonvale::MemorySettings settings;
    std::unique_ptr<tonvale::audio::AudioEngine> engine;
    tonvale::audio::ManualDevice* device = nullptr;
    tonvale::scene::ManualClock clock;
    std::unique_ptr<tonvale::scene::Scene> scene;
    tonvale::scene::Signal<tonvale::scene::Vec2> resized;
    Main* main = nullptr;

    explicit App(int rate = 48000) {
        tonvale::resetPlatform();
        Marimba::resetToLaunchValues();
        MarimbaBar::resetToLaunchValues();
        Main::resetToLaunchValues();
        auto dev = std::make_unique<tonvale::audio::ManualDevice>(rate, 256);
        device = dev.get();
        engine = std::make_unique<tonvale::audio::AudioEngine>(std::move(dev));
        tonvale::platform().audio = engine.get();
        tonvale::platform().settings = &settings;
        tonvale::platform().debugLog = [](std::string_view) {};
        scene = std::make_unique<tonvale::scene::Scene>(clock);
        buildTonvaleScene(*scene, TonvaleSceneServices{tonvale::platform(), resized});
        main = &scene->find("Main Camera").requireComponent<Main>();
    }
    ~App() {
        scene.reset();
        tonvale::resetPlatform();
    }
    void frame() {
        clock.step();
        scene->update();
        engine->update();
        device->pumpSeconds(1.0 / 60.0);
    }
    // Unpaced, these frames let the loader's worker catch up as 60 a second would.
    void finishLoading() {
        for (int i = 0; i < 60 && (main->isLoadingSounds() || i < 4); ++i) {
            tonvale::audio::SampleLoader::shared().finishQueued();
            frame();
        }
    }
};

void BM_StrikeAllocations(benchmark::State& state) {
    App app;
    app.finishLoading();
    MarimbaBar& bar = *Main::MarimbaBars[60 - 48];
    long withoutMallet = 0, withMallet = 0, strikes = 0;
    for (auto _ : state) {
        MarimbaBar::isEnableMallet = false;
        long before = allocations.load();
        bar.playYarn();
        withoutMallet += allocations.load() - before;
        MarimbaBar::isEnableMallet = true;
        before = allocations.load();
        bar.playYarn();
        withMallet += allocations.load() - before;
        ++strikes;
        app.engine->update();
        app.device->pump(256);
    }
    state.counters["allocs_per_strike"] = double(withoutMallet) / double(strikes);
    state.counters["allocs_per_strike_with_mallet"] = double(withMallet) / double(strikes);
}
BENCHMARK(BM_StrikeAllocations)->Iterations(2000);

// The same strike reached the way a finger reaches it: press, the scene's routing to the bar's
// entry, release (mallet off). What this counts beyond the strike itself is the scene's input.
void BM_TouchAllocations(benchmark::State& state) {
    App app;
    app.finishLoading();
    MarimbaBar::isEnableMallet = false;
    tonvale::scene::SceneObject& bar = Main::MarimbaBars[60 - 48]->gameObject();
    const tonvale::scene::Vec2 p = bar.transformPoint(bar.rect().center());
    long total = 0, touches = 0;
    for (auto _ : state) {
        const long before = allocations.load();
        app.scene->pointerDown(0, p);
        app.scene->processInput();
        app.scene->pointerUp(0, p);
        app.scene->processInput();
        total += allocations.load() - before;
        ++touches;
    }
    state.counters["allocs_per_touch"] = double(total) / double(touches);
}
BENCHMARK(BM_TouchAllocations)->Iterations(2000);

// A frame with nothing to do (loaded, no finger down, nothing sounding) allocates nothing.
void BM_IdleFrameAllocations(benchmark::State& state) {
    App app;
    app.finishLoading();
    for (int i = 0; i < 30; ++i)
        app.frame(); // the late start and the first animations are over
    long total = 0, frames = 0;
    for (auto _ : state) {
        const long before = allocations.load();
        app.clock.step();
        app.scene->update();
        app.engine->update();
        total += allocations.load() - before;
        ++frames;
    }
    state.counters["allocs_per_idle_frame"] = double(total) / double(frames);
}
BENCHMARK(BM_IdleFrameAllocations)->Iterations(600);

// Each loading frame gives one bar its samples (strike, roll, piano), decoded and converted to
// the device rate on the loader's worker; the largest frame over every instrument is what a
// user may see stutter. The frames are paced at 60 a second as the app's display loop paces
// them, so the worker runs beside the frames as it does in the app; a frame's time is its work
// alone, in wall time, not the wait for the next frame.
// Times the main thread was taken off its core by the scheduler (other processes on a shared
// machine): a frame with one measures the machine as much as the frame.
long preemptions() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nivcsw;
}

void BM_LoadingFrame(benchmark::State& state) {
    constexpr auto FRAME = std::chrono::microseconds(16667);
    std::vector<double> times;
    double worstUnpreempted = 0.0;
    int preempted = 0;
    const auto record = [&](Clock::time_point t0, long switches) {
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        times.push_back(ms);
        if (preemptions() != switches)
            ++preempted;
        else
            worstUnpreempted = std::max(worstUnpreempted, ms);
    };
    for (auto _ : state) {
        App app(int(state.range(0)));
        app.finishLoading();
        for (int type : {1, 2, 3, 4, 0}) {
            // The press is handled in a frame's input step (timed as that frame's work: it
            // queues the whole instrument's samples); the routine goes on a frame later.
            auto t0 = Clock::now();
            long switches = preemptions();
            app.main->_on_ButtonMarimbaType_pressed(type);
            record(t0, switches);
            auto next = t0 + FRAME;
            while (app.main->isLoadingSounds()) {
                std::this_thread::sleep_until(next);
                next += FRAME;
                t0 = Clock::now();
                switches = preemptions();
                app.frame();
                record(t0, switches);
            }
        }
    }
    std::sort(times.begin(), times.end());
    const auto quantile = [&times](double q) {
        return times.empty() ? 0.0 : times[std::size_t(q * double(times.size() - 1))];
    };
    state.counters["max_loading_frame_ms"] = times.empty() ? 0.0 : times.back();
    state.counters["p99_loading_frame_ms"] = quantile(0.99);
    state.counters["median_loading_frame_ms"] = quantile(0.5);
    state.counters["loading_frames"] = double(times.size());
    state.counters["preempted_frames"] = preempted;
    state.counters["max_unpreempted_frame_ms"] = worstUnpreempted;
}
BENCHMARK(BM_LoadingFrame)
    ->ArgName("rate")
    ->Arg(48000)
    ->Arg(44100)
    // The frames that waited for the worker's allocator came about once in 6,000 (ten runs of
    // three): nine rounds of the five instruments give a run ~2,000 frames a rate.
    ->Iterations(9)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// From nothing (no engine, no scene) to the first bar that sounds when struck.
void BM_LaunchToFirstPlayableBar(benchmark::State& state) {
    double worst = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        App app;
        app.frame(); // start-up
        while (!Main::MarimbaBars[0]->Sounds[0]->sample())
            app.frame();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        worst = std::max(worst, ms);
    }
    state.counters["launch_to_first_bar_ms"] = worst;
}
BENCHMARK(BM_LaunchToFirstPlayableBar)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
