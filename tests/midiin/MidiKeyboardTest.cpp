// A MIDI controller plays the bars: what a note-on does, what its velocity does, which notes and
// messages are ignored, and a note-on during a song. The messages go in where a port's own
// callback puts them.
#include "MidiRig.h"

#include "keyboard/MidiKeyboardInput.h"
#include "shell/OrvikSimplePanelBehaviour.h"

#include <gtest/gtest.h>


namespace {

class MidiKeyboardTest : public tonvale::test::MidiRig {};

// Nothing is played before the frame that takes the message; then the bar sounds, animates and
// shows its mallet as under a finger, and sounds as loud as a finger's strike at velocity 127:
// the synthetic tone's 0.5 at bar 60's strike volume 0.6 - 12 x 0.6 / 80 = 0.51.
TEST_F(MidiKeyboardTest, ANoteOnStrikesItsBarAsAFingerDoes) {
    MarimbaBar& b = bar(60);
    noteOn(60, 127);
    EXPECT_FALSE(b.isAnimation);
    EXPECT_EQ(peak(0.02f), 0.0f);

    rig.frame();
    EXPECT_TRUE(b.isAnimation);
    EXPECT_NE(b.mallet, nullptr);
    EXPECT_EQ(MarimbaBar::CurrentMidi, 60);
    const float byNote = peak();
    EXPECT_NEAR(byNote, 0.5f * 0.51f, 0.005f);

    silence();
    strike(60);
    rig.frame();
    EXPECT_NEAR(peak(), byNote, 1e-4f);
}

// Velocity scales the strike's volume in proportion; 127 is the full volume.
TEST_F(MidiKeyboardTest, VelocityScalesTheStrike) {
    noteOn(72, 127);
    rig.frame();
    const float full = peak();
    ASSERT_GT(full, 0.1f);
    for (int velocity : {100, 64, 20, 1}) {
        silence();
        noteOn(72, velocity);
        rig.frame();
        EXPECT_NEAR(peak() / full, float(velocity) / 127.0f, 0.005f) << "velocity " << velocity;
    }
}

// Notes the keyboard has no bar for, and messages that are no notes, play nothing; any channel's
// notes play.
TEST_F(MidiKeyboardTest, OnlyNotesOfTheKeyboardPlay) {
    for (int note : {0, 47, 90, 127})
        noteOn(note, 127);
    send({0xB0, 60, 127});       // control change
    send({0xC0, 60});            // program change
    send({0xE0, 0, 64});         // pitch bend
    send({0x90, 60});            // cut short
    send({0xA0, 60, 100});       // key pressure
    rig.frame();
    EXPECT_EQ(peak(), 0.0f);
    EXPECT_EQ(MarimbaBar::CurrentMidi, 48);
    for (int midi = 48; midi <= 89; ++midi)
        EXPECT_FALSE(bar(midi).isAnimation) << midi;

    send({0x99, 89, 127}); // channel 10, the top bar
    rig.frame();
    EXPECT_TRUE(bar(89).isAnimation);
    EXPECT_GT(peak(), 0.1f);
}

// The roll chain counts notes as it counts touches: the third of three notes 0.1 s apart adds
// the roll, note-offs between them or not.
TEST_F(MidiKeyboardTest, QuickNotesAddTheRollOnTheThird) {
    MarimbaBar& b = bar(64);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(b.Sounds[1]->isPlaying()) << "before note " << i + 1;
        noteOn(64);
        rig.frame(0.05f);
        noteOff(64);
        rig.frame(0.05f);
    }
    EXPECT_TRUE(b.Sounds[1]->isPlaying());
}

// During a song a note-on is a strike the song matches: the waiting chord is done and the clock
// runs again. Its note-off lets go of the bar, which is when the keyboard scrolls to a chord a
// wrong note left waiting.
TEST_F(MidiKeyboardTest, ANoteOnCompletesTheWaitingChord) {
    load(tonvale::test::songOf({{0, 60, 0}, {0, 86, 0}, {480, 62, 0}}));
    choosePlayMode(0);
    play();
    advance(1.0f);
    ASSERT_FALSE(builder->isTimerStart);

    noteOn(60);
    rig.frame();
    EXPECT_EQ(chordMidis(0), (std::vector<int>{86}));
    EXPECT_FALSE(builder->isTimerStart);
    EXPECT_TRUE(MarimbaBar::TriggerScrollMarimbaAfterPointerExit);
    main->positionScrollBar->setValue(0.0f); // the player looks away from 86
    noteOff(60);
    rig.frame();
    EXPECT_FALSE(MarimbaBar::TriggerScrollMarimbaAfterPointerExit);
    EXPECT_GT(main->positionScrollBar->value(), 0.5f); // back to 86, near the top

    noteOn(86);
    rig.frame();
    EXPECT_EQ(chordMidis(0), (std::vector<int>{62}));
    EXPECT_TRUE(builder->isTimerStart);
}

// While the dialog or the loading screen covers the keyboard a note-on strikes nothing, as a
// finger would not; a note held from before lets go of its bar all the same, and once the
// cover has gone notes strike again.
TEST_F(MidiKeyboardTest, NoStrikeWhileTheKeyboardIsCovered) {
    noteOn(60);
    rig.frame();
    main->panelGeneral->init("Title", "Message", std::nullopt, "OK", std::nullopt, {});
    rig.frame();
    silence();
    noteOff(60);
    noteOn(64);
    noteOn(86); // out of view, where the dialog covers nothing more
    rig.frame();
    EXPECT_EQ(peak(), 0.0f);
    EXPECT_FALSE(bar(64).isAnimation);
    EXPECT_FALSE(bar(86).isAnimation);
    EXPECT_EQ(MarimbaBar::CurrentMidi, 60);

    main->panelGeneral->hide();
    rig.frame();
    noteOff(64); // its note-on played nothing, so neither does this
    noteOn(86);
    rig.frame();
    EXPECT_TRUE(bar(86).isAnimation);
    EXPECT_GT(peak(), 0.1f);

    silence();
    main->_on_ButtonMarimbaType_pressed(2);
    rig.frame();
    ASSERT_TRUE(main->isLoadingSounds());
    noteOn(72);
    rig.frame();
    EXPECT_FALSE(bar(72).isAnimation);
    EXPECT_EQ(MarimbaBar::CurrentMidi, 86);
}

} // namespace
