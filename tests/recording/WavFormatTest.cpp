// The WAV layout shared by every writer and reader: how the clamped 16-bit encoder rounds and
// limits (the capture writer rounds halves to even, the bank baker away from zero), and a
// multi-channel header as Python's `wave` module reads it.

#include "platform/WavFormat.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace {

using tonvale::wav::Rounding;

std::int16_t encodeOne(float v, Rounding rounding) {
    std::uint8_t out[2];
    tonvale::wav::encodePcm16(std::span(&v, 1), out, rounding);
    return std::int16_t(out[0] | out[1] << 8);
}

TEST(WavFormat, ClampedEncodingRoundsTiesByTheChosenRuleAndLimitsToFullScale) {
    // 0x1.032a06p-3 times 32767 is exactly 4146.5 in single precision: the one kind of value
    // where the two rules part.
    ASSERT_EQ(0x1.032a06p-3f * 32767.0f, 4146.5f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float value;
        std::int16_t even, away;
    };
    const Case cases[] = {
        {0x1.032a06p-3f, 4146, 4147},
        {-0x1.032a06p-3f, -4146, -4147},
        {0.25f, 8192, 8192}, // 8191.75, no tie
        {1.0f, 32767, 32767},
        {-1.0f, -32767, -32767},
        {1.5f, 32767, 32767},
        {-1.0000305f, -32767, -32767}, // limited first, so -32768 never occurs
        {inf, 32767, 32767},
        {-inf, -32767, -32767},
        {nan, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(encodeOne(c.value, Rounding::HalfToEven), c.even) << c.value;
        EXPECT_EQ(encodeOne(c.value, Rounding::HalfAwayFromZero), c.away) << c.value;
    }
}

TEST(WavFormat, UnlimitedEncodingNamesTheFirstValueThatDoesNotFit) {
    const float fits[] = {-1.0000305f, 0.5f, 1.0f};
    std::uint8_t out[6];
    EXPECT_EQ(tonvale::wav::encodePcm16Unlimited(fits, out), 3u);
    EXPECT_EQ(std::int16_t(out[0] | out[1] << 8), -32768);
    const float unfit[] = {0.0f, 1.0f, 1.0000153f, 2.0f}; // 32767.5 rounds to 32768
    std::uint8_t more[8];
    EXPECT_EQ(tonvale::wav::encodePcm16Unlimited(unfit, more), 2u);
}

TEST(WavFormat, UnlimitedEncodingIsTheSameAtEveryPlaceInALongRun) {
    // The encoder takes eight values at a time and the rest one by one: every kind of value at
    // every place of a run longer than a few steps must come out as the rounding of the product
    // to the nearest code, halves to even (the library's nearbyint in the default mode).
    const float kinds[] = {0x1.032a06p-3f, -0x1.032a06p-3f,
                           0.25f,          -0.25f,
                           1.0f,           -1.0f,
                           -1.0000305f,    0.0f,
                           -0.0f,          1e-9f,
                           0x1.0002p-15f, // about one step
                           0.9999847f,     -0.5f};
    constexpr std::size_t RUN = 27; // three steps of eight and a tail of three
    for (float kind : kinds) {
        for (std::size_t at = 0; at < RUN; ++at) {
            std::vector<float> run(RUN, 0.5f);
            run[at] = kind;
            std::vector<std::uint8_t> out(2 * RUN);
            ASSERT_EQ(tonvale::wav::encodePcm16Unlimited(run, out.data()), RUN);
            for (std::size_t i = 0; i < RUN; ++i) {
                const auto code = std::int16_t(out[2 * i] | out[2 * i + 1] << 8);
                EXPECT_EQ(code, std::int16_t(std::nearbyint(run[i] * 32767.0f)))
                    << kind << " at " << at << ", value " << i;
            }
        }
    }
    // A value that does not fit is found wherever it is, in a step or in the tail, and the
    // first of two is the one named.
    const float unfit[] = {1.0000153f, -1.0000459f, 2.0f, std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity()};
    for (float bad : unfit) {
        for (std::size_t at = 0; at < RUN; ++at) {
            std::vector<float> run(RUN, -0.5f);
            run[at] = bad;
            std::vector<std::uint8_t> out(2 * RUN);
            EXPECT_EQ(tonvale::wav::encodePcm16Unlimited(run, out.data()), at)
                << bad << " at " << at;
            if (at + 1 < RUN) {
                run[RUN - 1] = bad;
                EXPECT_EQ(tonvale::wav::encodePcm16Unlimited(run, out.data()), at)
                    << bad << " at " << at << " and last";
            }
        }
    }
}

TEST(WavFormat, StereoHeaderReadsBackInPythonWave) {
    TempFolder dir;
    const std::string path = dir / "stereo.wav";
    tonvale::wav::Format format;
    format.channels = 2;
    format.sampleRate = 48000;
    const float frames[] = {0.5f, -0.5f, 1.0f, -1.0f, 0.0f, 0.25f};
    tonvale::wav::Bytes image;
    tonvale::wav::appendCanonicalHeader(image, format, sizeof frames / sizeof(float) * 2);
    tonvale::wav::appendPcm16(image, frames, Rounding::HalfToEven);
    ASSERT_EQ(image.size(), tonvale::wav::CANONICAL_HEADER_BYTES + 12);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));

    const std::string command =
        "/usr/bin/python3 -c \"import sys, wave, struct\n"
        "w = wave.open(sys.argv[1], 'rb')\n"
        "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes(),\n"
        "      *struct.unpack('<6h', w.readframes(3)))\" '" +
        path + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[256] = {};
    const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
    ::pclose(pipe);
    ASSERT_TRUE(got);
    EXPECT_EQ(std::string(line), "2 2 48000 3 16384 -16384 32767 -32767 0 8192\n");
}

} // namespace
