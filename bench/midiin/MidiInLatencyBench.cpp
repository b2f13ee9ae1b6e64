// bench_midiin: how long a MIDI controller's note-on takes from the port's callback to the bar's
// voice command reaching the audio engine, on the real scene content in a frame loop paced at
// 60 frames a second, as the app runs it.
//
//   build/bench/midiin/bench_midiin
//
// A producer thread stands in for a port's RtMidi thread: at random moments (3..30 ms after the
// last note was taken, so notes land anywhere in a frame) it calls RtMidiInput::receive, the
// entry point every port's callback calls. The main thread runs the app's frames; right after
// each frame's scene update (where the keyboard takes the queue and the bar's play() queues its
// voice command for the engine) it looks whether the bar struck, and the time since receive()
// is that note's latency. Time per iteration: the mean latency of one note, in wall time.
// Counters per repetition (ms): median_ms, p10_ms, p90_ms, max_ms, and within_frame (share of
// notes taken within one frame, 16.67 ms). Goal: max_ms within one frame.
// The engine applies the command at the start of its next block, which adds up to one device
// block (5.8 ms at 256 frames) on the audio thread; that part is the device's, not measured.
#include "content/TonvaleScene.h"
#include "keyboard/Marimba.h"
#include "keyboard/MarimbaBar.h"
#include "platform/MemorySettings.h"
#include "platform/Platform.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/ManualDevice.h"
#include "platform/audio/SampleLoader.h"
#include "platform/desktop/RtMidiInput.h"
#include "platform/scene/ManualClock.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Signal.h"
#include "shell/Main.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto FRAME = std::chrono::microseconds(16667);
constexpr int NOTE = 60;
constexpr int NOTES_PER_REPETITION = 150;

std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// The app as the desktop runs it: mixing at 44100 Hz in blocks of 256, the instrument's scene,
// MIDI through RtMidiInput (no port opened: the producer thread is the port).
struct App {
    tonvale::MemorySettings settings;
    std::unique_ptr<tonvale::audio::AudioEngine> engine;
    tonvale::audio::ManualDevice* device = nullptr;
    tonvale::desktop::RtMidiInput midi{/*watchPorts=*/false};
    tonvale::scene::ManualClock clock;
    std::unique_ptr<tonvale::scene::Scene> scene;
    tonvale::scene::Signal<tonvale::scene::Vec2> resized;
    Main* main = nullptr;

    App() {
        tonvale::resetPlatform();
        Marimba::resetToLaunchValues();
        MarimbaBar::resetToLaunchValues();
        Main::resetToLaunchValues();
        auto dev = std::make_unique<tonvale::audio::ManualDevice>(44100, 256);
        device = dev.get();
        engine = std::make_unique<tonvale::audio::AudioEngine>(
            std::move(dev), tonvale::audio::AudioConfiguration{44100, 256, 2});
        tonvale::platform().audio = engine.get();
        tonvale::platform().settings = &settings;
        tonvale::platform().midiInput = &midi;
        tonvale::platform().debugLog = [](std::string_view) {};
        scene = std::make_unique<tonvale::scene::Scene>(clock);
        buildTonvaleScene(*scene, TonvaleSceneServices{tonvale::platform(), resized});
        main = &scene->find("Main Camera").requireComponent<Main>();
        // Unpaced, these frames let the loader's worker catch up as 60 a second would.
        for (int i = 0; i < 60 && (main->isLoadingSounds() || i < 4); ++i) {
            tonvale::audio::SampleLoader::shared().finishQueued();
            updateScene();
            finishFrame();
        }
        // The welcome card of a first launch covers the keyboard, and a controller plays
        // nothing under it, as a finger does not.
        main->panelTrain->setActive(false);
    }
    ~App() {
        scene.reset();
        tonvale::resetPlatform();
    }
    // The first half of the app's frame step: the scene's update, where MIDI is taken.
    void updateScene() {
        clock.step();
        scene->update();
    }
    // The rest: the engine's main-thread step and the output the frame covers.
    void finishFrame() {
        engine->update();
        device->pumpSeconds(1.0 / 60.0);
    }
};

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const double at = p * double(v.size() - 1);
    const auto lo = std::size_t(at);
    const auto hi = std::min(lo + 1, v.size() - 1);
    return v[lo] + (v[hi] - v[lo]) * (at - double(lo));
}

void BM_MidiInToEngine(benchmark::State& state) {
    App app;
    MarimbaBar& bar = *Main::MarimbaBars[NOTE - 48];

    std::atomic<std::int64_t> sentNs{0}; // 0: no note waiting
    std::atomic<bool> stop{false};
    std::thread port([&] {
        std::mt19937 random(12345);
        std::uniform_int_distribution<int> pause(3000, 30000); // microseconds
        const unsigned char noteOn[3] = {0x90, NOTE, 100};
        while (!stop.load()) {
            std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
            if (stop.load())
                break;
            sentNs.store(nowNs());
            app.midi.receive(noteOn, 3);
            while (sentNs.load() != 0 && !stop.load())
                std::this_thread::yield();
        }
    });

    std::vector<double> latencies;
    auto next = Clock::now();
    int lastIndex = bar.soundIndex;
    for (auto _ : state) {
        double latency = -1.0;
        while (latency < 0.0) {
            next += FRAME;
            std::this_thread::sleep_until(next);
            app.updateScene();
            const std::int64_t sent = sentNs.load();
            if (bar.soundIndex != lastIndex) { // struck this frame: its voice command is queued
                lastIndex = bar.soundIndex;
                latency = double(nowNs() - sent) * 1e-9;
                sentNs.store(0);
            }
            app.finishFrame();
        }
        state.SetIterationTime(latency);
        latencies.push_back(latency * 1e3);
    }
    stop.store(true);
    port.join();

    const double frameMs = 1000.0 / 60.0;
    state.counters["median_ms"] = percentile(latencies, 0.5);
    state.counters["p10_ms"] = percentile(latencies, 0.1);
    state.counters["p90_ms"] = percentile(latencies, 0.9);
    state.counters["max_ms"] = *std::max_element(latencies.begin(), latencies.end());
    state.counters["within_frame"] =
        double(std::count_if(latencies.begin(), latencies.end(),
                             [&](double ms) { return ms <= frameMs; })) /
        double(latencies.size());
}
BENCHMARK(BM_MidiInToEngine)
    ->Iterations(NOTES_PER_REPETITION)
    ->Repetitions(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
