// The engine rendered through the manual pump: what comes out of the mixer, block by block.
// These engines leave the output limiter out, so frames line up with the commands' block
// boundaries; LimiterTest covers the engine with its limiter.

#include "AudioTestUtil.h"

#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioError.h"
#include "platform/audio/AudioTap.h"
#include "platform/audio/ManualDevice.h"
#include "platform/audio/ReverbFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace tonvale::audio;
using namespace tonvale::audio::test;

namespace {

// Commands go to voices between blocks, then a block is pumped and its interleaved values are
// compared with ones worked out by hand; nothing is rendered between pumps, so timing is exact to
// the frame. The fixture holds one engine and a pointer to the device inside it, and makeEngine
// replaces both together. Many expectations rest on the de-click ramp of about 96 frames, which
// fits in a 256-frame block, so a sound that was stopped, replaced or paused is gone by the block
// after. AudioEngine::update() is a separate step, needed where replaced sample data must be
// freed.
constexpr int RATE = 48000;
// 256 frames at 48000 Hz last 5.3 ms, longer than the 2 ms ramp. With a shorter block, the tests
// that expect a finished fade after one block would fail.
constexpr int BLOCK = 256;

class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override { makeEngine({RATE, BLOCK, 2}); }

    // Builds the engine afresh for a test that needs another format or other limits. The limiter
    // is switched off whatever the caller passes; the other limits are kept.
    void makeEngine(AudioConfiguration config, AudioEngine::Limits limits = {}) {
        limits.outputLimiter = false;
        // The old engine and its device go first, so `pump` dangles until it is set below. Voices
        // a test still holds outlive their engine here, as `empty` and `none` do in
        // BadInputGivesSilentVoicesNotCrashes.
        engine.reset();
        auto device = std::make_unique<ManualDevice>(RATE, BLOCK);
        // Taken before the move, since the engine owns the device from then on.
        pump = device.get();
        engine = std::make_unique<AudioEngine>(std::move(device), config, limits);
    }

    // One block, copied (the pump's view is overwritten by the next pump).
    std::vector<float> block(int frames = BLOCK) {
        // Gives frames times channels values: 512 for a stereo block of 256 frames, 256 for a mono
        // one.
        auto s = pump->pump(frames);
        return {s.begin(), s.end()};
    }

    std::unique_ptr<AudioEngine> engine;
    // Not owned: it points into the current engine's device and is valid until the next
    // makeEngine.
    ManualDevice* pump = nullptr;
};

TEST_F(EngineTest, PlayedVoiceSoundsFromTheFirstFrameOfTheNextBlock) {
    auto voice = engine->createVoice();
    voice->setSample(constantSample(0.5f, 10000));
    // Set before play, so it applies in full at the first frame: 0.5 x 0.8 = 0.4. A glide from
    // full volume would start near 0.5 instead.
    voice->setVolume(0.8f);
    voice->play();
    EXPECT_TRUE(voice->isPlaying()) << "state must read back before the audio thread runs";

    auto out = block();
    // Latency: the first frame after the command already carries the sample.
    EXPECT_FLOAT_EQ(at(out, 2, 0, 0), 0.4f);
    EXPECT_FLOAT_EQ(at(out, 2, 0, 1), 0.4f);
    EXPECT_FLOAT_EQ(at(out, 2, BLOCK - 1, 1), 0.4f);
}

TEST_F(EngineTest, PlayRestartsTheSampleFromItsStartWhileSounding) {
    auto voice = engine->createVoice();
    // The 200-frame head ends inside the first block, so the second is silent and the restart has
    // no old sound to fade. That is why exact values can be expected after it.
    voice->setSample(stepSample(1.0f, 200, 20000));
    voice->play();
    block();
    auto past = block(); // frames 256..511: past the head, silent
    EXPECT_FLOAT_EQ(peak(past), 0.0f);

    voice->play();
    auto again = block();
    EXPECT_FLOAT_EQ(at(again, 2, 0), 1.0f);
    EXPECT_FLOAT_EQ(at(again, 2, 199), 1.0f);
    // The head is again exactly 200 frames long, which shows that reading began at frame 0.
    EXPECT_FLOAT_EQ(at(again, 2, 200), 0.0f);
    EXPECT_TRUE(voice->isPlaying());
}

TEST_F(EngineTest, RestartFadesTheOldSoundInsteadOfCuttingIt) {
    auto voice = engine->createVoice();
    voice->setSample(sineSample(440.0, 48000, RATE, 0.5f));
    voice->play();
    block();
    auto before = block();
    voice->play();
    auto after = block();
    // The sine at its restart is 0; the old sound glides out, so the first step is small.
    const float jump = std::fabs(at(after, 2, 0) - at(before, 2, BLOCK - 1));
    // The sine itself moves by at most 0.5 x 2 pi x 440 / 48000 = 0.029 a frame. The old sound
    // stands near -0.46 at the end of `before`, so a hard cut would far exceed the limit.
    EXPECT_LT(jump, 0.06f);
}

// The largest change from one frame to the next over `frames` of channel 0.
float largestStep(const std::vector<float>& before, const std::vector<float>& after) {
    // The last but one value is channel 0 of the final stereo frame, so the step across the block
    // boundary counts too. `before` must hold at least one frame.
    float last = before[before.size() - 2], step = 0.0f;
    for (std::size_t f = 0; f < after.size() / 2; ++f) {
        step = std::max(step, std::fabs(after[2 * f] - last));
        last = after[2 * f];
    }
    return step;
}

// A new instrument reaches the bars while they ring: the old sound glides out over the ~2 ms
// de-click ramp (96 frames here), with or without a strike of the new sample at once.
TEST_F(EngineTest, ReplacingTheSampleFadesTheRingingSoundOut) {
    for (const bool strikeAgain : {false, true}) {
        SCOPED_TRACE(strikeAgain ? "replaced and struck" : "replaced");
        auto voice = engine->createVoice();
        voice->setSample(constantSample(0.8f, 48000));
        voice->play();
        auto before = block();
        voice->setSample(constantSample(0.0f, 48000)); // silent, so only the old sound shows
        if (strikeAgain)
            voice->play();
        auto after = block();
        // One ramp step down from 0.8 is about 0.79, so the first frame must still be close to the
        // old level.
        EXPECT_GT(at(after, 2, 0), 0.7f) << "cut instead of faded";
        // 0.8 over 96 frames is 0.0083 a frame; a cut would be a step of 0.8.
        EXPECT_LT(largestStep(before, after), 0.8f / 96.0f * 1.05f);
        EXPECT_FLOAT_EQ(at(after, 2, 100), 0.0f) << "still sounding after the ramp";
        EXPECT_FLOAT_EQ(peak(block()), 0.0f);
    }
}

TEST_F(EngineTest, DestroyingARingingVoiceFadesItOut) {
    auto voice = engine->createVoice();
    voice->setSample(constantSample(0.8f, 48000));
    voice->play();
    auto before = block();
    // The test now holds neither the voice nor its sample, so the fade has to read data the engine
    // keeps alive.
    voice.reset();
    auto after = block();
    EXPECT_LT(largestStep(before, after), 0.8f / 96.0f * 1.05f);
    EXPECT_FLOAT_EQ(peak(block()), 0.0f);
}

// The replaced data are read by the fade, so they live until a block has been rendered after
// the replacement, and are then freed by the main thread's housekeeping.
TEST_F(EngineTest, ReplacedDataLiveUntilTheFadeIsOver) {
    auto voice = engine->createVoice();
    std::weak_ptr<const Playable> old;
    {
        // The scope ends the test's own hold on the sample; otherwise the weak pointer could not
        // expire at the end.
        auto first = constantSample(0.8f, 48000);
        old = first->playableAt(RATE);
        voice->setSample(first);
    }
    voice->play();
    block();
    voice->setSample(constantSample(0.2f, 48000));
    // Housekeeping before the next block must not free the old data, because the fade that reads
    // them has yet to be rendered.
    engine->update();
    EXPECT_FALSE(old.expired()) << "freed before the fade has run";
    block();
    EXPECT_FALSE(old.expired()) << "freed by the audio thread, not the main thread";
    // The fade has run by now, so this second call is the one that lets the data go.
    engine->update();
    EXPECT_TRUE(old.expired());
}

TEST_F(EngineTest, PauseHoldsThePositionAndResumeContinues) {
    auto voice = engine->createVoice();
    voice->setSample(constantSample(0.5f, 2000));
    voice->play();
    block();
    voice->pause();
    EXPECT_FALSE(voice->isPlaying());
    EXPECT_TRUE(voice->isPaused());

    auto fading = block();
    EXPECT_GT(at(fading, 2, 0), 0.0f);               // no cut: glides down
    EXPECT_FLOAT_EQ(at(fading, 2, BLOCK - 1), 0.0f); // silent within the block
    EXPECT_FLOAT_EQ(peak(block()), 0.0f);
    EXPECT_TRUE(voice->isPaused());

    voice->resume();
    EXPECT_TRUE(voice->isPlaying());
    // The rest of the sample: 2000 frames minus what had played, give or take the two fades.
    int sounding = 0;
    // Twelve blocks are 3072 frames, more than what is left of the sample, so the voice reaches
    // its end inside the loop.
    for (int i = 0; i < 12; ++i) {
        auto out = block();
        for (int f = 0; f < BLOCK; ++f)
            sounding += at(out, 2, f) != 0.0f;
    }
    // 256 + 96 = 352 frames used, which leaves 1648 to be heard. The fade-out counts because the
    // position moves on while it sounds; the tolerance of 4 covers zero values at the ends of the
    // fades.
    const int played = BLOCK + 96; // first block plus the fade-out
    EXPECT_NEAR(sounding, 2000 - played, 4);
    EXPECT_FALSE(voice->isPlaying());
    EXPECT_FALSE(voice->isPaused());
}

TEST_F(EngineTest, IsPlayingTurnsFalseWhenTheSampleEnds) {
    auto voice = engine->createVoice();
    voice->setSample(constantSample(0.25f, 300));
    voice->play();
    auto first = block();
    EXPECT_TRUE(voice->isPlaying());
    auto second = block();
    EXPECT_FALSE(voice->isPlaying());
    // The first block takes 256 of the 300 frames, so the last one is frame 43 of the second
    // block. It is still at full level: a sample's natural end gets no fade.
    EXPECT_FLOAT_EQ(at(second, 2, 300 - BLOCK - 1), 0.25f);
    EXPECT_FLOAT_EQ(at(second, 2, 300 - BLOCK), 0.0f);
}

TEST_F(EngineTest, VolumeZeroSilencesWithinOneBlockWithoutStopping) {
    // 64 frames are fewer than the 96 of the de-click ramp, yet the last frame must be zero there
    // too, so the volume glide has to fit the block.
    for (int buffer : {256, 1024, 64}) {
        SCOPED_TRACE(buffer);
        makeEngine({RATE, buffer, 2});
        auto voice = engine->createVoice();
        voice->setSample(constantSample(0.5f, 48000));
        voice->play();
        block(buffer);
        voice->setVolume(0.0f);
        auto out = block(buffer);
        EXPECT_GT(at(out, 2, 0), 0.0f) << "the change glides";
        EXPECT_FLOAT_EQ(at(out, 2, buffer - 1), 0.0f);
        EXPECT_FLOAT_EQ(peak(block(buffer)), 0.0f);
        EXPECT_TRUE(voice->isPlaying()) << "silenced, not stopped";
    }
}

TEST_F(EngineTest, VolumeChangeGlidesOverAFewMilliseconds) {
    auto voice = engine->createVoice();
    voice->setSample(constantSample(1.0f, 48000));
    voice->play();
    block();
    voice->setVolume(0.2f);
    auto out = block();
    // Hides the function of the same name for the rest of this test.
    float largestStep = 0.0f;
    for (int f = 1; f < BLOCK; ++f)
        largestStep = std::max(largestStep, std::fabs(at(out, 2, f) - at(out, 2, f - 1)));
    EXPECT_LT(largestStep, 0.8f / 40.0f);   // at least 40 frames of glide
    EXPECT_FLOAT_EQ(at(out, 2, 200), 0.2f); // done well within 5 ms
}

TEST_F(EngineTest, StopFadesOutRewindsAndKeepsTheSample) {
    auto voice = engine->createVoice();
    auto sample = stepSample(1.0f, 40000, 48000);
    voice->setSample(sample);
    voice->play();
    block();
    voice->stop();
    EXPECT_FALSE(voice->isPlaying());
    auto out = block();
    EXPECT_GT(at(out, 2, 0), 0.9f);
    EXPECT_LT(at(out, 2, 50), at(out, 2, 10));
    // Frame 150 lies past the 96-frame ramp, while the sample's own data stay at 1 for 40000
    // frames, so the silence comes from the stop.
    EXPECT_FLOAT_EQ(at(out, 2, 150), 0.0f);
    EXPECT_EQ(voice->sample(), sample);

    voice->play(); // from the start again
    EXPECT_FLOAT_EQ(at(block(), 2, 0), 1.0f);
}

TEST_F(EngineTest, VoicesMixByAddition) {
    auto a = engine->createVoice();
    auto b = engine->createVoice();
    a->setSample(constantSample(0.25f, 1000));
    // One mono and one stereo sample: the mono one reaches both channels at full level, and the
    // sum 0.25 + 0.5 is not scaled by the number of voices.
    b->setSample(constantSample(0.5f, 1000, RATE, 2));
    a->play();
    b->play();
    auto out = block();
    EXPECT_FLOAT_EQ(at(out, 2, 10, 0), 0.75f);
    EXPECT_FLOAT_EQ(at(out, 2, 10, 1), 0.75f);
}

TEST_F(EngineTest, SamplesAtAnotherRateAreConvertedOnceAndKeptAsGiven) {
    constexpr int SRC = 44100;
    auto sine = sineSample(1000.0, SRC / 2, SRC); // half a second at 44.1 kHz
    auto a = engine->createVoice();
    auto b = engine->createVoice();
    a->setSample(sine);
    b->setSample(sine);
    // The voice hands back the very object it was given, still at 44100 Hz, not the converted data
    // it plays.
    EXPECT_EQ(a->sample(), sine);
    EXPECT_EQ(a->sample()->rate(), SRC);

    a->play();
    std::vector<float> left;
    // Ends because rendering reaches the sample's end, which turns isPlaying false; without the
    // pump inside, it would loop forever.
    while (a->isPlaying()) {
        auto out = block();
        for (int f = 0; f < BLOCK; ++f)
            left.push_back(at(out, 2, f));
    }
    // Half a second at the output rate, and still 1 kHz there.
    std::size_t last = 0;
    // Finds the last audible frame; the threshold passes over the silence that fills up the last
    // block. 22050 frames at 44100 Hz become 24000 at 48000 Hz.
    for (std::size_t i = 0; i < left.size(); ++i)
        if (std::fabs(left[i]) > 1e-3f)
            last = i;
    EXPECT_NEAR(double(last), RATE / 2.0, 64.0);
    int crossings = 0;
    // Starts 1000 frames in, clear of the sample's beginning, and spans 4800 frames. Played
    // without conversion, the tone would be at 1088 Hz and give about 218 sign changes instead of
    // 200.
    for (std::size_t i = 1000; i < 1000 + RATE / 10; ++i)
        crossings += (left[i - 1] < 0) != (left[i] < 0);
    EXPECT_NEAR(crossings, 200, 2); // 100 periods in 0.1 s
}

TEST_F(EngineTest, BadInputGivesSilentVoicesNotCrashes) {
    auto empty = engine->createVoice();
    // A sample of no frames: play leaves the voice stopped.
    empty->setSample(constantSample(1.0f, 0));
    empty->play();
    EXPECT_FALSE(empty->isPlaying());
    auto none = engine->createVoice();
    none->play();
    none->pause();
    none->resume();
    EXPECT_FALSE(none->isPlaying());
    EXPECT_FLOAT_EQ(peak(block()), 0.0f);

    makeEngine({RATE, BLOCK, 2}, {.maxVoices = 2});
    auto v1 = engine->createVoice();
    auto v2 = engine->createVoice();
    auto v3 = engine->createVoice();
    EXPECT_TRUE(v2->hasSlot());
    // Beyond the limit createVoice still returns a voice, but one without a slot, whose calls have
    // no audible effect.
    EXPECT_FALSE(v3->hasSlot());
    v3->setSample(constantSample(1.0f, 1000));
    v3->play();
    EXPECT_FALSE(v3->isPlaying());
    EXPECT_FLOAT_EQ(peak(block()), 0.0f);
    v1.reset(); // its slot comes free for the next voice
    auto v4 = engine->createVoice();
    EXPECT_TRUE(v4->hasSlot());
}

TEST_F(EngineTest, DestroyingAPlayingVoiceSilencesItsSlot) {
    auto voice = engine->createVoice();
    voice->setSample(constantSample(0.5f, 48000));
    voice->play();
    block();
    voice.reset();
    // Gives the fade-out a block to finish, so the one after must be fully silent.
    block();
    EXPECT_FLOAT_EQ(peak(block()), 0.0f);
    auto next = engine->createVoice(); // same slot, fresh state
    EXPECT_FALSE(next->isPlaying());
    EXPECT_EQ(next->sample(), nullptr);
}

TEST_F(EngineTest, CommandsBeyondTheQueueWaitInOrder) {
    // No block is rendered while the commands pile up, so far more than 64 of them have to wait
    // outside the queue.
    makeEngine({RATE, BLOCK, 2}, {.commandCapacity = 64});
    auto voice = engine->createVoice();
    voice->setSample(constantSample(1.0f, 48000));
    for (int i = 0; i < 1000; ++i)
        voice->setVolume(float(i % 7) / 10.0f);
    // The loop ends on 999 % 7 = 5, a volume of 0.5. Hearing 0.3 at the first frame shows that
    // this later command was neither lost nor overtaken, and that one block works through the
    // whole backlog.
    voice->setVolume(0.3f);
    voice->play();
    EXPECT_TRUE(voice->isPlaying());
    auto out = block();
    EXPECT_FLOAT_EQ(at(out, 2, 0), 0.3f);
    EXPECT_TRUE(voice->isPlaying());
}

TEST_F(EngineTest, FiltersRunInAttachOrder) {
    // The taps write into these locals and two stay attached when the test ends, so nothing may be
    // pumped after its body returns.
    std::vector<float> heardBefore, heardAfter;
    int channelsSeen = 0;
    auto before = std::make_shared<AudioTap>([&](std::span<const float> d, int ch) {
        heardBefore.assign(d.begin(), d.end());
        channelsSeen = ch;
    });
    auto reverb = std::make_shared<ReverbFilter>();
    reverb->setDryLevel(-10000.0f);
    // With no delay, the reverb's own sound falls inside the single block that is checked below.
    reverb->setReverbDelay(0.0f);
    auto after = std::make_shared<AudioTap>(
        [&](std::span<const float> d, int) { heardAfter.assign(d.begin(), d.end()); });
    engine->attachFilter(before);
    engine->attachFilter(reverb);
    engine->attachFilter(after);
    engine->attachFilter(before); // already there: no second copy
    ASSERT_EQ(engine->filters().size(), 3u);

    auto voice = engine->createVoice();
    voice->setSample(stepSample(1.0f, 1, 48000)); // an impulse
    voice->play();
    auto out = block();

    EXPECT_EQ(channelsSeen, 2);
    // Stops the test here if the tap was not called, before the vector is indexed.
    ASSERT_EQ(heardBefore.size(), std::size_t(BLOCK * 2));
    EXPECT_FLOAT_EQ(heardBefore[0], 1.0f); // the dry mix
    EXPECT_FLOAT_EQ(heardBefore[2], 0.0f);
    // Exact equality holds because the limiter is left out: nothing changes the mix after the last
    // filter.
    EXPECT_EQ(heardAfter, std::vector<float>(out.begin(), out.end())); // the final output
    EXPECT_NE(heardAfter[0], 1.0f);                                    // dry removed by the reverb
    EXPECT_GT(peak(heardAfter), 0.0f);                                 // the reverb's own sound

    engine->detachFilter(after);
    // Emptied so that it stays empty only if the detached tap is no longer called.
    heardAfter.clear();
    block();
    EXPECT_TRUE(heardAfter.empty());
    EXPECT_EQ(engine->filters().size(), 2u);
}

TEST_F(EngineTest, AReattachedTapComesAfterTheReverb) {
    // The recorder's refresh: tap first, then the reverb, then the tap again at the end.
    std::vector<float> heard;
    auto tap = std::make_shared<AudioTap>(
        [&](std::span<const float> d, int) { heard.assign(d.begin(), d.end()); });
    engine->attachFilter(tap);
    auto reverb = std::make_shared<ReverbFilter>();
    reverb->setDryLevel(-10000.0f);
    engine->attachFilter(reverb);
    // Attaching a filter that is already there does not move it, so it has to be detached first to
    // end up behind the reverb.
    engine->detachFilter(tap);
    engine->attachFilter(tap);
    ASSERT_EQ(engine->filters().back(), tap);

    auto voice = engine->createVoice();
    voice->setSample(constantSample(0.5f, 48000));
    voice->play();
    auto out = block();
    EXPECT_EQ(heard, std::vector<float>(out.begin(), out.end()));
    EXPECT_NE(heard[0], 0.5f);
}

TEST_F(EngineTest, ReapplyingTheConfigurationKeepsEverySample) {
    std::vector<std::shared_ptr<Voice>> voices;
    std::vector<SamplePtr> samples;
    for (int i = 0; i < 8; ++i) {
        samples.push_back(constantSample(0.1f, 5000 + i, 44100));
        voices.push_back(engine->createVoice());
        voices.back()->setSample(samples.back());
    }
    // A buffer size of 0 leaves the choice to the device, and the configuration then reads back
    // its 256 frames rather than 0.
    for (int buffer : {1024, 256, 0}) {
        AudioConfiguration c = engine->configuration();
        c.bufferFrames = buffer;
        engine->applyConfiguration(c);
        EXPECT_EQ(engine->configuration().bufferFrames, buffer == 0 ? BLOCK : buffer);
        EXPECT_EQ(engine->outputSampleRate(), RATE);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(voices[i]->sample(), samples[i]);
    }
    voices[3]->play();
    // The samples are at 44100 Hz and play converted to 48000 Hz, hence a tolerance instead of an
    // exact value.
    EXPECT_NEAR(at(block(), 2, 100), 0.1f, 0.002f);
}

TEST_F(EngineTest, ARateChangeConvertsTheSamplesAgain) {
    auto voice = engine->createVoice();
    voice->setSample(constantSample(0.5f, 4410, 44100)); // 0.1 s
    // The sample was set while the engine ran at 48000 Hz, where 0.1 s takes 4800 frames. The
    // count of 4410 below shows that the voice plays data made for the new rate.
    engine->applyConfiguration({44100, BLOCK, 2});
    EXPECT_EQ(engine->outputSampleRate(), 44100);
    voice->play();
    int sounding = 0;
    for (int i = 0; i < 40; ++i) {
        auto out = block();
        for (int f = 0; f < BLOCK; ++f)
            sounding += at(out, 2, f) != 0.0f;
    }
    EXPECT_EQ(sounding, 4410); // no conversion at the sample's own rate
}

TEST_F(EngineTest, UnsupportedConfigurationsAreClearErrorsAndOutputGoesOn) {
    const AudioConfiguration bad[] = {
        {RATE, BLOCK, 6}, {1000, BLOCK, 2}, {RATE, 3, 2}, {RATE, 100000, 2}};
    auto voice = engine->createVoice();
    voice->setSample(constantSample(0.5f, 48000));
    for (const auto& c : bad) {
        EXPECT_THROW(engine->applyConfiguration(c), AudioDeviceError);
        // A refused configuration leaves the former one in force, so the voice made before the
        // failures can still play.
        EXPECT_EQ(engine->configuration(), (AudioConfiguration{RATE, BLOCK, 2}));
    }
    EXPECT_THROW(AudioEngine(std::make_unique<ManualDevice>(), {RATE, BLOCK, 0}), AudioDeviceError);
    voice->play();
    EXPECT_FLOAT_EQ(at(block(), 2, 0), 0.5f);
}

TEST_F(EngineTest, MonoOutputAveragesStereoSamples) {
    makeEngine({RATE, BLOCK, 1});
    auto voice = engine->createVoice();
    // Two stereo frames, each 1 on the left and 0 on the right, averaging 0.5.
    voice->setSample(Sample::fromFloats("lr", {1.0f, 0.0f, 1.0f, 0.0f}, 2, RATE));
    voice->play();
    auto out = block();
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_EQ(out.size(), std::size_t(BLOCK));
}

TEST_F(EngineTest, PumpSecondsCarriesFractionalFrames) {
    // At 44100 Hz a sixtieth of a second is 735 frames, so sixty calls must total 44100 with none
    // lost to rounding. The new engine also starts its renderedFrames count afresh.
    makeEngine({44100, 1024, 2});
    std::size_t frames = 0;
    for (int i = 0; i < 60; ++i)
        frames += pump->pumpSeconds(1.0 / 60.0).size() / 2;
    EXPECT_EQ(frames, 44100u);
    EXPECT_EQ(engine->renderedFrames(), 44100u);
}

} // namespace
