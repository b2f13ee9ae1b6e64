// The SDL back end, run under SDL's dummy driver (no sound card needed): it pulls blocks from
// the engine on SDL's thread, and re-applying the buffer size restarts it with every sample kept.

#include "AudioTestUtil.h"

#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioError.h"
#include "platform/audio/AudioTap.h"
#include "platform/audio/BlockRing.h"
#include "platform/audio/ReverbFilter.h"
#include "platform/desktop/SdlAudioDevice.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

using namespace tonvale::audio;
using namespace tonvale::audio::test;

namespace {

// Waits (bounded) until SDL's thread has rendered more frames; the test checks progress, not speed.
bool rendersMore(const AudioEngine& engine) {
    const auto start = engine.renderedFrames();
    for (int i = 0; i < 500; ++i) {
        if (engine.renderedFrames() > start)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class SdlAudioDeviceTest : public ::testing::Test {
  protected:
    void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 0); }
};

TEST_F(SdlAudioDeviceTest, RendersOnSdlsThreadWithTheRequestedBuffer) {
    auto device = std::make_unique<SdlAudioDevice>();
    auto* sdl = device.get();
    AudioEngine engine(std::move(device), {48000, 256, 2});
    EXPECT_EQ(sdl->driverName(), "dummy");
    EXPECT_EQ(engine.configuration(), (AudioConfiguration{48000, 256, 2}));
    EXPECT_TRUE(rendersMore(engine));
}

TEST_F(SdlAudioDeviceTest, ReapplyingTheBufferSizeRestartsOutputAndKeepsSamples) {
    AudioEngine engine(std::make_unique<SdlAudioDevice>(), {48000, 0, 2});
    EXPECT_GT(engine.configuration().bufferFrames, 0) << "SDL's default block is reported";
    std::vector<std::shared_ptr<Voice>> voices;
    std::vector<SamplePtr> samples;
    for (int i = 0; i < 4; ++i) {
        samples.push_back(constantSample(0.1f, 48000 + i, 44100));
        voices.push_back(engine.createVoice());
        voices.back()->setSample(samples.back());
        voices.back()->play();
    }
    for (int buffer : {1024, 256}) {
        AudioConfiguration c = engine.requestedConfiguration();
        c.bufferFrames = buffer;
        engine.applyConfiguration(c);
        EXPECT_EQ(engine.configuration().bufferFrames, buffer);
        EXPECT_EQ(engine.configuration().sampleRate, 48000);
        EXPECT_TRUE(engine.device().isOpen());
        EXPECT_TRUE(rendersMore(engine));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(voices[i]->sample(), samples[i]);
    }
    voices[0]->play();
    EXPECT_TRUE(voices[0]->isPlaying());
}

TEST_F(SdlAudioDeviceTest, AFailedOpenLeavesThePreviousOutputRunning) {
    AudioEngine engine(std::make_unique<SdlAudioDevice>(), {48000, 256, 2});
    EXPECT_THROW(engine.applyConfiguration({48000, 256, 4}), AudioDeviceError);
    EXPECT_EQ(engine.configuration(), (AudioConfiguration{48000, 256, 2}));
    EXPECT_TRUE(rendersMore(engine));

    // A device name SDL does not know is a clear error from the constructor.
    EXPECT_THROW(AudioEngine(std::make_unique<SdlAudioDevice>("no such device"), {48000, 256, 2}),
                 AudioDeviceError);
}

} // namespace

namespace {

// Everything the main thread may do while SDL's thread renders: the engine hands objects to the
// audio thread and frees them only once it has let go (ASan turns a premature free into a
// failure here).
TEST_F(SdlAudioDeviceTest, MainThreadChangesWhileTheAudioThreadRuns) {
    AudioEngine engine(std::make_unique<SdlAudioDevice>(), {48000, 256, 2});
    std::atomic<long> tapped{0};
    auto tone = sineSample(440.0, 4410, 44100);
    std::vector<std::shared_ptr<Voice>> voices;
    std::vector<std::shared_ptr<AudioFilter>> attached;
    for (int round = 0; round < 200; ++round) {
        auto tap = std::make_shared<AudioTap>(
            [&](std::span<const float> d, int) { tapped += long(d.size()); });
        auto reverb = std::make_shared<ReverbFilter>();
        engine.attachFilter(tap);
        engine.attachFilter(reverb);
        reverb->setPreset(1 + round % 26);
        voices.push_back(engine.createVoice());
        voices.back()->setSample(round % 3 ? tone : constantSample(0.1f, 300, 48000));
        voices.back()->play();
        if (voices.size() > 20)
            voices.erase(voices.begin());
        if (round % 7 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        attached.push_back(round % 2 ? std::shared_ptr<AudioFilter>(tap) : reverb);
        engine.detachFilter(round % 2 ? std::shared_ptr<AudioFilter>(reverb) : tap);
        if (attached.size() > 6) {
            engine.detachFilter(attached.front());
            attached.erase(attached.begin());
        }
        engine.update();
    }
    EXPECT_TRUE(rendersMore(engine));
    EXPECT_EQ(engine.filters(), attached);
    voices.clear();
    for (auto& f : attached)
        engine.detachFilter(f);
    attached.clear();
    EXPECT_TRUE(rendersMore(engine));
    EXPECT_TRUE(engine.filters().empty());
    EXPECT_GT(tapped.load(), 0);
}

// A capture's or a recording's road: a block ring behind a tap, filled on SDL's thread while
// the main thread takes, gives back and tops up at its frame pace, then closes mid-playback.
TEST_F(SdlAudioDeviceTest, ABlockRingBehindATapTakesTheOutputWhileItPlays) {
    AudioEngine engine(std::make_unique<SdlAudioDevice>(), {48000, 256, 2});
    auto ring = std::make_shared<BlockRing>(2, 1024, 48); // a second of room
    ring->topUp();
    auto tap = std::make_shared<AudioTap>(
        [ring](std::span<const float> d, int) { ring->push(d.data(), d.size()); });
    auto voice = engine.createVoice();
    voice->setSample(constantSample(0.25f, 96000, 48000));
    voice->play();
    engine.attachFilter(tap);

    std::vector<float> taken;
    BlockRing::Block block;
    auto takeAll = [&] {
        while (ring->take(block)) {
            taken.insert(taken.end(), block.values.get(), block.values.get() + block.size);
            ring->recycle(std::move(block));
        }
    };
    while (taken.size() < 2u * 12000u) { // a quarter of a second, at most five
        ASSERT_TRUE(rendersMore(engine));
        takeAll();
        ring->topUp();
        engine.update();
    }
    engine.detachFilter(tap);
    ring->close();
    takeAll();

    EXPECT_EQ(ring->droppedFrames(), 0u);
    EXPECT_EQ(taken.size() % 2, 0u);
    // Silence until the voice starts (and through the limiter's look-ahead), then the sample's
    // level on both channels to the end: nothing torn, repeated or lost in between.
    std::size_t first = 0;
    while (first < taken.size() && taken[first] == 0.0f)
        ++first;
    ASSERT_LT(first, taken.size());
    for (std::size_t i = first; i < taken.size(); ++i)
        ASSERT_NEAR(taken[i], 0.25f, 1e-4f) << i;
}

} // namespace
