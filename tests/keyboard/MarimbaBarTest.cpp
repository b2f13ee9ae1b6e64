// One bar on its own: layout numbers, volumes, sample paths, the strike voices, the roll rule,
// the mallet, the strike animation and what a missing sample does.
#include "KeyboardRig.h"

#include "content/KeyboardContent.h"
#include "keyboard/MarimbaBar.h"
#include "keyboard/MarimbaKeyboard.h"
#include "keyboard/ObjectPooler.h"
#include "keyboard/VoiceComponent.h"
#include "platform/scene/Animator.h"
#include "platform/scene/Image.h"
#include "platform/scene/Text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using tonvale::scene::SceneObject;
using tonvale::scene::Vec2;

// Stands in for the controller's side of the one call a bar makes: it counts the taps.
struct TapRecorder : MarimbaBarTapHandler {
    std::vector<int> taps;
    void _on_tapMarimbaBar(int midi) override { taps.push_back(midi); }
};

class MarimbaBarTest : public ::testing::Test {
  protected:
    tonvale::test::KeyboardRig rig;
    SceneObject* content = nullptr;
    SceneObject* malletPool = nullptr;
    TapRecorder controller;
    MarimbaKeyboard keyboard;

    void SetUp() override {
        content = &rig.scene->createRoot("Content");
        content->rectTransform().sizeDelta = {3260, 1050};
        SceneObject& templates = rig.scene->createRoot("Templates");
        templates.setActive(false);
        SceneObject& mallet = tonvale::content::addMalletTemplate(templates);
        malletPool = &rig.scene->createRoot("MalletPool");
        keyboard.malletPooler = &malletPool->addComponent<ObjectPooler>(&mallet, 2);
        keyboard.malletPooler->Init();
        keyboard.tapHandler = &controller;
        Marimba::KeyboardObj = &keyboard;
    }

    MarimbaBar& makeBar(int midi, int type, bool load = false) {
        Marimba::Type = type;
        SceneObject& o = tonvale::content::addMarimbaBar(*content, "Bar" + std::to_string(midi));
        auto& bar = o.requireComponent<MarimbaBar>();
        bar.Midi = midi;
        bar.init(type);
        if (load)
            bar.loadSounds(type);
        return bar;
    }

    // Enters the bar with a finger and lifts it again.
    void touch(MarimbaBar& bar, int finger = 0) {
        const Vec2 p = bar.gameObject().transformPoint(bar.gameObject().rect().center());
        rig.scene->pointerDown(finger, p);
        rig.scene->processInput();
        rig.scene->pointerUp(finger, p);
        rig.scene->processInput();
    }
};

TEST_F(MarimbaBarTest, LayoutNumbers) {
    struct Case {
        int type, midi, width, gap;
        Vec2 position, size, label;
    };
    const Case cases[] = {
        {0, 89, 120, 10, {3120, 164}, {120, 436}, {0, -120}},
        {0, 48, 120, 10, {0, 0}, {120, 600}, {0, -120}},
        {0, 49, 120, 10, {65, 550}, {120, 450}, {0, -335}},
        {0, 89, 300, 30, {7920, 164}, {300, 436}, {0, -120}},
        {0, 49, 100, 15, {57, 550}, {100, 450}, {0, -335}},  // 115 / 2 truncated
        {1, 58, 120, 10, {780, 40}, {120, 560}, {0, -120}},  // half-slot 12
        {1, 59, 120, 10, {845, 550}, {120, 450}, {0, -335}}, // half-slot 13
        {4, 60, 120, 10, {910, 48}, {120, 552}, {0, -70}},
        {4, 61, 120, 10, {975, 550}, {120, 450}, {0, -70}},
    };
    for (const Case& c : cases) {
        MarimbaBar::BarWidth = c.width;
        MarimbaBar::BarDistance = c.gap;
        MarimbaBar& bar = makeBar(c.midi, c.type);
        SceneObject& o = bar.gameObject();
        const std::string what =
            "type " + std::to_string(c.type) + " midi " + std::to_string(c.midi);
        EXPECT_EQ(o.anchoredPosition(), c.position) << what;
        EXPECT_EQ(o.rectTransform().sizeDelta, c.size) << what;
        EXPECT_EQ(o.child(0).rectTransform().sizeDelta, (Vec2{4.0f * c.width, c.size.y})) << what;
        EXPECT_EQ(o.child(3).anchoredPosition(), c.label) << what;
        // The sub-rectangle of every bar sits on the keyboard's baseline.
        EXPECT_EQ(o.child(2).anchoredPosition(), (Vec2{0, -c.position.y})) << what;
    }
}

TEST_F(MarimbaBarTest, VolumesFallOverTheKeyboard) {
    struct Case {
        int type;
        float yarnRight, rollRight, yarnLeft, rollLeft;
    };
    // Bottom bar (MIDI 48) of each instrument.
    const Case bottom[] = {{0, 0.6f, 0.4f, 0.3f, 0.2f},
                           {1, 1.0f, 2.0f / 3.0f, 0.5f, 1.0f / 3.0f},
                           {2, 0.6f, 0.6f, 0.3f, 0.3f},
                           {3, 0.8f, 0.8f, 0.2f, 0.2f},
                           {4, 0.8f, 0.8f, 0.2f, 0.2f}};
    for (const Case& c : bottom) {
        const auto v = MarimbaBar::volumesFor(48, c.type);
        EXPECT_FLOAT_EQ(v.yarnRight, c.yarnRight) << c.type;
        EXPECT_FLOAT_EQ(v.rollRight, c.rollRight) << c.type;
        EXPECT_FLOAT_EQ(v.yarnLeft, c.yarnLeft) << c.type;
        EXPECT_FLOAT_EQ(v.rollLeft, c.rollLeft) << c.type;
        EXPECT_FLOAT_EQ(v.piano, 0.2f);
        const auto top = MarimbaBar::volumesFor(89, c.type);
        EXPECT_NEAR(top.yarnRight / v.yarnRight, 39.0f / 80.0f, 1e-6f) << c.type;
        EXPECT_NEAR(top.piano / v.piano, 39.0f / 80.0f, 1e-6f);
    }
}

TEST_F(MarimbaBarTest, SamplePathsPerInstrument) {
    struct Case {
        int type, midi;
        const char *strike, *roll, *piano;
    };
    const Case cases[] = {
        {0, 48, "MarimbaTone/Yarn/C3", "MarimbaTone/Roll/C3", "MarimbaTone/Piano/C3"},
        {0, 51, "MarimbaTone/Yarn/D3#", "MarimbaTone/Roll/D3#", "MarimbaTone/Piano/D3#"},
        {1, 48, "XylophoneTone/Rosewood/G4", "XylophoneTone/Roll/G4", "MarimbaTone/Piano/G4"},
        {2, 61, "VibraphoneTone/61", "", "MarimbaTone/Piano/C4#"},
        {3, 48, "GlockenspielTone/C4", "", "MarimbaTone/Piano/C4"},
        {4, 89, "BellTone/F8", "", "MarimbaTone/Piano/F8"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MarimbaBar::strikeSamplePath(c.midi, c.type), c.strike);
        EXPECT_EQ(MarimbaBar::rollSamplePath(c.midi, c.type), c.roll);
        EXPECT_EQ(MarimbaBar::pianoSamplePath(c.midi, c.type), c.piano);
    }
}

TEST_F(MarimbaBarTest, StrikesAlternateAndSilenceThePreviousOne) {
    MarimbaBar& bar = makeBar(60, 0, true);
    bar.playYarn();
    EXPECT_EQ(bar.soundIndex, 3); // the first strike after construction uses slot 3
    EXPECT_TRUE(bar.Sounds[3]->isPlaying());
    EXPECT_FLOAT_EQ(bar.Sounds[3]->volume(), bar.VolYarnRightHand);
    bar.playYarn();
    EXPECT_EQ(bar.soundIndex, 0);
    EXPECT_TRUE(bar.Sounds[0]->isPlaying());
    EXPECT_FLOAT_EQ(bar.Sounds[3]->volume(), 0.0f); // silenced, not stopped
    EXPECT_TRUE(bar.Sounds[3]->isPlaying());
    bar.playYarnLeftHand();
    EXPECT_EQ(bar.soundIndex, 3);
    EXPECT_FLOAT_EQ(bar.Sounds[3]->volume(), bar.VolYarnLeftHand);
    EXPECT_FLOAT_EQ(bar.Sounds[0]->volume(), 0.0f);
}

TEST_F(MarimbaBarTest, RollWithRollsDisabledPlaysTheStrike) {
    MarimbaBar& bar = makeBar(60, 0, true);
    Marimba::IsEnableRoll = false;
    bar.playRoll();
    EXPECT_FALSE(bar.Sounds[1]->isPlaying());
    EXPECT_TRUE(bar.Sounds[3]->isPlaying());
    EXPECT_FLOAT_EQ(bar.Sounds[3]->volume(), bar.VolYarnRightHand);
    bar.playRollLeftHand();
    EXPECT_TRUE(bar.Sounds[0]->isPlaying());
    EXPECT_FLOAT_EQ(bar.Sounds[0]->volume(), bar.VolYarnLeftHand);
}

TEST_F(MarimbaBarTest, TheThirdQuickEntryAddsOneRoll) {
    struct Case {
        int type;
        bool rollsOn;
        bool rollExpected;
    };
    const Case cases[] = {{0, true, true},  {1, true, true},  {2, true, false},
                          {3, true, false}, {4, true, false}, {0, false, false}};
    for (const Case& c : cases) {
        Marimba::IsEnableRoll = c.rollsOn;
        MarimbaBar& bar = makeBar(60, c.type, true);
        rig.frame(1.0f); // start the chain well after time 0
        const std::string what = "type " + std::to_string(c.type) + (c.rollsOn ? " on" : " off");
        for (int entry = 1; entry <= 4; ++entry) {
            touch(bar);
            EXPECT_EQ(MarimbaBar::CurrentMidi, 60);
            const bool rollNow = bar.Sounds[1]->isPlaying();
            EXPECT_EQ(rollNow, c.rollExpected && entry == 3) << what << " entry " << entry;
            EXPECT_TRUE(bar.Sounds[bar.soundIndex]->isPlaying()) << what << " entry " << entry;
            // Stopped here, the roll would be back after the fourth entry if it restarted it.
            if (rollNow)
                bar.Sounds[1]->stop();
            rig.frame(0.1f);
        }
        bar.gameObject().destroy();
        rig.frame();
    }
}

TEST_F(MarimbaBarTest, APauseOfAtLeastAThirdOfASecondStartsANewChain) {
    MarimbaBar& bar = makeBar(60, 0, true);
    rig.frame(1.0f);
    touch(bar);
    rig.frame(0.1f);
    touch(bar);
    rig.frame(0.35f);
    touch(bar); // a new chain: entry 1
    EXPECT_EQ(bar.touchCount, 1);
    EXPECT_FALSE(bar.Sounds[1]->isPlaying());
    rig.frame(0.1f);
    touch(bar);
    rig.frame(0.1f);
    touch(bar);
    EXPECT_TRUE(bar.Sounds[1]->isPlaying());
}

TEST_F(MarimbaBarTest, MalletStaysWhileStrikesComeAndLeavesAfterTheLast) {
    MarimbaBar& bar = makeBar(60, 0, true);
    bar.playYarn();
    ASSERT_NE(bar.mallet, nullptr);
    SceneObject* mallet = bar.mallet;
    EXPECT_EQ(mallet->parent(), &bar.gameObject());
    EXPECT_EQ(mallet->anchoredPosition(), (Vec2{-80, -60}));
    for (int i = 0; i < 4; ++i) {
        rig.frame(0.3f);
        EXPECT_EQ(bar.mallet, mallet);
        bar.playYarn();
        EXPECT_EQ(bar.mallet, mallet);
        EXPECT_TRUE(mallet->activeSelf());
    }
    rig.frame(0.35f);
    EXPECT_EQ(bar.mallet, mallet);
    rig.frame(0.1f);
    EXPECT_EQ(bar.mallet, nullptr);
    EXPECT_EQ(mallet->parent(), malletPool);
    EXPECT_FALSE(mallet->activeSelf());
}

TEST_F(MarimbaBarTest, WithoutTheMalletTheStrikeAnimationStillPlays) {
    MarimbaBar& bar = makeBar(60, 0, true);
    MarimbaBar::isEnableMallet = false;
    bar.playYarn();
    EXPECT_EQ(bar.mallet, nullptr);
    EXPECT_TRUE(bar.isAnimation);
    EXPECT_EQ(bar.animator->currentState(), "TapState");
}

TEST_F(MarimbaBarTest, AnimationRestsWhenTheStrikeVoicesFallSilent) {
    MarimbaBar& bar = makeBar(60, 0, true);
    bar.playPiano();
    rig.frame();
    EXPECT_FALSE(bar.isAnimation); // the piano does not animate
    bar.playYarn();
    rig.frame();
    EXPECT_EQ(bar.animator->currentState(), "TapState");
    bar.Sounds[3]->stop();
    rig.frame();
    EXPECT_FALSE(bar.isAnimation);
    EXPECT_EQ(bar.animator->currentState(), "NormalState");
}

TEST_F(MarimbaBarTest, LabelFollowsTheModeAndHidesAtZero) {
    MarimbaBar& bar = makeBar(63, 0);
    auto& text = bar.textNote->requireComponent<tonvale::scene::Text>();
    EXPECT_EQ(text.text(), "D4#");
    Marimba::TextNoteMode = 4;
    bar.updateTextNodeMode();
    EXPECT_EQ(text.text(), "Re#");
    EXPECT_TRUE(bar.textNote->activeSelf());
    Marimba::TextNoteMode = 0;
    bar.updateTextNodeMode();
    EXPECT_FALSE(bar.textNote->activeSelf());
}

TEST_F(MarimbaBarTest, SongRectangleColoursByHandAndRow) {
    using tonvale::scene::Color;
    using tonvale::scene::Image;
    struct Case {
        int midi;
        bool right, roll;
        Color rect;
        bool markerShown;
        Color marker;
    };
    const Case cases[] = {
        {61, true, false, Marimba::COLOR_PINK, false, {}},
        {60, true, true, Color{0, 1, 0, 1}, true, Color{1, 1, 1, 1}},
        {60, false, true, Color{1, 1, 1, 1}, true, Color{0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        MarimbaBar& bar = makeBar(c.midi, 0);
        bar.enableSongRect(c.right, c.roll);
        EXPECT_TRUE(bar.SongRect->activeSelf());
        EXPECT_EQ(bar.SongRect->requireComponent<Image>().color(), c.rect) << c.midi;
        SceneObject& marker = bar.SongRect->child(0);
        EXPECT_EQ(marker.activeSelf(), c.markerShown);
        if (c.markerShown) {
            EXPECT_EQ(marker.requireComponent<Image>().color(), c.marker);
        }
        bar.disableSongRect();
        EXPECT_FALSE(bar.SongRect->activeSelf());
    }
}

// The sound itself: a strike on the marimba's MIDI 60 is its strike sample (the bank's strike
// tone) at 0.51, (12 x 0.6) / -80 + 0.6; a roll adds the roll tone at 0.34, two thirds of that.
TEST_F(MarimbaBarTest, StrikeAndRollSoundTheirSamplesAtTheirVolumes) {
    using Bank = tonvale::test::SyntheticBank;
    MarimbaBar& bar = makeBar(60, 0, true);
    const int n = 8192;
    auto relativeError = [&](const std::vector<float>& out, float strikeVolume, float rollVolume) {
        // Past the first block's volume glide, the output is each tone times its volume, as
        // late as the output limiter's look-ahead.
        const int delay = rig.engine->outputDelayFrames();
        double err = 0, energy = 0;
        for (int i = 512; i + delay < n; ++i) {
            const double want = Bank::tone(Bank::STRIKE_HZ, i) * strikeVolume +
                                Bank::tone(Bank::ROLL_HZ, i) * rollVolume;
            err += std::pow(out[std::size_t(i + delay)] - want, 2);
            energy += want * want;
        }
        EXPECT_GT(energy, 1.0);
        return err / energy;
    };

    rig.renderLeft(1024); // the engine at rest
    bar.playYarn();
    rig.engine->update();
    EXPECT_LT(relativeError(rig.renderLeft(n), 0.51f, 0.0f), 1e-4);

    // A roll started with a fresh strike: the output is the sum of both at their volumes.
    bar.Sounds[0]->stop();
    bar.Sounds[3]->stop();
    rig.engine->update();
    rig.renderLeft(2048);
    bar.playYarn();
    bar.playRoll();
    rig.engine->update();
    EXPECT_LT(relativeError(rig.renderLeft(n), 0.51f, 0.34f), 1e-4);
}

// A strike on a bar that still rings must be heard as sharply as one on a silent bar: the new
// strike sounds at its full level from its first frame on the other strike voice, while the
// old one glides out within about 2 ms (88 frames) under it, without a click. Strikes come 5
// frames (3675 samples, 41.7 periods of the tone) apart, so the old and new tones are out of
// phase; the third reuses the voice the first was silenced on, still sounding at volume 0.
// MIDI 60 strikes at 0.51 = (12 x 0.6) / -80 + 0.6, with the left hand at half that.
TEST_F(MarimbaBarTest, AStrikeOnARingingBarSoundsAtOnceAtFullLevel) {
    using Bank = tonvale::test::SyntheticBank;
    MarimbaBar& bar = makeBar(60, 0, true);
    const int delay = rig.engine->outputDelayFrames();
    const int apart = 3675, fade = 88;
    rig.renderLeft(1024); // the engine at rest

    struct Strike {
        const char* what;
        void (MarimbaBar::*play)();
        float volume;
    };
    const Strike strikes[] = {{"on a silent bar", &MarimbaBar::playYarn, 0.51f},
                              {"on the ringing bar", &MarimbaBar::playYarn, 0.51f},
                              {"again, left hand", &MarimbaBar::playYarnLeftHand, 0.255f}};
    float ringing = 0.0f; // volume of the strike still sounding
    int age = 0;          // frames since that strike began
    std::vector<float> previous(std::size_t(apart), 0.0f);
    for (const Strike& s : strikes) {
        SCOPED_TRACE(s.what);
        (bar.*s.play)();
        rig.engine->update();
        const std::vector<float> out = rig.renderLeft(apart);
        double worstInFade = 0, worstAfterFade = 0; // beyond what the old sound explains
        for (int i = 0; i + delay < apart; ++i) {
            const float got = out[std::size_t(i + delay)];
            const float fresh = Bank::tone(Bank::STRIKE_HZ, i) * s.volume;
            const float old = Bank::tone(Bank::STRIKE_HZ, age + i) * ringing;
            // Only the old sound, fading, may be added to the new strike, and only in the fade.
            if (i < fade)
                worstInFade =
                    std::max(worstInFade, double(std::fabs(got - fresh) - std::fabs(old)));
            else
                worstAfterFade = std::max(worstAfterFade, double(std::fabs(got - fresh)));
        }
        EXPECT_LT(worstInFade, 1e-3) << "the new strike is not at its full level at once";
        EXPECT_LT(worstAfterFade, 1e-3) << "past the fade only the new strike sounds";
        float largestStep = std::fabs(out[0] - previous.back());
        for (std::size_t k = 1; k < out.size(); ++k)
            largestStep = std::max(largestStep, std::fabs(out[k] - out[k - 1]));
        // The two tones' own steps, 2 sin(pi 500 / 44100) of each amplitude, and the old one's
        // glide; cutting the old tone would step by up to its whole amplitude.
        const float ownSteps =
            0.5f * 2.0f * float(std::sin(M_PI * 500.0 / 44100.0)) * (s.volume + ringing);
        EXPECT_LT(largestStep, ownSteps + 0.5f * ringing / fade + 1e-3f) << "a click";
        previous = out;
        ringing = s.volume;
        age = apart; // where the old strike stands when the next one sounds
    }
}

// A finger entering a bar tells the controller once, with the bar's note, after it sounded;
// leaving the bar tells it nothing.
TEST_F(MarimbaBarTest, AnEntryTellsTheControllerItsNote) {
    MarimbaBar& c4 = makeBar(60, 0, true);
    MarimbaBar& d4 = makeBar(62, 0, true);
    const Vec2 onC4 = c4.gameObject().transformPoint(c4.gameObject().rect().center());
    const Vec2 onD4 = d4.gameObject().transformPoint(d4.gameObject().rect().center());
    rig.scene->pointerDown(0, onC4);
    rig.scene->processInput();
    EXPECT_EQ(controller.taps, (std::vector<int>{60}));
    EXPECT_TRUE(c4.Sounds[3]->isPlaying());
    rig.scene->pointerMove(0, onD4); // a slide onto the next bar
    rig.scene->processInput();
    rig.scene->pointerUp(0, onD4);
    rig.scene->processInput();
    EXPECT_EQ(controller.taps, (std::vector<int>{60, 62}));
}

TEST_F(MarimbaBarTest, AMissingSampleLeavesOnlyThatBarSilentAndSaysWhich) {
    // A note past every bank's range asks for a file that does not exist.
    MarimbaBar& good = makeBar(60, 0, true);
    MarimbaBar& bad = makeBar(61, 0);
    bad.Midi = 130; // MarimbaTone/Yarn/A9#
    bad.loadSounds(0);
    ASSERT_FALSE(rig.log.empty());
    EXPECT_NE(rig.log.front().find("MarimbaTone/Yarn/A9#.wav"), std::string::npos)
        << rig.log.front();
    EXPECT_EQ(bad.Sounds[0]->sample(), nullptr);
    bad.playYarn();
    good.playYarn();
    rig.engine->update();
    std::vector<float> out = rig.renderLeft(4096);
    float peak = 0;
    for (float v : out)
        peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.01f); // the good bar still sounds
    good.Sounds[3]->stop();
    rig.engine->update();
    rig.renderLeft(1024);
    bad.playYarn();
    rig.engine->update();
    out = rig.renderLeft(4096);
    peak = 0;
    for (float v : out)
        peak = std::max(peak, std::fabs(v));
    EXPECT_EQ(peak, 0.0f);
}

} // namespace
