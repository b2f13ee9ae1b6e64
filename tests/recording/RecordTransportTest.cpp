// Record and Stop on the app's scene: the recording with the song, the save dialog, a new
// recording over an unsaved one, and the memory error in the middle of a song.
#include "RecordingRig.h"
#include "SongRig.h"

#include "platform/scene/Button.h"
#include "platform/scene/Text.h"
#include "platform/scene/Toggle.h"
#include "recording/RecordList.h"
#include "shell/OrvikSimplePanelBehaviour.h"
#include "song/SongNoteBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using tonvale::scene::SceneObject;
using tonvale::test::RecordingRig;
using tonvale::test::WavFileBytes;

// Each test starts with the app running and a song prepared but not playing. The recorder's state
// is static, so the tests read it through AudioListenerRecord and use app for the screen and the
// files.
class RecordTransportTest : public ::testing::Test {
  protected:
    RecordingRig app;
    // Not owned: the fixture only borrows the pointer that Marimba holds, and reads it after
    // startApp().
    SongNoteBuilder* builder = nullptr;

    void SetUp() override {
        app.startApp();
        builder = Marimba::SongNoteBuilderObj;
        ASSERT_NE(builder, nullptr);
        // Four seconds of right-hand and left-hand notes.
        std::vector<tonvale::test::SongNote> notes;
        // Eight notes 480 ticks apart, numbered 60 to 67, alternate between hands 0 and 1. Four
        // seconds over eight steps makes each step half a second.
        for (std::uint32_t i = 0; i < 8; ++i)
            notes.push_back({i * 480, 60 + int(i), int(i % 2)});
        const auto bytes = tonvale::test::songOf(notes);
        int lowest = 0, highest = 0;
        // The lowest and highest notes are only outputs here; what matters is that the song is
        // ready for Play and Record.
        ASSERT_TRUE(builder->prepairSong(std::span<const std::uint8_t>(bytes), lowest, highest));
    }
    void click(SceneObject* o) { o->requireComponent<tonvale::scene::Button>().click(); }
    OrvikSimplePanelBehaviour& dialog() { return *app.main->panelGeneral; }
    std::string text(SceneObject& o) { return o.requireComponent<tonvale::scene::Text>().text(); }
    // The dialog's parts are found by position: title at 0, text at 1, centre button at 3, right
    // button at 4. A reordered scene needs these changed.
    std::string dialogTitle() { return text(dialog().gameObject().child(0).child(0)); }
    std::string dialogText() { return text(dialog().gameObject().child(1)); }
    std::string rightButton() { return text(dialog().gameObject().child(4).child(0)); }
    bool menuOpen() {
        return app.main->toggleMenu->requireComponent<tonvale::scene::Toggle>().isOn();
    }
    // Preparing a song leaves this list empty; starting it fills the list and stopping clears it.
    bool songPlaying() { return !builder->songNoteList.empty(); }
};

TEST_F(RecordTransportTest, RecordInTheTutorialStartsBothAndStopOffersTheSave) {
    ASSERT_EQ(app.main->gameState, Main::TUTORIAL);
    click(app.main->buttonRecord);
    EXPECT_EQ(app.main->gameState, Main::TUTORIAL_RECORD);
    EXPECT_TRUE(songPlaying());
    EXPECT_NE(AudioListenerRecord::Obj, nullptr);
    EXPECT_TRUE(app.main->textRecording->activeSelf());
    // 60 frames of 735 audio frames are 44100, one second of sound.
    for (int f = 0; f < 60; ++f)
        app.frameWithAudio();

    click(app.main->buttonStop);
    EXPECT_EQ(app.main->gameState, Main::TUTORIAL);
    EXPECT_FALSE(songPlaying());
    EXPECT_EQ(AudioListenerRecord::Obj, nullptr);
    EXPECT_FALSE(app.main->buttonStop->activeSelf());
    EXPECT_EQ(app.main->admobCount, 3); // a recording's stop is no song stop
    ASSERT_TRUE(dialog().isShowing());
    EXPECT_EQ(dialogTitle(), "Save Record");
    EXPECT_EQ(dialogText(), "Do you want save record?");
    EXPECT_EQ(rightButton(), "Save");
    EXPECT_FALSE(dialog().gameObject().child(3).activeSelf()); // no centre button

    dialog()._on_ButtonRight_pressed();
    app.framesUntilSaved();
    ASSERT_EQ(app.recordFiles(), (std::vector<std::string>{"240315-142501-093.wav"}));
    // One sample for each audio frame, not two: the save mixes the two channels into one.
    EXPECT_EQ(WavFileBytes(app.records() + "/240315-142501-093.wav").samples().size(), 60u * 735u);
    EXPECT_TRUE(menuOpen());
    app.frames(2); // the list, built now, finds the file
    EXPECT_EQ(app.main->recordList->ListRecord->front(), "240315-142501-093.wav");
}

TEST_F(RecordTransportTest, RecordFromFreePlayAndFromAPlayingSong) {
    app.main->gameState = Main::FREEPLAY;
    // The state was set directly, so the view has to be brought in line before a button is
    // clicked.
    app.main->updateViewForGameState();
    click(app.main->buttonRecord);
    EXPECT_EQ(app.main->gameState, Main::FREEPLAY_RECORD);
    EXPECT_FALSE(songPlaying());
    click(app.main->buttonStop);
    EXPECT_EQ(app.main->gameState, Main::FREEPLAY);
    dialog()._on_ButtonLeft_pressed(); // Cancel: nothing saved
    app.frames(2);
    EXPECT_TRUE(app.recordFiles().empty());

    app.main->gameState = Main::TUTORIAL;
    click(app.main->buttonPlay);
    app.frames(3);
    ASSERT_EQ(app.main->gameState, Main::TUTORIAL_PLAY);
    // Counted just before the click with no frame between, so a changed count could only come from
    // the click itself.
    const auto chords = builder->songNoteList.size();
    click(app.main->buttonRecord);
    EXPECT_EQ(app.main->gameState, Main::TUTORIAL_RECORD);
    EXPECT_EQ(builder->songNoteList.size(), chords); // the song plays on, not from the start
    EXPECT_NE(AudioListenerRecord::Obj, nullptr);
}

TEST_F(RecordTransportTest, RecordWhileTheSaveDialogIsUpDropsTheUnsavedRecording) {
    click(app.main->buttonRecord);
    for (int f = 0; f < 10; ++f)
        app.frameWithAudio();
    click(app.main->buttonStop);
    ASSERT_TRUE(dialog().isShowing());
    // Without collected values, the check that they are dropped would pass for nothing.
    ASSERT_GT(AudioListenerRecord::dataList.valueCount(), 0u);

    click(app.main->buttonRecord);
    EXPECT_FALSE(dialog().isShowing());
    // Read before any more audio is pumped, so zero means the old values went at the click.
    EXPECT_EQ(AudioListenerRecord::dataList.valueCount(), 0u);
    app.frameWithAudio();
    click(app.main->buttonStop);
    dialog()._on_ButtonRight_pressed();
    app.framesUntilSaved();
    ASSERT_EQ(app.recordFiles().size(), 1u);
    // One frame's worth. Had the first ten stayed, there would be 11 times 735, or 8085.
    EXPECT_EQ(WavFileBytes(app.records() + "/" + app.recordFiles()[0]).samples().size(), 735u);
}

TEST_F(RecordTransportTest, AMemoryErrorStopsTheSongAndOffersToSaveWhatCameBefore) {
    // With four-byte floats this is 352800 bytes.
    AudioListenerRecord::MemoryCapBytes = 44100 * 2 * sizeof(float); // one second
    click(app.main->buttonRecord);
    // The cap is reached after about 60 frames. The limit of 90 ends the loop if the recorder
    // never stops by itself.
    for (int f = 0; f < 90 && AudioListenerRecord::Obj; ++f)
        app.frameWithAudio();
    EXPECT_EQ(AudioListenerRecord::Obj, nullptr);
    EXPECT_EQ(app.main->gameState, Main::TUTORIAL);
    EXPECT_FALSE(songPlaying());
    // Play is on offer again: the error leaves the screen as an ordinary stop would, though nobody
    // pressed Stop.
    EXPECT_TRUE(app.main->buttonPlay->activeSelf());
    ASSERT_TRUE(dialog().isShowing());
    EXPECT_EQ(dialogTitle(), "Memory Error");
    EXPECT_EQ(dialogText(), "You don't have enough memory for recording. Do you want save record?");
    EXPECT_EQ(rightButton(), "Save");

    dialog()._on_ButtonRight_pressed();
    app.framesUntilSaved();
    ASSERT_EQ(app.recordFiles().size(), 1u);
    const auto frames = WavFileBytes(app.records() + "/" + app.recordFiles()[0]).samples().size();
    EXPECT_LE(frames, 44100u);
    // The block that would cross the cap is left out whole, so fewer than 256 frames can be
    // missing.
    EXPECT_GT(frames, 44100u - 256u);
}

TEST_F(RecordTransportTest, AFailedSaveSaysSoAndTryAgainSavesTheSameRecording) {
    click(app.main->buttonRecord);
    for (int f = 0; f < 20; ++f)
        app.frameWithAudio();
    click(app.main->buttonStop);
    // Copied before the first try, because saving replaces the collected pairs with their
    // one-channel mix.
    const std::vector<float> stereo = AudioListenerRecord::dataList.values();
    // A plain file under the folder's name keeps the folder from being made, so the save fails.
    std::ofstream(app.records()) << "a file where the folder goes";
    dialog()._on_ButtonRight_pressed();
    app.framesUntilSaved();
    EXPECT_FALSE(menuOpen());
    ASSERT_TRUE(dialog().isShowing());
    EXPECT_EQ(dialogTitle(), "Save Error");
    // Finding the text at position 0 tests the beginning only; the reason in the brackets may
    // vary.
    EXPECT_EQ(dialogText().rfind("The record could not be saved (", 0), 0u) << dialogText();
    EXPECT_EQ(rightButton(), "Try Again");

    std::filesystem::remove(app.records());
    // The same button as before, now labelled Try Again.
    dialog()._on_ButtonRight_pressed();
    app.framesUntilSaved();
    EXPECT_FALSE(dialog().isShowing());
    EXPECT_TRUE(menuOpen());
    ASSERT_EQ(app.recordFiles().size(), 1u);
    const auto saved = WavFileBytes(app.records() + "/" + app.recordFiles()[0]).samples();
    // 20 frames give 14700 samples. Mixing the mix a second time would halve that to 7350.
    ASSERT_EQ(saved.size(), stereo.size() / 2);
    // Steps of 97 sample the whole length, about 150 checks, without falling in step with the
    // 256-frame blocks.
    for (std::size_t i = 0; i < saved.size(); i += 97) {
        const float mid = (stereo[2 * i] + stereo[2 * i + 1]) * 0.5f;
        // Rounding to a whole number is off by at most 0.5; the extra 0.01 allows for float
        // arithmetic.
        EXPECT_NEAR(saved[i], mid * 32767.0f, 0.51f) << i;
    }
}

} // namespace
