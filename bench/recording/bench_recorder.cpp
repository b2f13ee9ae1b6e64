// The live recorder's cost, in the configuration the app runs: 48 kHz stereo output in
// 256-frame blocks, 32 voices sounding and the reverb on.
//
// 1. The audio block with a recording running against none, repetitions alternated in one
//    process: each repetition renders 3000 blocks (16 s of output) timed block by block, the
//    main thread's per-frame collecting done between blocks (every third block, a 60 Hz frame)
//    and left out of the timing, as it runs on the other thread in the app.
// 2. Saving a 10-minute recording (two channels at 48 kHz, 230 MB collected): wall time of the
//    mix-down and file write, and the process's peak memory during the save against the size
//    of the collected data (Linux: the peak is reset through /proc/self/clear_refs before each
//    save and read from VmHWM after it).
//
//   build/bench/recording/bench_recorder [repetitions=9] [saves=3]

#include "TempFolder.h"
#include "keyboard/Marimba.h"
#include "platform/Platform.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/ManualDevice.h"
#include "platform/audio/ReverbFilter.h"
#include "platform/scene/ManualClock.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "recording/AudioListenerRecord.h"
#include "shell/Main.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

constexpr int RATE = 48000;
constexpr int BLOCK = 256;
constexpr int VOICES = 32;
constexpr int BLOCKS_PER_REP = 3000;

std::vector<float> tone(int index) {
    std::vector<float> d(std::size_t(RATE) * 20);
    const double f = 130.81 * std::pow(2.0, (index % 42) / 12.0);
    for (std::size_t i = 0; i < d.size(); ++i)
        d[i] = float(0.05 * std::sin(2 * M_PI * f * double(i) / RATE));
    return d;
}

long procKiB(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    }
    return -1;
}

void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct Stats {
    double median, low, high;
};
Stats stats(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

// Mean render time of one block in microseconds over one repetition.
double renderRep(tonvale::audio::ManualDevice& pump,
                 std::vector<std::shared_ptr<tonvale::audio::Voice>>& voices, bool recording) {
    // Every voice from the start: the 20 s tones sound through the whole repetition.
    for (auto& v : voices)
        v->play();
    tonvale::platform().audio->update();
    if (recording)
        AudioListenerRecord::StartRecord();
    double total = 0;
    for (int b = 0; b < BLOCKS_PER_REP; ++b) {
        const auto t0 = Clock::now();
        pump.pump(BLOCK);
        total += std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
        if (b % 3 == 2) {
            if (AudioListenerRecord::Obj)
                AudioListenerRecord::Obj->update();
            tonvale::platform().audio->update();
        }
    }
    if (recording) {
        AudioListenerRecord::StopRecord();
        if (AudioListenerRecord::DroppedFrames() > 0)
            std::printf("  (a repetition dropped %llu frames)\n",
                        (unsigned long long)AudioListenerRecord::DroppedFrames());
    }
    return total / BLOCKS_PER_REP;
}

} // namespace

int main(int argc, char** argv) {
    const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const int saves = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

    TempFolder data;
    tonvale::platform().dataDir = data.path();
    auto device = std::make_unique<tonvale::audio::ManualDevice>(RATE, BLOCK);
    tonvale::audio::ManualDevice& pump = *device;
    tonvale::audio::AudioEngine engine(std::move(device), {RATE, BLOCK, 2});
    tonvale::platform().audio = &engine;
    auto reverb = std::make_shared<tonvale::audio::ReverbFilter>();
    reverb->setPreset(9);
    engine.attachFilter(reverb);
    std::vector<std::shared_ptr<tonvale::audio::Voice>> voices;
    for (int i = 0; i < VOICES; ++i) {
        auto v = engine.createVoice();
        v->setSample(tonvale::audio::Sample::fromFloats("tone", tone(i), 1, RATE));
        voices.push_back(v);
    }
    tonvale::scene::ManualClock clock{1.0f / 60.0f};
    tonvale::scene::Scene scene(clock);
    Main& main = scene.createRoot("Main Camera").addComponent<Main>();
    Marimba::MainObj = &main;

    // ---- 1. the audio block ---------------------------------------------------------------
    std::vector<double> with, without;
    renderRep(pump, voices, false); // warm-up
    for (int r = 0; r < reps; ++r) {
        // Which side goes first alternates too.
        if (r % 2 == 0) {
            without.push_back(renderRep(pump, voices, false));
            with.push_back(renderRep(pump, voices, true));
        } else {
            with.push_back(renderRep(pump, voices, true));
            without.push_back(renderRep(pump, voices, false));
        }
    }
    // What the blocks held, so a reader can see the voices and the reverb were sounding.
    float peak = 0.0f;
    for (auto& v : voices)
        v->play();
    for (float v : pump.pump(BLOCK * 40))
        peak = std::max(peak, std::fabs(v));
    const Stats a = stats(without), b = stats(with);
    std::vector<double> diff;
    for (int r = 0; r < reps; ++r)
        diff.push_back(with[std::size_t(r)] - without[std::size_t(r)]);
    const Stats d = stats(diff);
    std::printf("audio block, %d Hz, %d frames, %d voices + reverb, %d repetitions of %d blocks\n",
                RATE, BLOCK, VOICES, reps, BLOCKS_PER_REP);
    std::printf("  output peak of a repetition's start %.3f\n", peak);
    std::printf("  no recording   median %.2f us  (min %.2f, max %.2f)\n", a.median, a.low, a.high);
    std::printf("  recording      median %.2f us  (min %.2f, max %.2f)\n", b.median, b.low, b.high);
    std::printf("  difference     median %+.2f us (min %+.2f, max %+.2f), %.1f%% of the block\n",
                d.median, d.low, d.high, 100.0 * d.median / a.median);

    // ---- 2. saving 10 minutes ---------------------------------------------------------------
    const std::size_t frames = std::size_t(RATE) * 600;
    const double dataMiB = double(frames) * 2 * sizeof(float) / (1 << 20);
    std::vector<double> seconds, ratios;
    std::vector<float> chunk(BLOCK * 2);
    for (int s = 0; s < saves; ++s) {
        AudioListenerRecord::dataList.clear();
        const long before = procKiB("VmRSS:");
        auto session = AudioListenerRecord::dataList.begin(std::uint64_t(1) << 40);
        for (std::size_t f = 0; f < frames; f += BLOCK) {
            for (int i = 0; i < BLOCK; ++i)
                chunk[std::size_t(2 * i)] = chunk[std::size_t(2 * i + 1)] =
                    0.5f * float(std::sin(double(f + std::size_t(i)) * 0.01));
            session->append(chunk.data(), chunk.size());
            if ((f / BLOCK) % 3 == 2)
                AudioListenerRecord::dataList.collect();
        }
        AudioListenerRecord::dataList.finish();
        resetPeak();
        const auto t0 = Clock::now();
        const std::string name = AudioListenerRecord::SaveRecord();
        seconds.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
        const long peak = procKiB("VmHWM:");
        ratios.push_back(double(peak - before) / 1024.0 / dataMiB);
        std::remove((data.path() + "/Records/" + name).c_str());
    }
    AudioListenerRecord::dataList.clear();
    const Stats t = stats(seconds), m = stats(ratios);
    std::printf("save of 10 minutes (%.0f MiB collected), %d saves\n", dataMiB, saves);
    std::printf("  wall time      median %.2f s  (min %.2f, max %.2f)\n", t.median, t.low, t.high);
    std::printf("  peak memory    median %.2f x the data  (min %.2f, max %.2f); goal below 2\n",
                m.median, m.low, m.high);

    return 0;
}
