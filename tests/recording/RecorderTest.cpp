// The live recorder: what a save writes, what a recording keeps of the engine's output, the
// tap moving behind a new filter, the memory cap, and saves that fail and are tried again.
#include "RecordingRig.h"

#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioFilter.h"
#include "platform/audio/ManualDevice.h"
#include "platform/scene/Toggle.h"
#include "recording/RecordList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace {

using tonvale::test::RecordingRig;
using tonvale::test::WavFileBytes;

// Puts values into the recorder as the tap would, a block of 256 frames at a time with a
// frame's collecting now and then, then ends the session.
void collect(const std::vector<float>& values) {
    auto session = AudioListenerRecord::dataList.begin(std::uint64_t(1) << 40);
    for (std::size_t at = 0; at < values.size(); at += 512) {
        const std::size_t n = std::min<std::size_t>(512, values.size() - at);
        ASSERT_TRUE(session->append(values.data() + at, n));
        if (at % (512 * 8) == 0)
            AudioListenerRecord::dataList.collect();
    }
    AudioListenerRecord::dataList.finish();
    ASSERT_EQ(AudioListenerRecord::dataList.droppedFrames(), 0u);
}

// An effect that adds a constant to every value: what the recording hears of it shows where
// the tap sits in the chain.
class AddConstant : public tonvale::audio::AudioFilter {
  public:
    explicit AddConstant(float c) : c_(c) {}
    void process(float* data, int frames, int channels) noexcept override {
        for (int i = 0; i < frames * channels; ++i)
            data[i] += c_;
    }

  private:
    float c_;
};

// The 16-bit code of a value as the format stores it: times 32767, halves to even.
std::int16_t code(float v) {
    return std::int16_t(std::nearbyint(v * 32767.0f));
}

class RecorderTest : public ::testing::Test {
  protected:
    RecordingRig app;
};

// ---- what a save writes ---------------------------------------------------------------------

TEST_F(RecorderTest, SavePairsAveragesClampsAndDropsTheOddValue) {
    struct Case {
        std::vector<float> collected;
        std::vector<std::int16_t> saved;
    } cases[] = {
        // (0.2 + 0.4) / 2 = 0.3 -> 9830.1; (1.5 + 1.5) / 2 clamped to 1.0; -0.3 has no pair.
        {{0.2f, 0.4f, 1.5f, 1.5f, -0.3f}, {9830, 32767}},
        // Pairs beyond +-2 in sum are full scale, never past it.
        {{1.5f, 0.9f, -1.5f, -0.9f}, {32767, -32767}},
        {{0.5f, -0.5f, 0.25f, 0.25f, -1.0f, -1.0f}, {0, 8192, -32767}},
        {{0.7f}, {}},
    };
    for (const Case& c : cases) {
        collect(c.collected);
        const std::string name = AudioListenerRecord::SaveRecord();
        WavFileBytes file(app.records() + "/" + name);
        EXPECT_EQ(file.bytes.size(), 44 + 2 * c.saved.size());
        EXPECT_EQ(file.u16(22), 1u);     // one channel
        EXPECT_EQ(file.u32(24), 44100u); // the engine's rate at the save
        EXPECT_EQ(file.samples(), c.saved);
        // The data now hold the one-channel values.
        EXPECT_EQ(AudioListenerRecord::dataList.valueCount(), c.saved.size());
    }
}

TEST_F(RecorderTest, StopRightAfterStartSavesTheBareHeader) {
    app.startApp();
    AudioListenerRecord::StartRecord();
    AudioListenerRecord::StopRecord();
    EXPECT_EQ(AudioListenerRecord::SaveRecord(), "240315-142501-093.wav");
    WavFileBytes file(app.records() + "/240315-142501-093.wav");
    const std::vector<std::uint8_t> header = {
        0x52, 0x49, 0x46, 0x46, 0x24, 0x00, 0x00, 0x00, 0x57, 0x41, 0x56, 0x45, 0x66, 0x6D, 0x74,
        0x20, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x44, 0xAC, 0x00, 0x00, 0x88, 0x58,
        0x01, 0x00, 0x02, 0x00, 0x10, 0x00, 0x64, 0x61, 0x74, 0x61, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(file.bytes, header);
}

// ---- what a recording keeps -------------------------------------------------------------------

TEST_F(RecorderTest, KeepsEveryFrameTheDevicePlays) {
    app.startApp();
    // A tone on a voice of its own, longer than the ring's pool holds, so the recording lives
    // on the frames taking its blocks.
    std::vector<float> tone(44100 * 4);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.4f * float(std::sin(2.0 * M_PI * 440.0 * double(i) / 44100.0));
    auto voice = app.rig.engine->createVoice();
    voice->setSample(tonvale::audio::Sample::fromFloats("tone", tone, 1, 44100));
    voice->play();

    AudioListenerRecord::StartRecord();
    ASSERT_NE(AudioListenerRecord::Obj, nullptr);
    std::vector<float> played;
    for (int f = 0; f < 240; ++f) { // 4 s
        auto out = app.rig.device->pump(735);
        played.insert(played.end(), out.begin(), out.end());
        app.rig.frame();
    }
    AudioListenerRecord::StopRecord();
    EXPECT_EQ(AudioListenerRecord::Obj, nullptr);
    EXPECT_EQ(AudioListenerRecord::DroppedFrames(), 0u);
    // Output after the stop is not kept.
    app.rig.device->pump(4096);

    WavFileBytes file(app.records() + "/" + AudioListenerRecord::SaveRecord());
    const auto saved = file.samples();
    ASSERT_EQ(saved.size(), played.size() / 2);
    int wrong = 0;
    for (std::size_t i = 0; i < saved.size(); ++i) {
        const float mid = (played[2 * i] + played[2 * i + 1]) * 0.5f;
        wrong += std::abs(int(saved[i]) - int(code(mid))) > 1;
    }
    EXPECT_EQ(wrong, 0);
    // The tone really is in it (not silence compared with silence).
    EXPECT_GT(*std::max_element(saved.begin(), saved.end()), code(0.3f));
}

TEST_F(RecorderTest, OutputTheMainThreadFellBehindOnIsCountedAndReported) {
    app.startApp();
    AudioListenerRecord::StartRecord();
    // Five seconds of output with no frame to top the pool up: the pool's blocks fill, the
    // rest finds no block.
    for (int i = 0; i < 5; ++i)
        app.rig.device->pump(44100);
    app.rig.log.clear();
    AudioListenerRecord::StopRecord();
    const std::uint64_t kept = AudioListenerRecord::dataList.valueCount() / 2;
    EXPECT_GT(kept, 0u);
    EXPECT_EQ(kept + AudioListenerRecord::DroppedFrames(), 5u * 44100u);
    ASSERT_EQ(app.rig.log.size(), 1u);
    EXPECT_NE(app.rig.log[0].find(std::to_string(AudioListenerRecord::DroppedFrames()) + " frames"),
              std::string::npos);
}

TEST_F(RecorderTest, RefreshMovesTheTapBehindANewFilterAndKeepsTheData) {
    app.startApp();
    auto& engine = *app.rig.engine;
    const auto idleFilters = engine.filters().size();
    AudioListenerRecord::Refresh(); // idle: nothing
    EXPECT_EQ(engine.filters().size(), idleFilters);
    EXPECT_EQ(AudioListenerRecord::Obj, nullptr);

    AudioListenerRecord::StartRecord();
    for (int f = 0; f < 10; ++f)
        app.frameWithAudio();
    // The reverb panel's way: a filter goes on, then the recorder is refreshed.
    engine.attachFilter(std::make_shared<AddConstant>(0.125f));
    AudioListenerRecord::Refresh();
    std::vector<float> after;
    for (int f = 0; f < 10; ++f) {
        auto out = app.rig.device->pump(735);
        after.insert(after.end(), out.begin(), out.end());
        app.rig.frame();
    }
    // The old tap has left the chain once the new one took over: the new filter and one tap.
    EXPECT_EQ(engine.filters().size(), idleFilters + 2);
    AudioListenerRecord::StopRecord();
    const std::vector<float> kept = AudioListenerRecord::dataList.values();
    // Nothing lost, nothing twice: 20 frames' output, two values a frame.
    ASSERT_EQ(kept.size(), std::size_t(20 * 735 * 2));
    // Before, and for the first engine block after (256 frames, which the old tap still
    // takes while the new one comes in): silence, as no voice plays and the old tap sits in
    // front of the new filter. From then on exactly what the device played, the new filter's
    // constant in it.
    const std::size_t handOver = (10 * 735 + 256) * 2;
    EXPECT_TRUE(std::all_of(kept.begin(), kept.begin() + handOver, [](float v) { return v == 0; }));
    EXPECT_TRUE(std::equal(after.begin() + 256 * 2, after.end(), kept.begin() + handOver));
    EXPECT_FLOAT_EQ(kept.back(), 0.125f);
}

TEST_F(RecorderTest, StartingAgainDropsTheUnsavedRecording) {
    collect({0.5f, 0.5f, 0.5f, 0.5f});
    app.startApp();
    AudioListenerRecord::StartRecord();
    AudioListenerRecord::StopRecord();
    EXPECT_EQ(AudioListenerRecord::dataList.valueCount(), 0u);
}

// ---- the memory cap ---------------------------------------------------------------------------

TEST_F(RecorderTest, TheCapEndsTheRecordingAndSaveKeepsWhatCameBefore) {
    app.startApp();
    // One second of two-channel output.
    AudioListenerRecord::MemoryCapBytes = 44100 * 2 * sizeof(float);
    app.main->gameState = Main::TUTORIAL_RECORD;
    AudioListenerRecord::StartRecord();
    for (int f = 0; f < 90 && AudioListenerRecord::Obj; ++f)
        app.frameWithAudio();
    EXPECT_EQ(AudioListenerRecord::Obj, nullptr);
    EXPECT_FALSE(AudioListenerRecord::isRunning.load());
    EXPECT_EQ(app.main->gameState, Main::TUTORIAL);

    WavFileBytes file(app.records() + "/" + AudioListenerRecord::SaveRecord());
    // Whole engine blocks (256 frames) up to the cap, none past it.
    const auto frames = file.samples().size();
    EXPECT_LE(frames, 44100u);
    EXPECT_GT(frames, 44100u - 256u);
}

// ---- saving behind the progress screen, and trying again -------------------------------------

TEST_F(RecorderTest, SaveRunsBehindTheProgressScreenAndTheListGainsTheFile) {
    app.startApp();
    auto* menu = app.main->toggleMenu->getComponent<tonvale::scene::Toggle>();
    menu->setIsOn(true); // the list is built the first time it shows
    app.frames(2);
    menu->setIsOn(false);
    app.frames(1);
    ASSERT_TRUE(app.main->recordList->ListRecord.has_value());

    collect(std::vector<float>(44100 * 2 * 20, 0.25f)); // 20 s
    app.main->PanelSaveRecordBehaviour(1);
    EXPECT_TRUE(app.main->exportCanvas->activeSelf());
    app.framesUntilSaved();
    EXPECT_FALSE(app.main->isSavingRecord());
    EXPECT_FALSE(app.main->exportCanvas->activeSelf());
    ASSERT_EQ(app.main->recordList->ListRecord->size(), 1u);
    EXPECT_EQ(app.main->recordList->ListRecord->front(), "240315-142501-093.wav");
    EXPECT_TRUE(menu->isOn());
    WavFileBytes file(app.records() + "/240315-142501-093.wav");
    EXPECT_EQ(file.samples().size(), 44100u * 20);
    EXPECT_EQ(file.samples().back(), 8192);
}

TEST_F(RecorderTest, AnyOtherAnswerSavesNothing) {
    app.startApp();
    collect({0.2f, 0.4f});
    app.main->PanelSaveRecordBehaviour(-1);
    app.frames(3);
    EXPECT_TRUE(app.recordFiles().empty());
    EXPECT_EQ(AudioListenerRecord::dataList.valueCount(), 2u);
}

TEST_F(RecorderTest, AFailedSaveKeepsTheDataForTheNextTry) {
    app.startApp();
    collect({0.2f, 0.4f, -0.5f, -0.25f});
    // "Records" cannot be made: a file stands in its place.
    std::ofstream(app.records()) << "in the way";
    app.main->PanelSaveRecordBehaviour(1);
    app.framesUntilSaved();
    EXPECT_FALSE(app.main->toggleMenu->getComponent<tonvale::scene::Toggle>()->isOn());

    std::filesystem::remove(app.records());
    app.main->PanelSaveRecordBehaviour(1);
    app.framesUntilSaved();
    const auto files = app.recordFiles();
    ASSERT_EQ(files.size(), 1u);
    // The second try writes the values the first one mixed, not a mix of the mix.
    EXPECT_EQ(WavFileBytes(app.records() + "/" + files[0]).samples(),
              (std::vector<std::int16_t>{9830, -12288}));
}

} // namespace
