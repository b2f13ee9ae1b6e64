// Two letter rows of the computer keyboard play the bars in view; Page Up and Page Down move the
// view by an octave; a held key strikes once; a focused text field keeps the keys to itself.
#include "SongRig.h"

#include "platform/scene/InputField.h"
#include "shell/ComputerKeyboardPlayer.h"
#include "shell/OrvikSimplePanelBehaviour.h"

#include <gtest/gtest.h>

namespace {

class ComputerKeyboardTest : public tonvale::test::SongRig {
  protected:
    void SetUp() override {
        SongRig::SetUp();
        dismissWelcomeCard();
    }
    ComputerKeyboardPlayer& player() {
        return rig.scene->find("Main Camera").requireComponent<ComputerKeyboardPlayer>();
    }
    // The note a key plays now, 0 for none.
    int noteOf(const std::string& key) {
        MarimbaBar* b = player().barForKey(key);
        return b ? b->Midi : 0;
    }
    void down(const std::string& key, bool repeat = false) {
        rig.scene->key(key, repeat);
        rig.frame();
    }
    void up(const std::string& key) {
        rig.scene->keyUp(key);
        rig.frame();
    }
    // Strikes so far on a bar in its current quick-repeat chain.
    int strikes(int midi) { return bar(midi).touchCount; }
    float contentX() { return main->marimbaScrollViewContentRectTransform->anchoredPosition().x; }
};

// At the start the view begins at the lowest bar, C3: the home row runs C3 D3 E3 F3 G3 A3 B3 C4
// D4 E4 F4, and each key above sits between the two bars whose accidental it plays. On the
// xylophone the lowest bar is a G.
TEST_F(ComputerKeyboardTest, TheRowsFollowTheBarsInView) {
    struct Case {
        const char* key;
        int marimba, xylophone;
    };
    const Case cases[] = {
        {"A", 48, 48}, {"S", 50, 50}, {"D", 52, 52}, {"F", 53, 53}, {"G", 55, 55}, {"K", 60, 60},
        {";", 64, 64}, {"'", 65, 65}, {"W", 49, 49}, {"E", 51, 51}, {"R", 0, 0},   {"T", 54, 54},
        {"Y", 56, 56}, {"U", 58, 0},  {"I", 0, 59},  {"O", 61, 61}, {"P", 63, 63}, {"[", 0, 0},
        {"Q", 0, 0},   {"Z", 0, 0},   {"Return", 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(noteOf(c.key), c.marimba) << "marimba, key " << c.key;
    main->_on_ButtonMarimbaType_pressed(1);
    rig.frames(60);
    ASSERT_FALSE(main->isLoadingSounds());
    for (const Case& c : cases)
        EXPECT_EQ(noteOf(c.key), c.xylophone) << "xylophone, key " << c.key;
}

// A key strikes as a finger entering the bar: the sound, the animation, the tap the controller
// hears (here the song's chord). Held, its repeats strike nothing more; let go and pressed
// again, it strikes again.
TEST_F(ComputerKeyboardTest, AKeyStrikesOnceHoweverLongItIsHeld) {
    load(tonvale::test::songOf({{0, 50, 0}, {480, 52, 0}}));
    choosePlayMode(0);
    play();
    advance(1.0f);
    ASSERT_EQ(chordMidis(0), (std::vector<int>{50}));

    down("S");
    for (int i = 0; i < 5; ++i)
        down("S", /*repeat=*/true);
    EXPECT_EQ(strikes(50), 1);
    EXPECT_TRUE(bar(50).isAnimation);
    EXPECT_TRUE(bar(50).Sounds[3]->isPlaying());
    EXPECT_EQ(chordMidis(0), (std::vector<int>{52}));

    up("S");
    EXPECT_EQ(strikes(50), 1);
    down("S");
    EXPECT_EQ(strikes(50), 2);
}

// Page Up moves the view an octave higher (7 bars of 120 and their gaps of 10: 910 units), and
// the keys go with it; Page Down comes back, and stops at the end.
TEST_F(ComputerKeyboardTest, PageUpAndPageDownMoveTheViewByAnOctave) {
    const float start = contentX();
    down("PageUp");
    EXPECT_NEAR(contentX(), start - 910.0f, 0.5f);
    EXPECT_EQ(noteOf("A"), 60);
    EXPECT_EQ(noteOf("W"), 61);
    down("A");
    EXPECT_EQ(strikes(60), 1);
    EXPECT_EQ(strikes(48), 0);

    down("PageDown");
    EXPECT_NEAR(contentX(), start, 0.5f);
    down("PageDown");
    EXPECT_NEAR(contentX(), start, 0.5f);
    EXPECT_EQ(noteOf("A"), 48);

    for (int i = 0; i < 6; ++i)
        down("PageUp");
    EXPECT_FLOAT_EQ(main->positionScrollBar->value(), 1.0f);
    const int top = noteOf("A");
    down("PageUp");
    EXPECT_EQ(noteOf("A"), top);
}

// While a text field has focus the keys type into it and strike nothing; a key that went down
// before still comes up.
TEST_F(ComputerKeyboardTest, AFocusedTextFieldKeepsTheKeys) {
    auto& field = rig.scene->createRoot("Search").addComponent<tonvale::scene::InputField>();
    rig.frame();

    down("D");
    EXPECT_EQ(strikes(52), 1);
    rig.scene->setFocus(&field);
    down("F");
    down("PageUp");
    EXPECT_EQ(strikes(53), 0);
    EXPECT_EQ(main->positionScrollBar->value(), 0.0f);

    // Released under the focus: D is let go, so once the focus has gone it strikes again.
    up("D");
    rig.scene->setFocus(nullptr);
    down("D");
    EXPECT_EQ(strikes(52), 2);
}

// A key strikes only a bar a finger could reach: under the dialog or the loading screen it
// strikes nothing (and Page Up scrolls nothing), and once they have gone it strikes again. A key that went down before the
// dialog came up still comes up.
TEST_F(ComputerKeyboardTest, NoStrikeUnderADialogOrTheLoadingScreen) {
    down("D");
    ASSERT_EQ(strikes(52), 1);
    main->panelGeneral->init("Title", "Message", std::nullopt, "OK", std::nullopt, {});
    rig.frame();
    up("D");
    down("F");
    down("W");
    down("PageUp");
    EXPECT_EQ(strikes(53), 0);
    EXPECT_EQ(strikes(49), 0);
    EXPECT_FALSE(bar(53).isAnimation);
    EXPECT_EQ(main->positionScrollBar->value(), 0.0f);
    main->panelGeneral->hide();
    rig.frame();
    up("F");
    down("F");
    EXPECT_EQ(strikes(53), 1);
    up("F");

    main->_on_ButtonMarimbaType_pressed(1);
    rig.frame();
    ASSERT_TRUE(main->isLoadingSounds());
    down("G");
    EXPECT_EQ(strikes(55), 0);
    up("G");
    rig.frames(60);
    ASSERT_FALSE(main->isLoadingSounds());
    down("G");
    EXPECT_EQ(strikes(55), 1);
}

} // namespace
