// The reverb's baseline build against the library's, which on an AVX2 processor runs the AVX2
// version: the four-float loops keep the eight-float loops' arithmetic, so both give the same
// output bit for bit.

#include "BaselineReverb.h"

#include "platform/audio/ReverbFilter.h"
#include "platform/audio/SimdClones.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

using namespace tonvale::audio;
using P = ReverbParameter;

namespace {

struct Case {
    const char* name;
    int rate, block, channels;
    ReverbSettings settings, moved; // moved: set halfway through, between two blocks
};

ReverbSettings with(ReverbSettings s, std::initializer_list<std::pair<P, float>> values) {
    for (const auto& [p, v] : values)
        s.set(p, v);
    return s;
}

// A second of sound: a noise burst (different on each channel), silence, an impulse, with
// `move` called halfway through, between two blocks.
std::vector<float> render(AudioFilter& reverb, const Case& c, const std::function<void()>& move) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-0.5f, 0.5f);
    const std::size_t frames = std::size_t(c.rate);
    std::vector<float> data(frames * std::size_t(c.channels), 0.0f);
    for (std::size_t i = 0; i < std::size_t(c.rate / 4) * std::size_t(c.channels); ++i)
        data[i] = u(rng);
    data[std::size_t(c.rate * 6 / 10) * std::size_t(c.channels)] = 1.0f;
    bool moved = false;
    for (std::size_t f = 0; f < frames; f += std::size_t(c.block)) {
        if (!moved && f >= frames / 2) {
            move();
            moved = true;
        }
        const int n = int(std::min<std::size_t>(std::size_t(c.block), frames - f));
        reverb.process(data.data() + f * std::size_t(c.channels), n, c.channels);
    }
    return data;
}

TEST(ReverbBaseline, GivesTheLibraryBuildsOutputBitForBit) {
#if TONVALE_SIMD_VERSIONS
    if (!__builtin_cpu_supports("avx2"))
        GTEST_SKIP() << "without AVX2 the library runs the baseline build too";
#else
    GTEST_SKIP() << "this build has the baseline version only";
#endif
    const ReverbSettings generic = ReverbFilter::presetSettings(1);
    const ReverbSettings cave = ReverbFilter::presetSettings(9); // HF ratio above 1: shelves
    const ReverbSettings dark = with(ReverbSettings::defaults(), {{P::RoomHF, -300},
                                                                  {P::RoomLF, -600},
                                                                  {P::LFReference, 200},
                                                                  {P::Density, 0},
                                                                  {P::Diffusion, 40},
                                                                  {P::ReverbLevel, 0}});
    const Case cases[] = {
        {"Generic, the app's 48 kHz blocks", 48000, 256, 2, generic,
         with(generic, {{P::ReflectionsDelay, 0.02f}, {P::Density, 60}, {P::ReverbLevel, 0}})},
        {"Cave at 44.1 kHz, shelves off halfway", 44100, 512, 2, cave,
         with(cave, {{P::DecayHFRatio, 0.5f}, {P::ReverbDelay, 0.05f}})},
        {"both room shelves, shortest lines, mono", 48000, 1024, 1, dark,
         with(dark, {{P::RoomLF, 0}, {P::DryLevel, -10000}})},
        // Chunks of 15 and blocks that are no multiple of 8: the loops' one-at-a-time ends.
        {"8 kHz in 100-frame blocks", 8000, 100, 2, generic,
         with(generic, {{P::Density, 10}, {P::RoomHF, -2000}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReverbFilter library;
        library.setSettings(c.settings);
        library.prepare(c.rate, c.channels, c.block);
        const auto wide = render(library, c, [&] { library.setSettings(c.moved); });

        auto baseline = test::makeBaselineReverb(c.settings);
        baseline->prepare(c.rate, c.channels, c.block);
        const auto narrow =
            render(*baseline, c, [&] { test::setBaselineReverb(*baseline, c.moved); });

        ASSERT_EQ(wide.size(), narrow.size());
        std::size_t differing = 0, first = wide.size();
        float loudest = 0.0f;
        for (std::size_t i = 0; i < wide.size(); ++i) {
            std::uint32_t a, b;
            std::memcpy(&a, &wide[i], sizeof a);
            std::memcpy(&b, &narrow[i], sizeof b);
            if (a != b && differing++ == 0)
                first = i;
            loudest = std::max(loudest, std::fabs(wide[i]));
        }
        EXPECT_EQ(differing, 0u) << "first at value " << first << ": " << wide[first] << " vs "
                                 << narrow[first];
        // The comparison means something only if the tail sounds to the end.
        EXPECT_GT(loudest, 0.01f);
        EXPECT_NE(wide.back(), 0.0f);
    }
}

} // namespace
