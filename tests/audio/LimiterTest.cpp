// The output limiter in the engine's render path: quiet sound passes untouched after the
// look-ahead, loud sound never passes the ceiling, the gain comes back smoothly, both channels
// move together, and the taps behind the last effect hear exactly what the device plays.

#include "AudioTestUtil.h"

#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioTap.h"
#include "platform/audio/ManualDevice.h"
#include "platform/audio/ReverbFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace tonvale::audio;
using namespace tonvale::audio::test;

namespace {

// -0.3 dBFS, the promise on the output.
const float CEILING = float(std::pow(10.0, -0.3 / 20.0));

struct Rig {
    explicit Rig(AudioConfiguration config, bool limiter = true) {
        auto device = std::make_unique<ManualDevice>(config.sampleRate, config.bufferFrames);
        pump = device.get();
        AudioEngine::Limits limits;
        limits.outputLimiter = limiter;
        engine = std::make_unique<AudioEngine>(std::move(device), config, limits);
    }
    // Plays every sample on its own voice, at once, at full volume.
    void play(const std::vector<SamplePtr>& samples) {
        for (const auto& s : samples) {
            voices.push_back(engine->createVoice());
            voices.back()->setSample(s);
            voices.back()->play();
        }
        engine->update();
    }
    std::vector<float> render(int frames) {
        auto s = pump->pump(frames);
        return {s.begin(), s.end()};
    }

    ManualDevice* pump = nullptr;
    std::unique_ptr<AudioEngine> engine;
    std::vector<std::shared_ptr<Voice>> voices;
};

// `n` voices whose sum is `head` for `headFrames` frames, then `tail`, for `frames` in all.
std::vector<SamplePtr> stepVoices(int n, float head, float tail, std::size_t headFrames,
                                  std::size_t frames, int rate) {
    std::vector<float> d(frames, tail / float(n));
    std::fill_n(d.begin(), std::min(headFrames, frames), head / float(n));
    return std::vector<SamplePtr>(std::size_t(n), Sample::fromFloats("step", d, 1, rate));
}

TEST(Limiter, QuietSoundPassesBitExactAfterTheLookAhead) {
    struct Case {
        int rate, block, channels;
    };
    // Blocks shorter than the look-ahead too, so the delay line wraps inside a block.
    const Case cases[] = {{44100, 512, 2}, {48000, 256, 2}, {48000, 16, 2},
                          {96000, 1024, 2}, {44100, 64, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.block << " frames, "
                                        << c.channels << " channels");
        Rig limited({c.rate, c.block, c.channels});
        Rig raw({c.rate, c.block, c.channels}, false);
        const int delay = limited.engine->outputDelayFrames();
        EXPECT_GT(delay, 0);
        EXPECT_LE(delay * 2000, c.rate * 3) << "at most 1.5 ms of look-ahead";
        EXPECT_EQ(raw.engine->outputDelayFrames(), 0);

        // A sine peaking at -0.6 dBFS, just under the threshold.
        const float level = float(std::pow(10.0, -0.6 / 20.0));
        auto sine = sineSample(997.0, std::size_t(c.rate) / 4, c.rate, level);
        limited.play({sine});
        raw.play({sine});
        const int frames = c.rate / 4 + 2 * delay;
        const auto out = limited.render(frames);
        const auto ref = raw.render(frames);
        ASSERT_GT(peak(ref), 0.9f * level);
        const std::size_t lag = std::size_t(delay) * std::size_t(c.channels);
        for (std::size_t i = 0; i < lag; ++i)
            ASSERT_EQ(out[i], 0.0f) << "the look-ahead starts silent, at " << i;
        for (std::size_t i = lag; i < out.size(); ++i)
            ASSERT_EQ(out[i], ref[i - lag]) << "value " << i;
    }
}

TEST(Limiter, OverloadNeverPassesTheCeiling) {
    struct Case {
        const char* what;
        int rate, block, channels;
        float quiet, loud;
        std::size_t stepAt; // frame of the step, mid-block
    };
    const Case cases[] = {
        {"step to +10 dB", 48000, 256, 2, 0.3f, 3.0f, 1000},
        {"step to +24 dB, short blocks", 44100, 64, 2, 0.1f, 16.0f, 777},
        {"step from silence, mono", 48000, 512, 1, 0.0f, 2.0f, 300},
        {"step from just below the threshold", 44100, 512, 2, 0.94f, 1.2f, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig({c.rate, c.block, c.channels});
        rig.play(stepVoices(8, c.quiet, c.loud, c.stepAt, std::size_t(c.rate), c.rate));
        const auto out = rig.render(c.rate);
        EXPECT_LE(peak(out), CEILING);
        // Held at the threshold, not far below it: the steady part sits at -0.5 dBFS.
        const std::size_t f = std::size_t(c.rate) / 2;
        EXPECT_NEAR(20.0 * std::log10(std::fabs(at(out, c.channels, f))), -0.5, 0.01);
        EXPECT_GT(at(out, c.channels, f), 0.0f);

        // The attack: over the look-ahead before the step is heard, the quiet part glides down
        // to the loud part's gain in even steps; a jump there would be a click.
        const int delay = rig.engine->outputDelayFrames();
        const float threshold = float(std::pow(10.0, -0.5 / 20.0));
        const float drop = c.quiet * (1.0f - threshold / c.loud);
        for (std::size_t g = c.stepAt; g < c.stepAt + std::size_t(delay); ++g)
            ASSERT_LE(std::fabs(at(out, c.channels, g) - at(out, c.channels, g - 1)),
                      2.0f * drop / float(delay) + 1e-6f)
                << g;
    }

    // A loud sine's every peak: the gain glides down before each one arrives.
    Rig rig({48000, 256, 2});
    auto sine = sineSample(440.0, 48000, 48000, 0.5f);
    rig.play(std::vector<SamplePtr>(8, sine)); // amplitude 4, +12 dBFS
    const auto out = rig.render(48000);
    EXPECT_LE(peak(out), CEILING);
    EXPECT_GT(peak(out), float(std::pow(10.0, -0.6 / 20.0))) << "limited, not muted";
}

TEST(Limiter, GainComesBackSmoothlyAndThenExactly) {
    constexpr int RATE = 48000;
    Rig rig({RATE, 256, 2});
    Rig raw({RATE, 256, 2}, false);
    // 0.3 s at +10 dB, then a steady 0.5: the output climbs from the reduced level to 0.5.
    const auto voices = stepVoices(8, 3.2f, 0.5f, RATE * 3 / 10, 2 * RATE, RATE);
    rig.play(voices);
    raw.play(voices);
    const auto out = rig.render(2 * RATE);
    const auto ref = raw.render(2 * RATE);
    const int delay = rig.engine->outputDelayFrames();
    const std::size_t drop = std::size_t(RATE * 3 / 10 + delay); // where the output steps down

    const float start = at(out, 2, drop);
    EXPECT_LT(start, 0.2f) << "still held down right after the loud part";
    float largestStep = 0.0f;
    for (std::size_t f = drop + 1; f < std::size_t(2 * RATE); ++f) {
        const float step = at(out, 2, f) - at(out, 2, f - 1);
        largestStep = std::max(largestStep, std::fabs(step));
        ASSERT_GE(step, 0.0f) << "the release only rises, at frame " << f;
    }
    // A jump back in one frame would be 0.5 - start; over the release no frame moves by more
    // than a thousandth of that (an inaudible slope, no click).
    EXPECT_LT(largestStep, (0.5f - start) / 1000.0f);
    // Two seconds in, the limiter is transparent again: exactly the raw mix.
    for (std::size_t f = std::size_t(RATE * 19 / 10); f < std::size_t(2 * RATE); ++f)
        ASSERT_EQ(at(out, 2, f), at(ref, 2, f - std::size_t(delay))) << f;
}

TEST(Limiter, BothChannelsTakeTheSameGain) {
    Rig rig({48000, 256, 2});
    // Left at +6 dB, right at -6 dB: only the left needs limiting, yet the image stays put.
    std::vector<float> d(2 * 24000);
    for (std::size_t f = 0; f < 24000; ++f) {
        d[2 * f] = 2.0f * float(std::sin(0.05 * double(f)));
        d[2 * f + 1] = 0.5f * float(std::sin(0.05 * double(f)));
    }
    rig.play({Sample::fromFloats("wide", d, 2, 48000)});
    const auto out = rig.render(24000);
    EXPECT_LE(peak(out), CEILING);
    int compared = 0;
    for (std::size_t f = 0; f < 24000; ++f) {
        if (std::fabs(at(out, 2, f, 0)) < 0.1f)
            continue;
        EXPECT_NEAR(at(out, 2, f, 1) / at(out, 2, f, 0), 0.25f, 1e-3f) << f;
        ++compared;
    }
    EXPECT_GT(compared, 10000);
}

TEST(Limiter, TapsBehindTheLastEffectHearWhatTheDevicePlays) {
    constexpr int RATE = 48000;
    std::vector<float> front, behind;
    auto frontTap = std::make_shared<AudioTap>(
        [&](std::span<const float> d, int) { front.insert(front.end(), d.begin(), d.end()); });
    auto behindTap = std::make_shared<AudioTap>(
        [&](std::span<const float> d, int) { behind.insert(behind.end(), d.begin(), d.end()); });
    auto reverb = std::make_shared<ReverbFilter>();
    reverb->setPreset(9);

    Rig rig({RATE, 256, 2});
    rig.engine->attachFilter(frontTap);
    rig.engine->attachFilter(reverb);
    rig.engine->attachFilter(behindTap);
    rig.play(stepVoices(4, 2.0f, 2.0f, 0, RATE / 2, RATE)); // +6 dB from the first frame

    std::vector<float> played;
    for (int b = 0; b < 60; ++b) {
        const auto out = rig.render(256);
        played.insert(played.end(), out.begin(), out.end());
    }
    EXPECT_EQ(behind, played) << "the tap after the reverb hears the device's output";
    EXPECT_LE(peak(played), CEILING);
    ASSERT_EQ(front.size(), played.size());
    EXPECT_FLOAT_EQ(front[0], 2.0f) << "the tap before the reverb hears the dry, raw mix";

    // With the reverb gone the limiter moves in front of both taps.
    rig.engine->detachFilter(reverb);
    front.clear();
    behind.clear();
    played.clear();
    for (int b = 0; b < 10; ++b) {
        const auto out = rig.render(256);
        played.insert(played.end(), out.begin(), out.end());
    }
    EXPECT_EQ(front, played);
    EXPECT_EQ(behind, played);
    EXPECT_LE(peak(played), CEILING);
}

TEST(Limiter, ARateChangeSizesTheLookAheadAgain) {
    Rig rig({48000, 256, 2});
    EXPECT_EQ(rig.engine->outputDelayFrames(), 72); // 1.5 ms at 48 kHz
    rig.engine->applyConfiguration({44100, 256, 2});
    EXPECT_EQ(rig.engine->outputDelayFrames(), 66); // 1.497 ms at 44.1 kHz
    // An impulse arrives exactly that late, and an overload is still held.
    rig.play({stepSample(0.5f, 1, 1000, 44100)});
    auto out = rig.render(256);
    EXPECT_FLOAT_EQ(at(out, 2, 66), 0.5f);
    EXPECT_FLOAT_EQ(peak(out), 0.5f);
    rig.play(stepVoices(6, 3.0f, 3.0f, 0, 44100, 44100));
    EXPECT_LE(peak(rig.render(44100 / 2)), CEILING);
}

} // namespace
