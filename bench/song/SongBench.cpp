// bench_song: what the song engine costs the main thread, on the real scene content.
//
//   build/bench/song/bench_song
//
// BM_SongFrame: one frame (the scene's update and the audio engine's, not the mixing) of a
// song in the automatic mode whose chords come every 12 ms, so about 200 chords are on screen
// at once (two seconds of approach and 0.4 s until each is played). Counters: us_per_frame
// (wall time, median of the frames, with the 90th percentile beside it), chords_on_screen.
//
// BM_PrepareWorldSong: reading and preparing the largest MIDI file of the openmsx set (as a
// download is prepared, from a stream), then building its chords as Play does. Counter:
// ms_per_prepare and ms_per_chords (wall time, per iteration).
#include "SmfBuilder.h"

#include "content/TonvaleScene.h"
#include "keyboard/Marimba.h"
#include "keyboard/MarimbaBar.h"
#include "platform/MemorySettings.h"
#include "platform/Platform.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/ManualDevice.h"
#include "platform/audio/SampleLoader.h"
#include "platform/scene/ManualClock.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Signal.h"
#include "shell/Main.h"
#include "song/SongNoteBuilder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace smf = tonvale::midi::test;

// The app as the desktop runs it, on a pumped audio device.
struct App {
    tonvale::MemorySettings settings;
    std::unique_ptr<tonvale::audio::AudioEngine> engine;
    tonvale::audio::ManualDevice* device = nullptr;
    tonvale::scene::ManualClock clock;
    std::unique_ptr<tonvale::scene::Scene> scene;
    tonvale::scene::Signal<tonvale::scene::Vec2> resized;
    Main* main = nullptr;
    SongNoteBuilder* builder = nullptr;

    App() {
        tonvale::resetPlatform();
        Marimba::resetToLaunchValues();
        MarimbaBar::resetToLaunchValues();
        Main::resetToLaunchValues();
        SongNoteBuilder::resetToLaunchValues();
        auto dev = std::make_unique<tonvale::audio::ManualDevice>(48000, 256);
        device = dev.get();
        engine = std::make_unique<tonvale::audio::AudioEngine>(std::move(dev));
        tonvale::platform().audio = engine.get();
        tonvale::platform().settings = &settings;
        tonvale::platform().debugLog = [](std::string_view) {};
        scene = std::make_unique<tonvale::scene::Scene>(clock);
        buildTonvaleScene(*scene, TonvaleSceneServices{tonvale::platform(), resized});
        main = &scene->find("Main Camera").requireComponent<Main>();
        builder = &scene->find("Main Camera").requireComponent<SongNoteBuilder>();
        // Unpaced, these frames let the loader's worker catch up as 60 a second would.
        for (int i = 0; i < 60 && (main->isLoadingSounds() || i < 4); ++i) {
            tonvale::audio::SampleLoader::shared().finishQueued();
            frame();
        }
    }
    ~App() {
        scene.reset();
        tonvale::resetPlatform();
    }
    void step() {
        clock.step();
        scene->update();
        engine->update();
    }
    void frame() {
        step();
        device->pumpSeconds(1.0 / 60.0);
    }
};

// Chords of one right-hand note every 12 ms for 40 s, climbing over the keyboard, at 60 beats
// a minute (an approach time of 2 s) and 1000 ticks a quarter note (a tick is 1 ms).
smf::Bytes denseSong() {
    smf::Track track;
    track.tempo(0, 1000000);
    for (int i = 0; i < 40000 / 12; ++i) {
        const int key = 48 + i % 42;
        track.on(i == 0 ? 0 : 6, 0, key).off(6, 0, key);
    }
    track.end();
    return smf::smf(0, 1000, {track});
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::size_t(p * double(v.size() - 1))];
}

void BM_SongFrame(benchmark::State& state) {
    App app;
    const smf::Bytes song = denseSong();
    int lo = 0, hi = 0;
    if (!app.builder->prepairSong(std::span<const std::uint8_t>(song), lo, hi)) {
        state.SkipWithError("song not prepared");
        return;
    }
    SongNoteBuilder::gamePlayMode = GamePlayMode::PLAY_MODE_AUTO;
    app.main->_on_ButtonPlay_pressed();
    for (int i = 0; i < 180; ++i) // three seconds: the screen has filled
        app.frame();
    std::vector<double> micros;
    double onScreen = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        app.step();
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        state.PauseTiming();
        int shown = 0;
        for (const auto& chord : app.builder->songNoteList)
            shown += !chord.empty() && chord.front().objRef ? 1 : 0;
        onScreen += shown;
        app.device->pumpSeconds(1.0 / 60.0);
        state.ResumeTiming();
    }
    state.counters["us_per_frame"] = percentile(micros, 0.5);
    state.counters["us_per_frame_p90"] = percentile(micros, 0.9);
    state.counters["chords_on_screen"] = onScreen / double(micros.size());
}
// 30 s of the song: the screen stays full throughout.
BENCHMARK(BM_SongFrame)->Iterations(1800)->Unit(benchmark::kMicrosecond);

std::filesystem::path largestWorldSong() {
    std::filesystem::path best;
    std::uintmax_t size = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(
             "/usr/share/games/openttd/baseset/openmsx", ec)) {
        if (e.path().extension() == ".mid" && e.file_size() > size) {
            size = e.file_size();
            best = e.path();
        }
    }
    return best;
}

void BM_PrepareWorldSong(benchmark::State& state) {
    const std::filesystem::path path = largestWorldSong();
    if (path.empty()) {
        state.SkipWithError("no openmsx MIDI files (scripts/install-deps.sh installs them)");
        return;
    }
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SongNoteBuilder::resetToLaunchValues();
    SongNoteBuilder builder;
    std::vector<double> prepare, chords;
    for (auto _ : state) {
        std::istringstream stream(bytes);
        int lo = 0, hi = 0;
        const auto t0 = Clock::now();
        const bool ok = builder.prepairSong(stream, lo, hi);
        const auto t1 = Clock::now();
        auto built = SongNoteBuilder::processNoteList(builder.noteList, builder.midiTempo, 0);
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(built.data());
        prepare.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        chords.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    state.SetLabel(path.filename().string() + ", " + std::to_string(bytes.size()) + " bytes, " +
                   std::to_string(builder.noteList.size()) + " notes");
    state.counters["ms_per_prepare"] = percentile(prepare, 0.5);
    state.counters["ms_per_prepare_p90"] = percentile(prepare, 0.9);
    state.counters["ms_per_chords"] = percentile(chords, 0.5);
}
BENCHMARK(BM_PrepareWorldSong)->Iterations(200)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
