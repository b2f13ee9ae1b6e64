// Samples keep one copy of their data: what a reader gets back, at the sample's own rate and
// converted to another.

#include "AudioTestUtil.h"

#include "platform/audio/Sample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace tonvale::audio;

namespace {

// Bit patterns, so that "exactly as given" cannot pass on a rounding that happens to compare equal.
std::vector<std::uint32_t> bits(const std::vector<float>& v) {
    std::vector<std::uint32_t> out(v.size());
    std::memcpy(out.data(), v.data(), v.size() * sizeof(float));
    return out;
}

TEST(Sample, DataReadsBackBitForBitWhateverTheValuesAre) {
    struct Case {
        const char* what;
        std::vector<float> values;
        int channels;
    };
    const Case cases[] = {
        // What the bank decoder gives: codes over 32768, the extremes included.
        {"codes over 32768",
         {-1.0f, -32767.0f / 32768.0f, 0.0f, 1.0f / 32768.0f, 32767.0f / 32768.0f},
         1},
        // What the recordings' reader gives: codes over 32767, with -32768 below -1.
        {"codes over 32767", {-32768.0f / 32767.0f, 1.0f, 1.0f / 32767.0f, 400.0f / 32767.0f}, 1},
        {"stereo codes", {0.5f, -0.25f, 3.0f / 32768.0f, 1.0f, -1.0f, 0.0f}, 2},
        // Not 16-bit codes: 24-bit steps, out-of-range and arbitrary floats stay floats.
        {"24-bit steps", {0x1p-23f, -0x1p-23f, 0.5f}, 1},
        {"beyond full scale", {1.5f, -2.0f}, 1},
        {"three channels", {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}, 3},
    };
    for (const Case& c : cases) {
        const auto s = Sample::fromFloats("x", c.values, c.channels, 44100);
        EXPECT_EQ(s->frames(), c.values.size() / std::size_t(c.channels)) << c.what;
        EXPECT_EQ(bits(s->data()), bits(c.values)) << c.what;
    }
}

TEST(Sample, APartialLastFrameIsDropped) {
    const auto s = Sample::fromFloats("x", {0.5f, 0.25f, 0.125f}, 2, 44100);
    EXPECT_EQ(s->frames(), 1u);
    EXPECT_EQ(s->data(), (std::vector<float>{0.5f, 0.25f}));
}

// At its own rate the mixer reads the codes as they are: a code's value comes back exactly.
TEST(Sample, OwnRatePlayableCarriesTheCodes) {
    const auto s = Sample::fromFloats("x", {0.5f, -1.0f, 1.0f / 32768.0f}, 1, 44100);
    const auto p = s->playableAt(44100);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->frames, 3u);
    EXPECT_EQ(float(p->left()[0]) * p->scale, 0.5f);
    EXPECT_EQ(float(p->left()[1]) * p->scale, -1.0f);
    EXPECT_EQ(float(p->left()[2]) * p->scale, 1.0f / 32768.0f);
    EXPECT_TRUE(s->isReadyAt(44100));
}

// Converted once per rate: a 1 kHz tone keeps its frequency (zero crossings) and length ratio.
TEST(Sample, ConvertedToAnotherRateOnceAndKept) {
    const auto s = tonvale::audio::test::sineSample(1000.0, 44100, 44100);
    EXPECT_FALSE(s->isReadyAt(48000));
    const auto p = s->playableAt(48000);
    EXPECT_TRUE(s->isReadyAt(48000));
    EXPECT_EQ(s->playableAt(48000), p);
    EXPECT_NEAR(double(p->frames), 48000.0, 2.0);
    int crossings = 0;
    for (std::size_t i = 1000; i + 1 < 47000; ++i)
        crossings += (p->left()[i] < 0) != (p->left()[i + 1] < 0);
    EXPECT_NEAR(crossings, 2 * 46000 * 1000 / 48000, 2);
    // The sample's own values are untouched by the conversion.
    EXPECT_EQ(s->data().size(), 44100u);
}

} // namespace
