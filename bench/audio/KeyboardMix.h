#pragma once
// The audio benchmarks' workload: a full keyboard's worth of sound, 168 voices of 44.1 kHz mono
// samples (a struck-bar-like tone each, as 16-bit codes) mixed to stereo by the engine with an
// output filter (the reverb), at the output configurations the app runs.

#include "platform/audio/AudioEngine.h"
#include "platform/audio/ManualDevice.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace tonvale::audio::bench {

constexpr int VOICES = 168;
constexpr int SOURCE_RATE = 44100;
constexpr double SAMPLE_SECONDS = 2.0;

struct Config {
    int rate;
    int block;
};
// 44.1 kHz in 512-frame blocks, 48 kHz in 256 and 1024.
constexpr Config CONFIGS[] = {{44100, 512}, {48000, 256}, {48000, 1024}};

// A decaying partial pair, different for each voice, as 16-bit codes (what the banks hold).
inline std::vector<float> tone(int index) {
    const std::size_t frames = std::size_t(SAMPLE_SECONDS * SOURCE_RATE);
    const double f = 130.81 * std::pow(2.0, (index % 42) / 12.0);
    std::vector<float> d(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = double(i) / SOURCE_RATE;
        const double v = 0.5 * std::exp(-2.0 * t) *
                         (std::sin(2 * M_PI * f * t) + 0.3 * std::sin(2 * M_PI * 3.9 * f * t));
        d[i] = float(std::lround(v * 32767.0)) / 32768.0f;
    }
    return d;
}

inline std::vector<SamplePtr> tones() {
    std::vector<SamplePtr> out;
    for (int i = 0; i < VOICES; ++i)
        out.push_back(Sample::fromFloats("tone", tone(i), 1, SOURCE_RATE));
    return out;
}

// Blocks after which every voice is struck again, so that all 168 keep sounding.
inline int restartEvery(const Config& c) {
    return int(SAMPLE_SECONDS * c.rate / c.block) - 4;
}

// The engine playing every sample through `filter`, one block per call.
class KeyboardMix {
  public:
    KeyboardMix(const Config& c, const std::vector<SamplePtr>& samples,
                std::shared_ptr<AudioFilter> filter)
        : config_(c) {
        auto device = std::make_unique<ManualDevice>(c.rate, c.block);
        engine_ = std::make_unique<AudioEngine>(std::move(device),
                                                AudioConfiguration{c.rate, c.block, 2});
        engine_->attachFilter(std::move(filter));
        for (const auto& s : samples) {
            voices_.push_back(engine_->createVoice());
            voices_.back()->setSample(s);
            voices_.back()->setVolume(0.01f);
            voices_.back()->play();
        }
        engine_->update();
        out_.resize(std::size_t(c.block) * 2);
    }
    void block() {
        if (++blocks_ == restartEvery(config_)) {
            blocks_ = 0;
            for (auto& v : voices_)
                v->play();
            engine_->update();
        }
        engine_->render(out_.data(), config_.block);
        benchmark::DoNotOptimize(out_.data());
        benchmark::ClobberMemory();
    }

  private:
    Config config_;
    std::unique_ptr<AudioEngine> engine_;
    std::vector<std::shared_ptr<Voice>> voices_;
    std::vector<float> out_;
    int blocks_ = 0;
};

} // namespace tonvale::audio::bench
