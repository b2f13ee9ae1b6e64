// The song renderer on hand-made bars: where notes start, how long the buffer is, which sample
// and volume a note takes, how samples add up and where the result is limited and clamped.
// Expected values are the export's own figures (a chord at 1 s starts at 44100 at x1 and 35280
// at x1.25; a last note at 10 s gives 573300 values at x1 and 764400 at x0.75) or worked by hand
// from the little samples below.
#include "song/SongRenderer.h"
#include "platform/audio/OutputLimiter.h"
#include "platform/audio/ReverbFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace {

using Note = SongNoteBuilder::SongNoteType;
using Chord = SongNoteBuilder::Chord;

// Bars whose samples and volumes the test writes down: each bar's strike sample is `strike`,
// its roll sample `roll`, with four distinct volumes so that the result says which was used.
class HandBars : public SongRenderer::BarSource {
  public:
    std::vector<float> strike{0.5f};
    std::vector<float> roll{0.25f, 0.25f};
    int strikeChannels = 1;
    std::map<int, bool> missing;
    SongRenderer::Bar b;

    const SongRenderer::Bar* bar(int midi) override {
        if (missing.count(midi))
            return nullptr;
        b.strike = {strike, strikeChannels};
        b.roll = {roll, 1};
        b.volYarnRightHand = 0.1f;
        b.volYarnLeftHand = 0.2f;
        b.volRollRightHand = 0.3f;
        b.volRollLeftHand = 0.4f;
        return &b;
    }
};

std::vector<std::size_t> nonZero(std::span<const float> v) {
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < v.size(); ++i)
        if (v[i] != 0.0f)
            at.push_back(i);
    return at;
}

TEST(SongRenderer, BufferRunsThreeSecondsPastTheLastNoteDividedByTheSpeed) {
    // Last note at 10 s: 441000 samples in.
    struct Case {
        float speed;
        std::int64_t length;
    };
    for (const Case c : {Case{1.0f, 573300}, Case{0.75f, 764400}, Case{0.5f, 1146600},
                         Case{1.5f, 382200}, Case{1.25f, 458640}}) {
        EXPECT_EQ(SongRenderer::bufferLength(441000, c.speed), c.length) << "x" << c.speed;
    }
    // The closing stretch alone: 6 s at x0.5, 2 s at x1.5.
    EXPECT_EQ(SongRenderer::bufferLength(0, 0.5f), 6 * 44100);
    EXPECT_EQ(SongRenderer::bufferLength(0, 1.5f), 2 * 44100);
}

TEST(SongRenderer, NotesStartAtTheirChordTimeDividedByTheSpeed) {
    HandBars bars;
    struct Case {
        float time, speed;
        std::size_t at;
    };
    for (const Case c : {Case{1.0f, 1.0f, 44100}, Case{1.0f, 1.25f, 35280}, Case{1.0f, 0.5f, 88200},
                         Case{2.0f, 1.5f, 58800}, Case{0.0f, 1.0f, 0}}) {
        SongRenderer r(200000);
        r.renderChord({Note(60, true, false, c.time)}, c.speed, true, bars);
        EXPECT_EQ(nonZero(r.mix()), std::vector<std::size_t>{c.at})
            << c.time << " s at x" << c.speed;
    }
}

TEST(SongRenderer, HandAndRollChooseTheSampleAndTheVolume) {
    struct Case {
        bool rightHand, isRoll, rollEnabled;
        std::vector<float> expected; // the two values from the note's start
    };
    // Strike sample {0.5}, roll sample {0.25, 0.25}; volumes: yarn 0.1 right, 0.2 left, roll 0.3
    // right, 0.4 left.
    const std::vector<Case> cases = {
        {true, false, true, {0.05f, 0.0f}},
        {true, true, true, {0.075f, 0.075f}},
        {false, false, true, {0.1f, 0.0f}},
        {false, true, true, {0.1f, 0.1f}},
        // Rolls switched off: a roll note is a strike at its hand's yarn volume.
        {true, true, false, {0.05f, 0.0f}},
        {false, true, false, {0.1f, 0.0f}},
    };
    for (const Case& c : cases) {
        HandBars bars;
        SongRenderer r(100);
        r.renderChord({Note(70, c.rightHand, c.isRoll, 0.0f)}, 1.0f, c.rollEnabled, bars);
        EXPECT_FLOAT_EQ(r.mix()[0], c.expected[0]) << c.rightHand << c.isRoll << c.rollEnabled;
        EXPECT_FLOAT_EQ(r.mix()[1], c.expected[1]) << c.rightHand << c.isRoll << c.rollEnabled;
    }
}

TEST(SongRenderer, NotesOffTheKeyboardOrWithoutABarAreSilent) {
    HandBars bars;
    bars.missing[60] = true;
    SongRenderer r(100);
    r.renderChord({Note(47, true, false, 0.0f), Note(90, true, false, 0.0f),
                   Note(60, true, false, 0.0f), Note(48, false, false, 0.0f)},
                  1.0f, true, bars);
    // Only 48, the left hand's strike: 0.2 x 0.5.
    EXPECT_EQ(nonZero(r.mix()), std::vector<std::size_t>{0});
    EXPECT_FLOAT_EQ(r.mix()[0], 0.1f);
}

TEST(SongRenderer, TwoChannelSamplesAreAveragedAndNotesAddAtFullLength) {
    HandBars bars;
    bars.strike = {0.2f, 0.4f, 0.6f, 0.0f}; // two frames of two channels
    bars.strikeChannels = 2;
    SongRenderer r(10);
    // Two notes on one bar a frame apart: the later one does not cut the earlier.
    r.renderChord({Note(60, false, false, 0.0f)}, 1.0f, true, bars);
    r.renderChord({Note(60, false, false, 1.0f / 44100.0f + 1e-7f)}, 1.0f, true, bars);
    // Left-hand yarn 0.2: frame 0 is 0.2 x (0.2 + 0.4) / 2 = 0.06, frame 1 is 0.2 x 0.6 / 2
    // = 0.06 plus the second note's first frame 0.06, frame 2 the second note's 0.06.
    ASSERT_EQ(nonZero(r.mix()), (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_FLOAT_EQ(r.mix()[0], 0.06f);
    EXPECT_FLOAT_EQ(r.mix()[1], 0.12f);
    EXPECT_FLOAT_EQ(r.mix()[2], 0.06f);
}

TEST(SongRenderer, ASampleLongerThanTheRoomLeftIsCutAtTheBufferEnd) {
    HandBars bars;
    bars.strike = std::vector<float>(1000, 1.0f);
    SongRenderer r(44100 + 10);
    r.renderChord({Note(60, true, false, 1.0f)}, 1.0f, true, bars);
    ASSERT_EQ(r.length(), 44110u);
    EXPECT_EQ(nonZero(r.mix()).size(), 10u);
    EXPECT_FLOAT_EQ(r.mix().back(), 0.1f);
    const std::span<const float> out = r.finish();
    EXPECT_EQ(out.size(), 44110u);
    EXPECT_FLOAT_EQ(out.back(), 0.1f);
}

TEST(SongRenderer, BelowTheLimiterTheResultIsThePlainSumInPlace) {
    // A quiet song: the limiter's look-ahead delay is taken back out, so every value is the sum
    // at the very index the mix put it.
    HandBars bars;
    bars.strike.assign(5000, 0.0f);
    for (std::size_t i = 0; i < bars.strike.size(); ++i)
        bars.strike[i] = 0.9f * float(std::sin(double(i) * 0.05));
    SongRenderer r(30000);
    for (float t : {0.0f, 0.1f, 0.25f, 0.3f})
        r.renderChord({Note(60, true, false, t), Note(62, false, false, t)}, 1.0f, true, bars);
    const std::vector<float> sum(r.mix().begin(), r.mix().end());
    ASSERT_LT(*std::max_element(sum.begin(), sum.end()), 0.9f); // under the threshold
    const std::span<const float> out = r.finish();
    ASSERT_EQ(out.size(), sum.size());
    EXPECT_TRUE(std::equal(out.begin(), out.end(), sum.begin()));
}

TEST(SongRenderer, OverloadsAreHeldUnderFullScaleOnlyAtTheEnd) {
    // Eight strikes of 0.5 at volume 0.1 ... at one instant, over a long quiet stretch: the sum
    // goes above 1 while mixing and only the finish brings it down, to the limiter's threshold
    // rather than a hard clip, and the music a second before is untouched.
    HandBars bars;
    bars.strike.assign(20000, 0.0f);
    for (std::size_t i = 0; i < bars.strike.size(); ++i)
        bars.strike[i] = float(std::sin(double(i) * 0.03)) * float(std::exp(-double(i) / 4000.0));
    SongRenderer r(3 * 44100);
    r.renderChord({Note(60, true, false, 0.0f)}, 1.0f, true, bars); // 0.1 peak: quiet
    Chord loud;
    for (int m = 60; m < 60 + 24; ++m)
        loud.push_back(Note(m, false, false, 1.0f)); // 24 x 0.2: peaks near 4.8
    r.renderChord(loud, 1.0f, true, bars);
    const std::vector<float> sum(r.mix().begin(), r.mix().end());
    const float mixedPeak = *std::max_element(sum.begin(), sum.end());
    EXPECT_GT(mixedPeak, 4.0f) << "nothing may be clamped while mixing";

    const std::span<const float> out = r.finish();
    float peak = 0.0f;
    for (float v : out)
        peak = std::max(peak, std::fabs(v));
    const double threshold = std::pow(10.0, tonvale::audio::OutputLimiter::THRESHOLD_DB / 20.0);
    const double ceiling = std::pow(10.0, tonvale::audio::OutputLimiter::CEILING_DB / 20.0);
    EXPECT_LE(peak, ceiling);
    EXPECT_GE(peak, threshold * 0.999) << "the loudest moment is held at the threshold";
    // The quiet note before the look-ahead of the loud chord comes out as it was mixed.
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 44000, sum.begin()));
    // The loud chord still starts where it was put, only quieter.
    EXPECT_EQ(out[44100] == 0.0f, sum[44100] == 0.0f);
    EXPECT_LT(std::fabs(out[44100 + 50]), std::fabs(sum[44100 + 50]));
}

TEST(SongRenderer, StreamedItGivesTheWholeBuffersValues) {
    // Long overlapping notes, loud enough for the limiter to work, through the reverb: handed
    // out stretch by stretch as the chords come, the values are those of the whole buffer.
    HandBars bars;
    bars.strike.assign(3 * 44100, 0.0f);
    for (std::size_t i = 0; i < bars.strike.size(); ++i)
        bars.strike[i] = float(std::sin(double(i) * 0.02)) * float(std::exp(-double(i) / 30000.0));
    bars.roll = bars.strike;
    std::vector<Chord> song;
    for (int c = 0; c < 120; ++c) {
        Chord chord;
        for (int k = 0; k < 1 + c % 5; ++k)
            chord.push_back(Note(48 + (c * 7 + k * 5) % 42, k == 0, c % 3 == 0, 0.37f * float(c)));
        song.push_back(chord);
    }
    const std::int64_t length = SongRenderer::bufferLength(
        SongNoteBuilder::timeToCount(song.back().front().timeToAppear), 1.25f);

    tonvale::audio::ReverbFilter wholeReverb, streamedReverb;
    wholeReverb.setPreset(11); // Hangar
    streamedReverb.setPreset(11);
    SongRenderer whole(length);
    std::vector<float> streamed;
    int stretches = 0;
    SongRenderer stream(
        length,
        [&](std::span<const float> v) {
            streamed.insert(streamed.end(), v.begin(), v.end());
            ++stretches;
        },
        &streamedReverb);
    for (const Chord& chord : song) {
        whole.renderChord(chord, 1.25f, true, bars);
        stream.flushBefore(SongRenderer::noteStart(chord.front().timeToAppear, 1.25f));
        stream.renderChord(chord, 1.25f, true, bars);
    }
    float peak = 0.0f;
    for (float v : whole.mix())
        peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 1.0f) << "the limiter has work to do";
    const std::span<const float> expected = whole.finish(&wholeReverb);
    EXPECT_GT(stretches, 1) << "values are handed out before the end";
    stream.finish();
    ASSERT_EQ(streamed.size(), expected.size());
    EXPECT_TRUE(std::equal(streamed.begin(), streamed.end(), expected.begin()));

    // Flushed past a note's start, the stream cannot take the note any more.
    SongRenderer late(
        length, [](std::span<const float>) {}, nullptr);
    late.flushBefore(44100);
    EXPECT_THROW(late.renderChord({Note(60, true, false, 0.5f)}, 1.0f, true, bars),
                 std::logic_error);
}

} // namespace
