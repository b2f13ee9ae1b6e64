// The reverb measured through its impulse response.

#include "platform/audio/ReverbFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace tonvale::audio;
using P = ReverbParameter;

namespace {

// The measuring helpers turn sample counts into seconds with this rate, so they suit only
// responses rendered at it.
constexpr int RATE = 48000;

// Runs `input` (mono, fed to both channels) through `filter` in 256-frame blocks and returns
// the left and right outputs.
struct Stereo {
    std::vector<float> left, right;
};
// The outputs are as long as the input, so an index into them is a time in samples. The last block
// may be short: 24000 frames make 93 full blocks and one of 192. The filter keeps its state
// afterwards, so a second call would continue the first one's tail.
Stereo run(ReverbFilter& filter, const std::vector<float>& input) {
    Stereo out;
    std::vector<float> block(512);
    for (std::size_t start = 0; start < input.size(); start += 256) {
        const std::size_t n = std::min<std::size_t>(256, input.size() - start);
        for (std::size_t i = 0; i < n; ++i)
            block[2 * i] = block[2 * i + 1] = input[start + i];
        filter.process(block.data(), int(n), 2);
        for (std::size_t i = 0; i < n; ++i) {
            out.left.push_back(block[2 * i]);
            out.right.push_back(block[2 * i + 1]);
        }
    }
    return out;
}

// Needs at least one frame. The length decides how much of the tail can be measured.
std::vector<float> impulse(std::size_t frames) {
    std::vector<float> x(frames, 0.0f);
    x[0] = 1.0f;
    return x;
}

// Compares with exact zero, so it finds an onset only when the dry path is silent; otherwise the
// impulse itself answers at 0. An all-zero signal gives the size, which no expected onset equals.
std::size_t firstNonZero(const std::vector<float>& v) {
    for (std::size_t i = 0; i < v.size(); ++i)
        if (v[i] != 0.0f)
            return i;
    return v.size();
}

// RT60 of a band from its energy decay curve (backward integration): the -5..-25 dB slope,
// extended to 60 dB.
double rt60Of(const std::vector<double>& band) {
    std::vector<double> edc(band.size());
    double acc = 0;
    // Runs from the end so that edc[i] is the energy still to come from sample i on. That curve
    // never rises, so each threshold is crossed once, where the raw squared signal would cross it
    // many times. The decrement inside the condition lets the unsigned index reach 0 and stop.
    for (std::size_t i = band.size(); i-- > 0;) {
        acc += band[i] * band[i];
        edc[i] = acc;
    }
    const double total = edc[0];
    std::size_t t5 = 0, t25 = 0;
    for (std::size_t i = 0; i < edc.size(); ++i) {
        // In a silent band this is 0 / 0, a NaN that passes neither comparison, so both marks stay
        // 0 and the result is 0.
        const double db = 10.0 * std::log10(edc[i] / total);
        if (!t5 && db <= -5.0)
            t5 = i;
        if (db <= -25.0) {
            t25 = i;
            break;
        }
    }
    // The two marks are 20 dB apart, so three times their distance is the time for 60 dB: 4000 and
    // 20000 give 3 * 16000 / 48000 = 1 s. Starting at -5 dB keeps the onset out of the slope.
    // Without a usable slope the result is 0, which fails the callers' comparisons.
    return t25 > t5 ? 3.0 * double(t25 - t5) / RATE : 0.0;
}

// RT60 below ~400 Hz (two one-pole low-passes), where the decay follows Decay Time alone.
double rt60(const Stereo& ir) {
    std::vector<double> band(ir.left.size());
    // The one-pole coefficient for a 400 Hz corner, about 0.051 at 48 kHz. Each stage moves that
    // share of the way to its input per sample, and the second stage steepens the cut.
    const double a = 1.0 - std::exp(-2.0 * M_PI * 400.0 / RATE);
    double s1 = 0, s2 = 0;
    for (std::size_t i = 0; i < band.size(); ++i) {
        s1 += a * (0.5 * (ir.left[i] + ir.right[i]) - s1);
        s2 += a * (s1 - s2);
        band[i] = s2;
    }
    return rt60Of(band);
}

// RT60 in a band around `hz` (band-pass, Q 4).
double rt60Around(const Stereo& ir, double hz) {
    // A second-order band-pass: alpha is sin(w) / (2 * Q), hence the 8 for Q 4. Dividing by a0
    // leaves a gain of 1 at the centre. `hz` has to lie below half the rate.
    const double w = 2.0 * M_PI * hz / RATE, alpha = std::sin(w) / 8.0, a0 = 1.0 + alpha;
    const double b0 = alpha / a0, b2 = -alpha / a0, a1 = -2.0 * std::cos(w) / a0,
                 a2 = (1.0 - alpha) / a0;
    std::vector<double> band(ir.left.size());
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (std::size_t i = 0; i < band.size(); ++i) {
        const double x = 0.5 * (ir.left[i] + ir.right[i]);
        // The band-pass has no term for the previous input, but x1 is still kept because it
        // becomes x2 one sample later. The older values must be moved before the newer ones
        // overwrite them.
        const double y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        band[i] = y;
    }
    return rt60Of(band);
}

TEST(ReverbFilter, PresetNamesInNumberOrder) {
    const char* expected[] = {"Off",
                              "Generic",
                              "PaddedCell",
                              "Room",
                              "Bathroom",
                              "Livingroom",
                              "Stoneroom",
                              "Auditorium",
                              "Concerthall",
                              "Cave",
                              "Arena",
                              "Hangar",
                              "CarpetedHallway",
                              "Hallway",
                              "StoneCorridor",
                              "Alley",
                              "Forest",
                              "City",
                              "Mountains",
                              "Quarry",
                              "Plain",
                              "ParkingLot",
                              "SewerPipe",
                              "Underwater",
                              "Drugged",
                              "Dizzy",
                              "Psychotic",
                              "User"};
    const auto& names = ReverbFilter::presetNames();
    // Stops the test on a wrong count, before the loop indexes past the end.
    ASSERT_EQ(names.size(), 28u);
    for (int i = 0; i < 28; ++i)
        EXPECT_EQ(names[i], expected[i]) << i;
}

TEST(ReverbFilter, NewFilterHasTheDefaultsAndTheUserPreset) {
    ReverbFilter f;
    EXPECT_EQ(f.preset(), ReverbFilter::PRESET_USER);
    EXPECT_EQ(f.settings(), ReverbSettings::defaults());
    EXPECT_EQ(f.dryLevel(), 0.0f);
    EXPECT_EQ(f.decayTime(), 1.0f);
    EXPECT_EQ(f.reflectionsLevel(), -10000.0f);
    EXPECT_EQ(f.hfReference(), 5000.0f);
    // Walks the parameters by number, which relies on their values running from 0 without gaps.
    for (int i = 0; i < REVERB_PARAMETER_COUNT; ++i) {
        const auto p = static_cast<P>(i);
        EXPECT_GE(f.parameter(p), ReverbSettings::minimum(p));
        EXPECT_LE(f.parameter(p), ReverbSettings::maximum(p));
    }
}

TEST(ReverbFilter, PresetValuesReadBackInMillibels) {
    ReverbFilter f;
    f.setPreset(9); // Cave: room -1000, room HF 0, decay 2.91 s x 1.3, reflections -602 after 15 ms
    EXPECT_EQ(f.preset(), 9);
    // Whole millibel levels have to read back exactly; times and ratios are decimal fractions and
    // are compared with float tolerance.
    EXPECT_EQ(f.room(), -1000.0f);
    EXPECT_EQ(f.roomHF(), 0.0f);
    EXPECT_FLOAT_EQ(f.decayTime(), 2.91f);
    EXPECT_FLOAT_EQ(f.decayHFRatio(), 1.3f);
    EXPECT_EQ(f.reflectionsLevel(), -602.0f);
    EXPECT_FLOAT_EQ(f.reflectionsDelay(), 0.015f);
    EXPECT_EQ(f.reverbLevel(), -302.0f);
    EXPECT_FLOAT_EQ(f.reverbDelay(), 0.022f);

    f.setPreset(1); // Generic
    EXPECT_EQ(f.roomHF(), -100.0f);
    EXPECT_EQ(f.reflectionsLevel(), -2602.0f);
    EXPECT_EQ(f.reverbLevel(), 200.0f);

    // Whole-number levels survive a write-back of the value read, and keep the preset.
    for (int i = 0; i < REVERB_PARAMETER_COUNT; ++i)
        f.setParameter(static_cast<P>(i), f.parameter(static_cast<P>(i)));
    // Writing an equal value does not count as a change, so it must not switch the filter to the
    // user preset as a real change does.
    EXPECT_EQ(f.preset(), 1);

    f.setPreset(ReverbFilter::PRESET_USER); // keeps the values the sliders show
    EXPECT_EQ(f.preset(), ReverbFilter::PRESET_USER);
    EXPECT_EQ(f.reverbLevel(), 200.0f);
    // Numbers outside 0 to 27 are ignored and leave the preset as it was.
    f.setPreset(28);
    f.setPreset(-1);
    EXPECT_EQ(f.preset(), ReverbFilter::PRESET_USER);
}

TEST(ReverbFilter, ParametersAreClampedToTheirRangesAndMakeTheUserPreset) {
    struct Case {
        P p;
        float min, max;
    };
    const Case ranges[] = {{P::DryLevel, -10000, 0},
                           {P::Room, -10000, 0},
                           {P::RoomHF, -10000, 0},
                           {P::RoomLF, -10000, 0},
                           {P::DecayTime, 0.1f, 20},
                           {P::DecayHFRatio, 0.1f, 2},
                           {P::ReflectionsLevel, -10000, 1000},
                           {P::ReflectionsDelay, 0, 0.3f},
                           {P::ReverbLevel, -10000, 2000},
                           {P::ReverbDelay, 0, 0.1f},
                           {P::HFReference, 1000, 20000},
                           {P::LFReference, 20, 1000},
                           {P::Diffusion, 0, 100},
                           {P::Density, 0, 100}};
    for (const auto& c : ranges) {
        ReverbFilter f;
        // A new filter already has the user preset, so it starts from another one here to make the
        // switch visible.
        f.setPreset(2);
        // Goes 1000 past the end in the parameter's own unit: a decay of 1020 s must read back as
        // 20, an HF reference of 21000 Hz as 20000.
        f.setParameter(c.p, c.max + 1000.0f);
        EXPECT_EQ(f.parameter(c.p), c.max) << ReverbSettings::name(c.p);
        f.setParameter(c.p, c.min - 1000.0f);
        EXPECT_EQ(f.parameter(c.p), c.min) << ReverbSettings::name(c.p);
        EXPECT_EQ(f.preset(), ReverbFilter::PRESET_USER) << "a changed value is the user's";
        // NaN fails every ordered comparison, so a plain clamp could let it through and into the
        // filter's state. Here the parameter must still read its minimum.
        f.setParameter(c.p, NAN);
        EXPECT_EQ(f.parameter(c.p), c.min);
    }
}

TEST(ReverbFilter, EveryPresetDecaysWithItsDecayTime) {
    // Leaves out 0, which only passes the signal on, and 27, the user preset, which keeps whatever
    // values are set.
    for (int preset = 1; preset <= 26; ++preset) {
        ReverbFilter f;
        f.prepare(RATE, 2, 4096);
        f.setPreset(preset);
        // The direct sound and the reflections would add energy at the very start and shift the -5
        // dB mark, so only the late reverb is left to measure.
        f.setDryLevel(-10000.0f);
        f.setReflectionsLevel(-10000.0f);
        const double decay = f.decayTime();
        // Long enough for the curve to pass -25 dB well before the cut end bends it down: a 1 s
        // decay gets 1.1 s, a 20 s decay 12.5 s, in which it falls by 37.5 dB.
        const auto ir = run(f, impulse(std::size_t((0.6 * decay + 0.5) * RATE)));
        const double measured = rt60(ir);
        // The tolerance grows with the decay: Cave's 2.91 s may measure from about 2.47 to 3.35 s.
        EXPECT_NEAR(measured, decay, 0.15 * decay) << ReverbFilter::presetNames()[preset];
    }
}

TEST(ReverbFilter, DecayAtHfReferenceFollowsTheRatio) {
    // Decay Time x Decay HF Ratio around HF Reference, below and above 1; the low band keeps
    // Decay Time.
    for (float ratio : {0.5f, 0.83f, 1.5f}) {
        SCOPED_TRACE(ratio);
        ReverbFilter f;
        f.prepare(RATE, 2, 4096);
        f.setDryLevel(-10000.0f);
        f.setDecayTime(2.0f);
        f.setDecayHFRatio(ratio);
        const auto ir = run(f, impulse(3 * RATE));
        // Measured at 5000 Hz, the default HF Reference, which is not changed here. A ratio of 0.5
        // expects 1 s, give or take 0.2 s, and 1.5 expects 3 s, give or take 0.6 s.
        EXPECT_NEAR(rt60Around(ir, 5000.0), 2.0 * ratio, 0.2 * 2.0 * ratio);
        EXPECT_NEAR(rt60(ir), 2.0, 0.15 * 2.0);
    }
}

TEST(ReverbFilter, ReflectionsAndLateReverbStartAtTheirDelays) {
    struct Case {
        float reflections, reverb;
    };
    // Covers no delay at all, ordinary values and both upper limits. The longest sum, 0.4 s or
    // 19200 samples, still falls within the half second that is rendered.
    const Case cases[] = {{0.0f, 0.0f}, {0.007f, 0.011f}, {0.05f, 0.03f}, {0.3f, 0.1f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.reflections << " + " << c.reverb);
        ReverbFilter early;
        early.prepare(RATE, 2, 4096);
        early.setDryLevel(-10000.0f);
        early.setReflectionsLevel(0.0f);
        early.setReverbLevel(-10000.0f);
        early.setReflectionsDelay(c.reflections);
        // Set although the late reverb is silent, to show that it does not move the reflections.
        early.setReverbDelay(c.reverb);
        const auto e = run(early, impulse(RATE / 2));
        // Rounded, because the float product can land just beside the whole number: 0.007 s is
        // sample 336.
        EXPECT_EQ(firstNonZero(e.left), std::size_t(std::lround(c.reflections * RATE)));
        EXPECT_GT(firstNonZero(e.right), firstNonZero(e.left)); // taps alternate sides

        // The reflections stay at their default of -10000, so the first sound is the late
        // reverb's.
        ReverbFilter late;
        late.prepare(RATE, 2, 4096);
        late.setDryLevel(-10000.0f);
        late.setReverbLevel(0.0f);
        late.setReflectionsDelay(c.reflections);
        late.setReverbDelay(c.reverb);
        const auto l = run(late, impulse(RATE / 2));
        // The reverb delay counts from the reflections delay, not from the direct sound: 0.007 +
        // 0.011 s gives 336 + 528 = sample 864. Unlike the reflections, the late reverb must start
        // on both sides at once.
        const std::size_t onset = std::size_t(std::lround((c.reflections + c.reverb) * RATE));
        EXPECT_EQ(firstNonZero(l.left), onset);
        EXPECT_EQ(firstNonZero(l.right), onset);
    }
}

TEST(ReverbFilter, DryLevelSetsTheDirectPath) {
    // Neither filter in this test is prepared beforehand, so process() has to work without it.
    ReverbFilter off;
    off.setPreset(ReverbFilter::PRESET_OFF);
    std::vector<float> noise(2048);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (float& v : noise)
        v = u(rng);
    const auto passed = run(off, noise);
    EXPECT_EQ(passed.left, noise) << "the off preset passes the signal unchanged";
    EXPECT_EQ(passed.right, noise);

    ReverbFilter silent;
    silent.setDryLevel(-10000.0f);
    // Room at its minimum mutes reflections and late reverb together, and Dry Level mutes the
    // direct path, so nothing may be left. A gain of -100 dB would be 0.00001, and the noise would
    // still show.
    silent.setRoom(-10000.0f);
    const auto none = run(silent, noise);
    for (float v : none.left)
        ASSERT_EQ(v, 0.0f) << "-10000 mB is silence, not -100 dB";
}

TEST(ReverbFilter, StableAndFiniteAtTheParameterLimits) {
    std::vector<ReverbSettings> extremes;
    ReverbSettings lo, hi;
    for (int i = 0; i < REVERB_PARAMETER_COUNT; ++i) {
        // Written straight into the array, past set(); the values are the limits themselves and
        // need no clamping.
        lo.values[i] = ReverbSettings::minimum(static_cast<P>(i));
        hi.values[i] = ReverbSettings::maximum(static_cast<P>(i));
    }
    extremes.push_back(lo);
    extremes.push_back(hi);
    ReverbSettings sparse = hi; // longest, loudest, sparsest
    sparse.set(P::Density, 0);
    sparse.set(P::Diffusion, 0);
    sparse.set(P::HFReference, 1000);
    extremes.push_back(sparse);
    ReverbSettings dark = hi;
    // The opposite stress to the sparse case: the lows ring for the full 20 s while the highs die
    // in a tenth of that, so the damping in the loop works at its hardest.
    dark.set(P::DecayHFRatio, 0.1f);
    dark.set(P::LFReference, 20);
    dark.set(P::RoomHF, -10000);
    extremes.push_back(dark);

    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<float> input(RATE * 3, 0.0f);
    // Noise for half a second, then 2.5 s of silence in which the tail must hold or fall.
    for (int i = 0; i < RATE / 2; ++i)
        input[i] = u(rng);
    for (const auto& s : extremes) {
        ReverbFilter f;
        f.prepare(RATE, 2, 4096);
        f.setSettings(s);
        const auto out = run(f, input);
        float peakLate = 0.0f;
        for (std::size_t i = 0; i < out.left.size(); ++i) {
            for (float v : {out.left[i], out.right[i]}) {
                ASSERT_TRUE(std::isfinite(v)) << i;
                // Subnormal numbers make arithmetic very slow on many processors, so a fading tail
                // may not pass through them on its way to zero.
                ASSERT_NE(std::fpclassify(v), FP_SUBNORMAL) << i;
                // The input stops at 0.5 s and the longest delays add 0.4 s, so after 1 s nothing
                // new enters and only the tail is measured.
                if (i > std::size_t(RATE))
                    peakLate = std::max(peakLate, std::fabs(v));
            }
        }
        // Bounded: the late tail does not grow once the input stops (20 s decay, +30 dB gain).
        EXPECT_LT(peakLate, 200.0f);
    }
    // A decaying tail ends in true zeros, not denormals.
    ReverbFilter f;
    f.prepare(RATE, 2, 4096);
    // Four seconds are 40 decay times, far below the smallest float, so the last sample can only
    // be an exact zero.
    f.setDecayTime(0.1f);
    const auto out = run(f, impulse(RATE * 4));
    EXPECT_EQ(out.left.back(), 0.0f);
}

TEST(ReverbFilter, RunsAtOtherRatesAndOnMono) {
    ReverbFilter f;
    f.prepare(44100, 1, 1024);
    f.setDryLevel(-10000.0f);
    f.setReflectionsDelay(0.1f);
    f.setReverbDelay(0.0f);
    std::vector<float> x(44100, 0.0f);
    x[0] = 1.0f;
    f.process(x.data(), 1024, 1);
    // Goes on in place from the second block; the last one has 68 frames, since 43 * 1024 = 44032.
    for (std::size_t i = 1024; i < x.size(); i += 1024)
        f.process(x.data() + i, int(std::min<std::size_t>(1024, x.size() - i)), 1);
    // 0.1 s at this rate. A delay worked out for 48 kHz would start at 4800 instead.
    EXPECT_EQ(firstNonZero(x), 4410u);
}

} // namespace

namespace {

TEST(ReverbFilter, MovingADelayFadesInsteadOfJumping) {
    // A steady tone through the reflections only. Each move of their delay by half a period
    // would turn the output over at once if the taps jumped; several moves, so that one of them
    // lands away from a zero crossing.
    ReverbFilter f;
    f.prepare(RATE, 2, 4096);
    f.setDryLevel(-10000.0f);
    f.setReflectionsLevel(0.0f);
    f.setReverbLevel(-10000.0f);
    f.setReflectionsDelay(0.02f);
    constexpr double HZ = 200.0; // 240 samples a period
    std::vector<float> tone(RATE);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * float(std::sin(2 * M_PI * HZ * double(i) / RATE));

    std::vector<float> block(512), left;
    std::vector<std::size_t> moves;
    // Takes whole blocks only, so `left` ends a little before the tone does.
    for (std::size_t start = 0; start + 256 <= tone.size(); start += 256) {
        const std::size_t b = start / 256;
        // Gives eight moves, at blocks 40, 60 and so on to 180. They lie 5120 samples apart, 21
        // and a third periods, so they meet the tone at three different points of its cycle. The
        // first goes to 0.0225, away from the 0.02 set above, so it is a real change.
        if (b >= 40 && b % 20 == 0) {
            f.setReflectionsDelay((b / 20) % 2 ? 0.02f : 0.0225f); // 120 samples apart
            moves.push_back(start);
        }
        for (std::size_t i = 0; i < 256; ++i)
            block[2 * i] = block[2 * i + 1] = tone[start + i];
        f.process(block.data(), 256, 2);
        for (std::size_t i = 0; i < 256; ++i)
            left.push_back(block[2 * i]);
    }
    float steady = 0.0f, around = 0.0f;
    // The largest step between neighbouring samples before any move, taken from block 20 on, when
    // the reflections have long built up.
    for (std::size_t i = 256 * 20; i < 256 * 40; ++i)
        steady = std::max(steady, std::fabs(left[i] - left[i - 1]));
    for (std::size_t m : moves)
        for (std::size_t i = m; i < m + 256; ++i)
            around = std::max(around, std::fabs(left[i] - left[i - 1]));
    ASSERT_GE(moves.size(), 4u);
    // With silent output both figures would be zero, and the comparison below would say nothing.
    EXPECT_GT(steady, 0.0f);
    // At 240 samples a period, a sine's steepest step is about 0.026 of its amplitude, while a
    // jump by half a period can step by twice the amplitude. The factor 1.5 leaves room for the
    // slope of the fade itself.
    EXPECT_LT(around, 1.5f * steady);
}

} // namespace

namespace {

TEST(ReverbFilter, AReverbThatFellSilentAnswersTheNextNoteAsANewOneDoes) {
    // A burst, then 8 s later a second one, on a filter whose first tail has long died away
    // (where it idles): the second answers sample for sample as on a new filter, and still
    // sounds a second later. Also when the second is so quiet (-340 dB, its tail soon below
    // what is kept) that anything the first left behind would show.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-0.5f, 0.5f);
    std::vector<float> burst(RATE, 0.0f);
    for (int i = 0; i < 300; ++i)
        burst[std::size_t(i)] = u(rng);

    // Both filters come from here, so they differ only in what they have played before.
    const auto make = [] {
        auto f = std::make_unique<ReverbFilter>();
        f->prepare(RATE, 2, 4096);
        f->setPreset(3); // Room
        f->setDecayTime(0.5f);
        return f;
    };
    for (float level : {1.0f, 1e-17f}) {
        SCOPED_TRACE(level);
        std::vector<float> second = burst;
        for (float& v : second)
            v *= level;
        auto fresh = make();
        const auto alone = run(*fresh, second);

        auto idling = make();
        // The second burst has to start on a block boundary, as it does for the fresh filter;
        // otherwise run() would cut it into different blocks and the two outputs might differ for
        // that reason alone.
        const std::size_t start = 1313 * 256; // 7 s on, where a 256-frame block starts
        std::vector<float> both(start + RATE, 0.0f);
        std::copy(burst.begin(), burst.end(), both.begin());
        std::copy(second.begin(), second.end(), both.begin() + std::ptrdiff_t(start));
        const auto out = run(*idling, both);

        // Compared exactly, with no tolerance: a leftover in any delay line or filter state would
        // show in the last bits.
        EXPECT_EQ(std::vector<float>(out.left.begin() + std::ptrdiff_t(start), out.left.end()),
                  alone.left);
        EXPECT_EQ(std::vector<float>(out.right.begin() + std::ptrdiff_t(start), out.right.end()),
                  alone.right);
        // Two silent outputs would also be equal, so the tail must still be sounding: at the last
        // sample for the loud burst, and at 0.1 s for the quiet one, which fades out much sooner.
        EXPECT_NE(alone.left[level == 1.0f ? RATE - 1 : RATE / 10], 0.0f);
        // By 6 s the 0.5 s decay has run twelve times over, 720 dB down, so the stretch before the
        // second burst must be exact zeros.
        for (std::size_t i = std::size_t(6 * RATE); i < start; ++i)
            ASSERT_EQ(out.left[i], 0.0f) << "the first tail has gone by then";
    }
}

} // namespace
