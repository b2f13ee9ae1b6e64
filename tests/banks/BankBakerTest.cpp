// The baker's pieces: the bank table, note names, shaping a render into a sample, the WAV it
// writes, and renders from the real SoundFont.

#include "BankBaker.h"
#include "BakeStamp.h"
#include "BankSettings.h"
#include "NoteName.h"
#include "NoteRenderer.h"
#include "PartialTamer.h"
#include "SampleShaper.h"
#include "WavWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

using namespace tonvale::bankbaker;
namespace fs = std::filesystem;

namespace {

const char* const SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

std::vector<float> tone(double hz, double seconds, double amplitude = 0.5,
                        double decayPerSecond = 0) {
    std::vector<float> s(std::size_t(seconds * SAMPLE_RATE));
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / SAMPLE_RATE;
        s[i] = float(amplitude * std::exp(-decayPerSecond * t) *
                     std::sin(2.0 * std::numbers::pi * hz * t));
    }
    return s;
}

// Frequency from the mean spacing of upward zero crossings; fine for a clean sine.
double zeroCrossingHz(const std::vector<float>& s) {
    std::vector<double> crossings;
    for (std::size_t i = 1; i < s.size(); ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            crossings.push_back(double(i - 1) + s[i - 1] / (s[i - 1] - s[i]));
        }
    }
    if (crossings.size() < 2) {
        return 0;
    }
    return SAMPLE_RATE * double(crossings.size() - 1) / (crossings.back() - crossings.front());
}

TEST(NoteName, OctaveComesBeforeTheSharpSign) {
    const std::pair<int, const char*> cases[] = {
        {48, "C3"},  {49, "C3#"}, {51, "D3#"}, {59, "B3"}, {60, "C4"},  {67, "G4"},  {89, "F6"},
        {101, "F7"}, {108, "C8"}, {113, "F8"}, {0, "C-1"}, {11, "B-1"}, {127, "G9"},
    };
    for (const auto& [midi, name] : cases) {
        EXPECT_EQ(midiFullName(midi), name) << midi;
    }
    EXPECT_NEAR(midiFrequency(69), 440.0, 1e-9);
    EXPECT_NEAR(midiFrequency(48), 130.8128, 1e-3);
}

TEST(BankSettingsParse, ParsesEveryColumn) {
    const auto settings =
        parseBakeSettings("target -18.5\n"
                          "MarimbaTone/Roll 12 48 89 note roll 96 3.0 5.0 0.25 108 yes yes\n"
                          "VibraphoneTone 11 48 89 midi strike 100 0 5 1 100 no no\n");
    EXPECT_DOUBLE_EQ(settings.targetDb, -18.5);
    ASSERT_EQ(settings.banks.size(), 2u);
    const auto& roll = settings.banks[0];
    EXPECT_EQ(roll.folder, "MarimbaTone/Roll");
    EXPECT_EQ(roll.program, 12);
    EXPECT_EQ(roll.first, 48);
    EXPECT_EQ(roll.last, 89);
    EXPECT_EQ(roll.style, StrokeStyle::Roll);
    EXPECT_EQ(roll.velocity, 96);
    EXPECT_DOUBLE_EQ(roll.holdSeconds, 3.0);
    EXPECT_DOUBLE_EQ(roll.lengthSeconds, 5.0);
    EXPECT_DOUBLE_EQ(roll.fadeSeconds, 0.25);
    EXPECT_EQ(roll.top, 108);
    EXPECT_TRUE(roll.tune);
    EXPECT_TRUE(roll.tame);
    EXPECT_EQ(sampleName(roll, 51), "D3#");
    const auto& vib = settings.banks[1];
    EXPECT_EQ(vib.style, StrokeStyle::Strike);
    EXPECT_FALSE(vib.tune);
    EXPECT_FALSE(vib.tame);
    EXPECT_EQ(sampleName(vib, 51), "51");
}

TEST(BankSettingsParse, RefusesBadLinesNamingTheLine) {
    const char* const bad[] = {
        "A 12 48 89 note strike 100 0 3 0.2 108 yes\n",          // a column short
        "A 12 48 89 note strike 100 0 3 0.2 108 yes no extra\n", // a column too many
        "A 12 89 48 note strike 100 0 3 0.2 108 yes no\n",       // range upside down
        "A 12 48 89 name strike 100 0 3 0.2 108 yes no\n",       // unknown naming
        "A 12 48 89 note hit 100 0 3 0.2 108 yes no\n",          // unknown style
        "A 12 48 89 note roll 100 0 3 0.2 108 yes no\n",         // a roll without hold time
        "A 12 48 89 note strike 100 0 3 3 108 yes no\n",         // fade as long as the sample
        "A 12 48 89 note strike 0 0 3 0.2 108 yes no\n",         // velocity 0 is a note-off
        "../A 12 48 89 note strike 100 0 3 0.2 108 yes no\n",    // outside the assets folder
        "/A 12 48 89 note strike 100 0 3 0.2 108 yes no\n",      // absolute folder
        "A 12 48 89 note strike 100 0 3 0.2 108 yes no\nA 12 48 89 note strike 100 0 3 0.2 108 yes "
        "no\n",
        "target 3\nA 12 48 89 note strike 100 0 3 0.2 108 yes no\n", // target above full scale
        "A 12 48 89 note strike 100 0 3 0.2 108 yes maybe\n",        // unknown taming
        "A 12 48 89 note strike 100 0 3 0.2 108 no yes\n",           // taming without tuning
        "# nothing but comments\n",
    };
    for (const char* text : bad) {
        EXPECT_THROW(parseBakeSettings(text), std::runtime_error) << text;
    }
    try {
        parseBakeSettings("# header\nA 12 48 89 note hit 100 0 3 0.2 108 yes no\n");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos) << e.what();
    }
}

TEST(SampleShaper, TrimsLeadingSilenceButKeepsTheOnset) {
    std::vector<float> s(1000, 0.0f);
    const auto t = tone(440, 0.1);
    s.insert(s.end(), t.begin(), t.end());
    s[500] = 1e-6f; // far below the threshold: still silence
    const auto dropped = trimLeadingSilence(s, -45.0, 16);
    // The first frame above -45 dB of the peak lies just after the tone starts.
    EXPECT_GE(dropped, 1000u - 16u);
    EXPECT_LE(dropped, 1000u);
    EXPECT_EQ(s[0], 0.0f);
    std::size_t onset = 0;
    while (std::fabs(s[onset]) < 0.5f * 0.0056f) {
        ++onset;
    }
    EXPECT_LE(onset, 20u);
}

TEST(SampleShaper, RingEndsWhereTheDecayFallsBelowTheFloor) {
    // 60 dB per second: the floor of -60 dB is reached after one second.
    const double perSecond = 60.0 / 20.0 * std::log(10.0);
    auto s = tone(300, 3.0, 0.5, perSecond);
    const double end = double(ringEnd(s, -60.0)) / SAMPLE_RATE;
    EXPECT_NEAR(end, 1.0, 0.03);
    std::vector<float> silent(1000, 0.0f);
    EXPECT_EQ(ringEnd(silent), 0u);
}

TEST(SampleShaper, FadeEndsAtExactlyZeroWithoutAStep) {
    std::vector<float> s(4000, 0.8f);
    fadeOut(s, 1000);
    EXPECT_FLOAT_EQ(s[2999], 0.8f);
    EXPECT_FLOAT_EQ(s[3000], 0.8f);
    EXPECT_EQ(s.back(), 0.0f);
    for (std::size_t i = 3001; i < s.size(); ++i) {
        EXPECT_LE(s[i], s[i - 1]);
        EXPECT_LT(s[i - 1] - s[i], 0.8f * 0.002f) << i;
    }
    std::vector<float> shorter(10, 1.0f);
    fadeOut(shorter, 100);
    EXPECT_FLOAT_EQ(shorter.front(), 1.0f);
    EXPECT_EQ(shorter.back(), 0.0f);
}

TEST(SampleShaper, PitchUpRaisesByTheRatioAndShortens) {
    const auto s = tone(1000, 1.0);
    const double ratio = std::pow(2.0, 5.0 / 12.0);
    const auto up = pitchUp(s, ratio);
    EXPECT_NEAR(double(up.size()), double(s.size()) / ratio, 64);
    const std::vector<float> middle(up.begin() + 2000, up.end() - 2000);
    EXPECT_NEAR(zeroCrossingHz(middle), 1000 * ratio, 0.5);
    EXPECT_THROW(pitchUp(s, 0.5), std::runtime_error);
}

TEST(SampleShaper, EvenOutFlattensASwellAndHoldsTheLastGainAfterIt) {
    // A tone that swells by 6 dB between 0.5 s and 1 s, then stays: a roll's pile-up.
    auto s = tone(440, 2.0, 0.1);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / SAMPLE_RATE;
        s[i] *= float(std::pow(2.0, std::clamp((t - 0.5) / 0.5, 0.0, 1.0)));
    }
    evenOut(s, 1.5);
    auto levelAt = [&](double from) {
        const auto b = std::size_t(from * SAMPLE_RATE);
        return loudnessDb(std::vector<float>(s.begin() + std::ptrdiff_t(b),
                                             s.begin() + std::ptrdiff_t(b + SAMPLE_RATE / 10)),
                          0.1);
    };
    for (double t : {0.3, 0.6, 0.8, 1.2}) {
        EXPECT_NEAR(levelAt(t), levelAt(0.0), 0.5) << t;
    }
    // Past the evened stretch the gain stays where it ended: the ring keeps its shape.
    EXPECT_NEAR(levelAt(1.8), levelAt(0.0), 0.5);
    // A correction is limited to 6 dB: a gap stays a gap rather than turning noise up.
    std::vector<float> gap = tone(440, 1.0, 0.1);
    std::fill(gap.begin() + SAMPLE_RATE / 2, gap.begin() + SAMPLE_RATE / 2 + SAMPLE_RATE / 5, 0.0f);
    for (std::size_t i = SAMPLE_RATE / 2; i < SAMPLE_RATE / 2 + SAMPLE_RATE / 5; ++i) {
        gap[i] = 0.001f * float(std::sin(double(i)));
    }
    evenOut(gap, 1.0);
    EXPECT_LT(peakOf(std::vector<float>(gap.begin() + SAMPLE_RATE / 2 + 4000,
                                        gap.begin() + SAMPLE_RATE / 2 + 5000)),
              0.0021f);
}

TEST(SampleShaper, ShapeSetsTheLoudnessAndRefusesSilenceAndClipping) {
    std::vector<float> s(500, 0.0f);
    const auto t = tone(500, 4.0, 0.05, 3.0);
    s.insert(s.end(), t.begin(), t.end());
    shapeSample(s, 2.0, 0.25, -20.0);
    EXPECT_NEAR(loudnessDb(s), -20.0, 0.01);
    EXPECT_LE(s.size(), std::size_t(2 * SAMPLE_RATE));
    EXPECT_EQ(s.back(), 0.0f);
    EXPECT_GT(std::fabs(s[20]), 0.0f); // the onset survived the trim

    std::vector<float> silent(SAMPLE_RATE, 0.0f);
    EXPECT_THROW(shapeSample(silent, 1.0, 0.1, -20.0), std::runtime_error);
    // A click followed by near silence cannot reach -3 dB RMS without clipping.
    std::vector<float> spike(SAMPLE_RATE, 0.0f);
    spike[0] = 0.5f;
    spike[100] = 0.001f;
    EXPECT_THROW(shapeSample(spike, 1.0, 0.1, -3.0), std::runtime_error);
}

TEST(WavWriter, WritesThePlainMono16BitLayoutAndClamps) {
    const fs::path dir = fs::path(testing::TempDir()) / "bankbaker_wav";
    fs::create_directories(dir);
    const fs::path path = dir / "C3#.wav";
    writeMonoWav16(path, {0.0f, 0.5f, -0.5f, 1.5f, -1.5f}, 44100);
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(b.size(), 44u + 10u);
    auto u16 = [&](std::size_t at) { return unsigned(b[at] | b[at + 1] << 8); };
    auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(u32(4), 36u + 10u);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u32(16), 16u);
    EXPECT_EQ(u16(20), 1u); // PCM
    EXPECT_EQ(u16(22), 1u); // mono
    EXPECT_EQ(u32(24), 44100u);
    EXPECT_EQ(u32(28), 88200u); // bytes per second
    EXPECT_EQ(u16(32), 2u);
    EXPECT_EQ(u16(34), 16u);
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    EXPECT_EQ(u32(40), 10u);
    const std::int16_t expected[] = {0, 16384, -16384, 32767, -32767};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(std::int16_t(u16(44 + 2 * std::size_t(i))), expected[i], 1) << i;
    }
    EXPECT_FALSE(fs::exists(path.string() + ".part"));
    EXPECT_THROW(writeMonoWav16(dir / "missing" / "x.wav", {0.0f}, 44100), std::runtime_error);
    fs::remove_all(dir);
}

TEST(BakeStamp, CurrentOnlyWhileNewerThanItsInputsWithTheSameTableAndEveryFile) {
    const fs::path dir = fs::path(testing::TempDir()) / "bankbaker_stamp";
    fs::remove_all(dir);
    fs::create_directories(dir / "Bank");
    const fs::path table = dir / "banks.txt";
    const fs::path font = dir / "font.sf2";
    const fs::path stamp = dir / "banks.stamp";
    std::ofstream(table) << "Bank 12 48 49 note strike 100 0 3 0.2 108 yes no\n";
    std::ofstream(font) << "not really a SoundFont";
    const auto settings = loadBakeSettings(table);
    for (const char* name : {"C3.wav", "C3#.wav"}) {
        std::ofstream(dir / "Bank" / name) << "x";
    }
    const std::string fingerprint = bakeFingerprint(table, font);
    EXPECT_FALSE(bakeIsCurrent(stamp, fingerprint, {table, font}, settings, dir)) << "no stamp";
    writeBakeStamp(stamp, fingerprint);
    EXPECT_TRUE(bakeIsCurrent(stamp, fingerprint, {table, font}, settings, dir));

    // A missing sample bakes again.
    fs::remove(dir / "Bank" / "C3#.wav");
    EXPECT_FALSE(bakeIsCurrent(stamp, fingerprint, {table, font}, settings, dir));
    std::ofstream(dir / "Bank" / "C3#.wav") << "x";
    EXPECT_TRUE(bakeIsCurrent(stamp, fingerprint, {table, font}, settings, dir));

    // An input newer than the stamp (a rebuilt baker, an edited table) bakes again.
    fs::last_write_time(font, fs::last_write_time(stamp) + std::chrono::seconds(5));
    EXPECT_FALSE(bakeIsCurrent(stamp, fingerprint, {table, font}, settings, dir));
    fs::last_write_time(font, fs::last_write_time(stamp) - std::chrono::seconds(5));
    EXPECT_TRUE(bakeIsCurrent(stamp, fingerprint, {table, font}, settings, dir));
    EXPECT_FALSE(bakeIsCurrent(stamp, fingerprint, {table, dir / "gone"}, settings, dir));

    // Another table or another SoundFont changes the fingerprint.
    const fs::path otherFont = dir / "other.sf2";
    std::ofstream(otherFont) << "another";
    EXPECT_NE(bakeFingerprint(table, otherFont), fingerprint);
    EXPECT_FALSE(bakeIsCurrent(stamp, bakeFingerprint(table, otherFont), {table}, settings, dir));
    fs::remove_all(dir);
}

// Amplitude of the `hz` line over [from, to) seconds, by a Hann-windowed single-bin DFT: a
// sine of amplitude A reads A.
double lineAmplitude(const std::vector<float>& s, double hz, double from, double to) {
    const auto b = std::size_t(from * SAMPLE_RATE);
    const auto e = std::min(s.size(), std::size_t(to * SAMPLE_RATE));
    double re = 0, im = 0, weight = 0;
    for (std::size_t i = b; i < e; ++i) {
        const double w =
            0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i - b) / double(e - b - 1));
        const double phase = 2.0 * std::numbers::pi * hz * double(i) / SAMPLE_RATE;
        re += w * s[i] * std::cos(phase);
        im -= w * s[i] * std::sin(phase);
        weight += w;
    }
    return 2.0 * std::hypot(re, im) / weight;
}

double dbOf(double ratio) {
    return 20.0 * std::log10(ratio);
}

// A glockenspiel-like stroke: a fundamental and, 5.31 times higher, an inharmonic partial
// `partialDb` louder that dies away faster.
std::vector<float> bellyStroke(double f0, double partialDb) {
    auto s = tone(f0, 2.0, 0.02, 1.0);
    const auto p = tone(f0 * 5.31, 2.0, 0.02 * std::pow(10.0, partialDb / 20.0), 3.0);
    for (std::size_t i = 0; i < s.size(); ++i) {
        s[i] += p[i];
    }
    return s;
}

TEST(PartialTamer, HoldsALoudInharmonicPartialUnderTheFundamentalWhileTheNoteIsHeard) {
    const double f0 = 261.63, partial = f0 * 5.31;
    auto s = bellyStroke(f0, 20.0);
    const auto dry = s;
    ASSERT_GT(dbOf(lineAmplitude(dry, partial, 0, 0.3) / lineAmplitude(dry, f0, 0, 0.3)), 15.0);
    const auto tamed = tamePartials(s, f0);
    ASSERT_FALSE(tamed.empty());
    EXPECT_NEAR(tamed.front().hz, partial, partial * 0.01);
    // 6 dB and the partial's ratio (14.5 dB) under the fundamental through the heard stretch.
    for (double from : {0.02, 0.1, 0.2}) {
        EXPECT_LT(dbOf(lineAmplitude(s, partial, from, from + 0.1) /
                       lineAmplitude(s, f0, from, from + 0.1)),
                  -20.0)
            << "from " << from << " s";
    }
    // The fundamental is lifted, not cut.
    EXPECT_GT(lineAmplitude(s, f0, 0, 0.3), lineAmplitude(dry, f0, 0, 0.3) * 1.4);
    // After the heard stretch the notch relaxes, but never so fast that the partial swells
    // back: it keeps dying away under the fundamental.
    auto cutDb = [&](double from, double to) {
        return dbOf(lineAmplitude(s, partial, from, to) / lineAmplitude(dry, partial, from, to));
    };
    EXPECT_GT(cutDb(0.8, 1.0), cutDb(0.1, 0.3) + 6.0);
    const double late = lineAmplitude(s, partial, 0.6, 0.8);
    EXPECT_LT(late, lineAmplitude(s, partial, 0.1, 0.3));
    EXPECT_LT(lineAmplitude(s, partial, 1.0, 1.2), late);
    EXPECT_LT(dbOf(late / lineAmplitude(s, f0, 0.6, 0.8)), 0.0);
}

TEST(PartialTamer, HoldsAHarmonicOnlyToTheMarginItRepeatsWithTheFundamental) {
    // A xylophone's bars are tuned so that their second partial is the twelfth, three times
    // the fundamental: it blurs no period and keeps its level at 10 dB under the fundamental.
    const double f0 = 392.0;
    auto quiet = tone(f0, 1.5, 0.05, 2.0);
    const auto twelfth = tone(f0 * 3.0, 1.5, 0.05 * std::pow(10.0, -10.0 / 20.0), 4.0);
    for (std::size_t i = 0; i < quiet.size(); ++i) {
        quiet[i] += twelfth[i];
    }
    const auto dry = quiet;
    EXPECT_TRUE(tamePartials(quiet, f0).empty());
    EXPECT_EQ(quiet, dry);
    // Louder than the fundamental it comes down to the 6 dB margin, not to the 6 + 9.5 dB an
    // inharmonic partial as high would be held to.
    auto loud = tone(f0, 1.5, 0.02, 2.0);
    const auto loudTwelfth = tone(f0 * 3.0, 1.5, 0.02 * std::pow(10.0, 10.0 / 20.0), 2.0);
    for (std::size_t i = 0; i < loud.size(); ++i) {
        loud[i] += loudTwelfth[i];
    }
    ASSERT_FALSE(tamePartials(loud, f0).empty());
    const double heard =
        dbOf(lineAmplitude(loud, f0 * 3.0, 0.05, 0.3) / lineAmplitude(loud, f0, 0.05, 0.3));
    EXPECT_LT(heard, -4.5);
    EXPECT_GT(heard, -9.0);
}

TEST(PartialTamer, LeavesAStrokeWhosePartialsAreQuietUntouched) {
    auto s = bellyStroke(523.25, -40.0);
    const auto dry = s;
    EXPECT_TRUE(tamePartials(s, 523.25).empty());
    EXPECT_EQ(s, dry);
    // A pure tone and silence have nothing to tame.
    auto pure = tone(440.0, 1.0, 0.3, 2.0);
    const auto pureDry = pure;
    EXPECT_TRUE(tamePartials(pure, 440.0).empty());
    EXPECT_EQ(pure, pureDry);
    std::vector<float> silence(SAMPLE_RATE, 0.0f);
    EXPECT_TRUE(tamePartials(silence, 440.0).empty());
}

TEST(TuningCents, MeasuresADetunedToneAgainstItsNote) {
    for (double cents : {-40.0, -7.5, 0.0, 12.0, 33.0}) {
        const double hz = 261.6256 * std::pow(2.0, cents / 1200.0);
        EXPECT_NEAR(tuningCents(tone(hz, 0.5, 0.5, 2.0), 261.6256), cents, 0.5) << cents;
    }
}

class SoundFontRender : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::exists(SOUNDFONT)) {
            GTEST_SKIP() << SOUNDFONT << " is not installed";
        }
    }
};

TEST_F(SoundFontRender, StrikeSoundsAtItsPitchAndABendMovesIt) {
    NoteRenderer renderer(SOUNDFONT);
    auto strike = renderer.renderStrike(12, 60, 100, 0.6);
    trimLeadingSilence(strike);
    EXPECT_GT(peakOf(strike), 0.005f);
    EXPECT_NEAR(tuningCents(strike, midiFrequency(60)), 0.0, 5.0);
    auto bent = renderer.renderStrike(12, 60, 100, 0.6, 40.0);
    trimLeadingSilence(bent);
    EXPECT_NEAR(tuningCents(bent, midiFrequency(60)) - tuningCents(strike, midiFrequency(60)), 40.0,
                3.0);
    // A render starts from silence: nothing of the previous note rings into it.
    auto again = renderer.renderStrike(12, 60, 100, 0.6);
    trimLeadingSilence(again);
    EXPECT_NEAR(tuningCents(again, midiFrequency(60)), tuningCents(strike, midiFrequency(60)), 0.5);
}

TEST_F(SoundFontRender, RollKeepsSoundingThroughItsHoldAndThenRingsOut) {
    NoteRenderer renderer(SOUNDFONT);
    const auto roll = renderer.renderRoll(13, 72, 96, 2.0, 3.0, 1);
    const auto strike = renderer.renderStrike(13, 72, 96, 3.0);
    auto level = [](const std::vector<float>& s, double from) {
        const auto b = std::size_t(from * SAMPLE_RATE);
        std::vector<float> part(s.begin() + std::ptrdiff_t(b),
                                s.begin() + std::ptrdiff_t(b + SAMPLE_RATE / 5));
        return loudnessDb(part, 0.2);
    };
    // A single stroke has long died away at 1.5 s; the roll is as loud as at its start.
    EXPECT_LT(level(strike, 1.5), level(strike, 0.0) - 40.0);
    EXPECT_NEAR(level(roll, 1.5), level(roll, 0.0), 6.0);
    EXPECT_LT(level(roll, 2.7), level(roll, 0.0) - 30.0);
    // The same seed gives the same roll.
    EXPECT_EQ(renderer.renderRoll(13, 72, 96, 2.0, 3.0, 1), roll);
}

TEST_F(SoundFontRender, TamedGlockenspielBarRingsItsFundamentalOverItsLoudPartial) {
    NoteRenderer renderer(SOUNDFONT);
    BankSettings glock;
    glock.folder = "GlockenspielTone";
    glock.program = 9;
    glock.first = 60;
    glock.last = 60;
    glock.lengthSeconds = 2.0;
    glock.fadeSeconds = 0.5;
    const double f0 = midiFrequency(60);
    // The SoundFont's C4 rings a partial at 5.31 times the fundamental some 20 dB over it.
    auto raw = renderer.renderStrike(9, 60, 100, 1.0);
    trimLeadingSilence(raw);
    EXPECT_GT(dbOf(lineAmplitude(raw, f0 * 5.31, 0, 0.3) / lineAmplitude(raw, f0, 0, 0.3)), 15.0);
    const auto plain = bakeSample(renderer, glock, 60, -22.0);
    glock.tame = true;
    const auto tamed = bakeSample(renderer, glock, 60, -22.0);
    EXPECT_GT(dbOf(lineAmplitude(plain, f0 * 5.31, 0, 0.3) / lineAmplitude(plain, f0, 0, 0.3)),
              15.0);
    EXPECT_LT(dbOf(lineAmplitude(tamed, f0 * 5.31, 0, 0.3) / lineAmplitude(tamed, f0, 0, 0.3)),
              -12.0);
    EXPECT_NEAR(loudnessDb(tamed), -22.0, 0.01);
}

TEST_F(SoundFontRender, NotesAboveTheTopAreTheTopNoteResampled) {
    NoteRenderer renderer(SOUNDFONT);
    BankSettings piano;
    piano.folder = "MarimbaTone/Piano";
    piano.program = 0;
    piano.first = 48;
    piano.last = 113;
    piano.velocity = 96;
    piano.lengthSeconds = 2.0;
    piano.fadeSeconds = 0.5;
    piano.top = 108;
    const auto f8 = bakeSample(renderer, piano, 113, -22.0);
    EXPECT_NEAR(loudnessDb(f8), -22.0, 0.01);
    EXPECT_NEAR(tuningCents(f8, midiFrequency(113)), 0.0, 10.0);
    EXPECT_EQ(f8.back(), 0.0f);
}

} // namespace
