// The recorder with the audio thread running for real: a second thread pumps the engine while
// the main thread starts, refreshes, stops and saves recording after recording. Each output
// frame carries its own number, so the collected data show any frame lost without being
// counted and any frame appended twice.
#include "TempFolder.h"
#include "keyboard/Marimba.h"
#include "platform/Platform.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioFilter.h"
#include "platform/audio/ManualDevice.h"
#include "platform/scene/ManualClock.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "recording/AudioListenerRecord.h"
#include "shell/Main.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Writes frame number n (modulo 2^20) as n / 2^21 into both channels: exact in a float, and
// below half scale.
class FrameNumbers : public tonvale::audio::AudioFilter {
  public:
    void process(float* data, int frames, int channels) noexcept override {
        for (int f = 0; f < frames; ++f, ++n_) {
            const float v = float(n_ & 0xFFFFF) * 0x1p-21f;
            for (int c = 0; c < channels; ++c)
                data[f * channels + c] = v;
        }
    }

  private:
    std::uint32_t n_ = 0;
};

std::uint32_t frameNumber(float v) {
    return std::uint32_t(v * 0x1p21f);
}

TEST(RecorderThreadsTest, RecordingsWhileTheAudioThreadRunsLoseNothingUncountedAndNothingTwice) {
    TempFolder data;
    tonvale::resetPlatform();
    AudioListenerRecord::resetToLaunchValues();
    tonvale::platform().dataDir = data.path();
    tonvale::platform().debugLog = [](std::string_view) {};
    auto device = std::make_unique<tonvale::audio::ManualDevice>(44100, 256);
    tonvale::audio::AudioEngine::Limits limits;
    limits.outputLimiter = false; // the frame numbers pass through untouched
    tonvale::audio::AudioEngine engine(std::move(device), {44100, 256, 2}, limits);
    tonvale::platform().audio = &engine;
    engine.attachFilter(std::make_shared<FrameNumbers>());

    tonvale::scene::ManualClock clock{1.0f / 60.0f};
    auto scene = std::make_unique<tonvale::scene::Scene>(clock);
    Main& main = scene->createRoot("Main Camera").addComponent<Main>();
    Marimba::MainObj = &main;

    // The audio thread as a device drives it: render() only (the manual pump would also do
    // the main thread's housekeeping), about four times real time, in 256-frame blocks.
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        std::vector<float> block(256 * 2);
        while (!stop.load()) {
            engine.render(block.data(), 256);
            std::this_thread::sleep_for(1500us);
        }
    });

    std::uint64_t framesKept = 0;
    int savedFiles = 0;
    for (int take = 0; take < 24; ++take) {
        SCOPED_TRACE("take " + std::to_string(take));
        AudioListenerRecord::StartRecord();
        for (int f = 0; f < 12 + take % 5; ++f) {
            if (f == 6)
                AudioListenerRecord::Refresh();
            std::this_thread::sleep_for(2ms);
            AudioListenerRecord::Obj->update();
            engine.update();
        }
        AudioListenerRecord::StopRecord();
        const std::vector<float> values = AudioListenerRecord::dataList.values();
        std::this_thread::sleep_for(3ms); // output after the stop is not appended
        engine.update();
        ASSERT_EQ(AudioListenerRecord::dataList.valueCount(), values.size());
        ASSERT_EQ(values.size() % 2, 0u);

        std::uint64_t gaps = 0;
        for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
            ASSERT_EQ(values[i], values[i + 1]) << "frame " << i / 2 << " torn apart";
            if (i + 2 < values.size()) {
                const std::uint32_t step =
                    (frameNumber(values[i + 2]) - frameNumber(values[i])) & 0xFFFFF;
                ASSERT_NE(step, 0u) << "frame " << i / 2 << " appended twice";
                gaps += step - 1;
            }
        }
        EXPECT_EQ(gaps, AudioListenerRecord::DroppedFrames());
        framesKept += values.size() / 2;

        if (take % 3 == 0) {
            // The saving thread, as the save dialog starts it.
            AudioListenerRecord::BeginSaveRecord();
            std::optional<AudioListenerRecord::SaveOutcome> outcome;
            while (!(outcome = AudioListenerRecord::TakeSaveOutcome()))
                std::this_thread::sleep_for(1ms);
            ASSERT_TRUE(outcome->saved) << outcome->error;
            EXPECT_EQ(std::filesystem::file_size(data.path() + "/Records/" + outcome->name),
                      44 + values.size());
            ++savedFiles;
        }
    }
    stop = true;
    audio.join();
    EXPECT_GT(framesKept, 24u * 10 * 256);
    EXPECT_EQ(savedFiles, 8);

    scene.reset();
    AudioListenerRecord::resetToLaunchValues();
    tonvale::resetPlatform();
}

} // namespace
