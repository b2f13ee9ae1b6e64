// The player's own files opened in the tutorial: named after the file, fitted to the keyboard
// unless the settings say otherwise, and a file that cannot be played refused with the reason
// while the song in place (playing or not) stays as it was.
#include "../song/SongRig.h"

#include "TempFolder.h"
#include "shell/OrvikSimplePanelBehaviour.h"

#include <fstream>

namespace {

using tonvale::test::songOf;

// The melody on channel 3 (average 84) climbs above the keyboard; channel 0 accompanies; the
// drums of channel index 9 come in at 1 s.
const std::vector<tonvale::test::SongNote> WILD = {
    {0, 72, 3}, {0, 60, 0}, {480, 96, 3}, {480, 55, 0}, {960, 36, 9}};

struct Bar {
    int midi;
    bool rightHand;
    friend bool operator==(const Bar&, const Bar&) = default;
};
void PrintTo(const Bar& b, std::ostream* os) {
    *os << b.midi << (b.rightHand ? "R" : "L");
}

class OwnSongTest : public tonvale::test::SongRig {
  protected:
    TempFolder folder;

    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::string path = folder / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
    std::vector<std::vector<Bar>> chords() {
        std::vector<std::vector<Bar>> out;
        for (const auto& chord :
             SongNoteBuilder::processNoteList(builder->noteList, builder->midiTempo, 0)) {
            auto& bars = out.emplace_back();
            for (const auto& n : chord)
                bars.push_back({n.midi, n.isRightHand});
        }
        return out;
    }
    tonvale::scene::Toggle& fitToggle() {
        return rig.scene->find("SettingCanvas/PanelSetting/ToggleFitToKeyboard")
            .requireComponent<tonvale::scene::Toggle>();
    }
    std::string dialogTitle() {
        return main->panelGeneral->gameObject()
            .child(0)
            .child(0)
            .requireComponent<tonvale::scene::Text>()
            .text();
    }
    std::string dialogText() {
        return main->panelGeneral->gameObject()
            .child(1)
            .requireComponent<tonvale::scene::Text>()
            .text();
    }
};

TEST_F(OwnSongTest, AFileOpensFittedAndNamedAfterItself) {
    EXPECT_TRUE(fitToggle().isOn()) << "fitting is on until the player turns it off";
    main->openSongFile(write("My Tune.mid", songOf(WILD)));
    EXPECT_EQ(main->gameState, Main::TUTORIAL);
    EXPECT_EQ(main->textSong->text(), "My Tune");
    EXPECT_FALSE(main->panelGeneral->isShowing());
    // Channel 3 is the right hand; 96 comes down an octave to 84; the drums are gone.
    EXPECT_EQ(chords(), (std::vector<std::vector<Bar>>{{{72, true}, {60, false}},
                                                       {{84, true}, {55, false}}}));
    // The transposition slider spans what the fitted song allows: 48 - 55 .. 89 - 84.
    EXPECT_EQ(transposeSlider().minValue(), -7.0f);
    EXPECT_EQ(transposeSlider().maxValue(), 5.0f);
}

TEST_F(OwnSongTest, WithFittingOffTheFileKeepsTheUsualRules) {
    fitToggle().setIsOn(false);
    EXPECT_EQ(rig.settings.getInt("FitToKeyboard", -1), 0);
    main->openSongFile(write("wild.mid", songOf(WILD)));
    // Channel 0 is the right hand, and what lies off the keyboard is left out.
    EXPECT_EQ(chords(), (std::vector<std::vector<Bar>>{{{72, false}, {60, true}}, {{55, true}}}));
    fitToggle().setIsOn(true);
    EXPECT_EQ(rig.settings.getInt("FitToKeyboard", -1), 1);
}

class OwnSongStoredOffTest : public OwnSongTest {
  protected:
    void SetUp() override {
        rig.settings.setInt("FitToKeyboard", 0);
        OwnSongTest::SetUp();
    }
};

TEST_F(OwnSongStoredOffTest, TheToggleShowsTheStoredSetting) {
    EXPECT_FALSE(fitToggle().isOn());
    main->openSongFile(write("wild.mid", songOf(WILD)));
    EXPECT_EQ(chords().size(), 2u);
    EXPECT_EQ(chords()[1], (std::vector<Bar>{{55, true}}));
}

// A song plays; a file that cannot be played is refused with the reason, and the song plays on.
TEST_F(OwnSongTest, AFileThatCannotBePlayedKeepsThePlayingSong) {
    load(songOf({{0, 60, 0}, {480, 62, 0}}));
    play();
    advance(0.5f);
    ASSERT_EQ(markers(60), 1);
    const auto notesBefore = builder->noteList;
    const std::string nameBefore = main->textSong->text();

    std::filesystem::create_directory(folder / "folder.mid");
    std::vector<std::uint8_t> cut = songOf({{0, 60, 0}});
    cut.resize(cut.size() - 6);
    struct Case {
        std::string path;
        std::string reason; // part of the dialog's message
    };
    const std::vector<Case> cases = {
        {folder / "missing.mid", "missing.mid"},
        {folder / "folder.mid", "folder.mid"},
        {write("notes.mid", {'h', 'e', 'l', 'l', 'o', '\n'}), "byte"},
        {write("cut.mid", cut), "byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        main->openSongFile(c.path);
        ASSERT_TRUE(main->panelGeneral->isShowing());
        EXPECT_EQ(dialogTitle(), "Song Error");
        EXPECT_EQ(dialogText().rfind("This song cannot be played: ", 0), 0u) << dialogText();
        EXPECT_NE(dialogText().find(c.reason), std::string::npos) << dialogText();
        main->panelGeneral->_on_ButtonCenter_pressed();

        EXPECT_EQ(main->gameState, Main::TUTORIAL_PLAY);
        EXPECT_EQ(main->textSong->text(), nameBefore);
        EXPECT_EQ(builder->noteList, notesBefore);
        EXPECT_EQ(markers(60), 1);
        EXPECT_TRUE(builder->isTimerStart);
    }
}

// A good file opened while a song plays takes its place: the old song leaves the screen.
TEST_F(OwnSongTest, AFileOpenedDuringASongStopsItFirst) {
    load(songOf({{0, 60, 0}, {0, 48, 1}, {480, 62, 0}}));
    play();
    advance(1.0f);
    ASSERT_TRUE(songRectLit(60));
    main->openSongFile(write("next.mid", songOf(WILD)));
    EXPECT_EQ(main->gameState, Main::TUTORIAL);
    EXPECT_EQ(main->textSong->text(), "next");
    for (int midi = 48; midi <= 89; ++midi) {
        EXPECT_EQ(markers(midi), 0) << midi;
        EXPECT_FALSE(songRectLit(midi)) << midi;
        EXPECT_FALSE(stripLit(midi)) << midi;
    }
    EXPECT_TRUE(builder->songNoteList.empty());
    EXPECT_FALSE(main->panelGeneral->isShowing()) << "no rating dialog: the player did not stop";
}

} // namespace
