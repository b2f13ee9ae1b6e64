// The transport commands on the app's whole scene: choosing a song from the menu or from the
// catalogue's download, Play and Stop, and the stops that ask for a rating or show an advert.
#include "FakeAdService.h"
#include "SongRig.h"

#include "platform/scene/Button.h"
#include "shell/Admob.h"
#include "shell/OrvikSimplePanelBehaviour.h"
#include "shell/SongList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using tonvale::scene::SceneObject;
using tonvale::test::SongNote;
using tonvale::test::songOf;

// Song 3 spans 55..70 (with a note at 30 outside the keyboard); song 4 is not a MIDI file; song
// 5 is missing; song 6 has no notes. Song 1 is the one prepared at start-up.
const std::vector<SongNote> SONG_1 = {{0, 60, 0}, {480, 62, 0}};
// The third number in a note is its hand, 1 for the left and 0 for the right. Notes 55 and 70 set
// the slider's range: 48 - 55 = -7 and 89 - 70 = 19.
const std::vector<SongNote> SONG_3 = {{0, 30, 1}, {0, 55, 1}, {480, 70, 0}, {960, 64, 1}};

std::string bytesOf(const tonvale::midi::test::Bytes& b) {
    return std::string(b.begin(), b.end());
}

// The constructor lays out the files and fakes, and SetUp then starts the app against them, so
// start-up already reads these songs and asks this advert service. A test therefore begins in the
// tutorial with song 1 prepared.
class TransportTest : public tonvale::test::SongRig {
  protected:
    // Members are destroyed in reverse order, so the override of the assets root goes before the
    // folder it points to.
    TempFolder assets;
    std::unique_ptr<tonvale::test::AssetsRootOverride> override;
    tonvale::test::FakeAdService ads;
    int drawn = 0;
    std::vector<std::pair<int, int>> draws;

    TransportTest() {
        // The synthetic bank, with songs of our own beside it.
        namespace fs = std::filesystem;
        // Linking the entries one by one leaves "Song" free to be a real folder here. The bank
        // must have no entry of that name, or the writes below would go through the link into the
        // bank all tests share.
        for (const auto& e : fs::directory_iterator(tonvale::test::SyntheticBank::shared().root()))
            fs::create_directory_symlink(e.path(), fs::path(assets.path()) / e.path().filename());
        fs::create_directory(assets / "Song");
        write("Song/1.mid", bytesOf(songOf(SONG_1)));
        write("Song/3.mid", bytesOf(songOf(SONG_3)));
        write("Song/4.mid", "not a song");
        write("Song/6.mid", bytesOf(songOf({})));
        override = std::make_unique<tonvale::test::AssetsRootOverride>(assets.path());

        // Admob keeps its values in statics, so they are reset before the app starts and again in
        // the destructor; a count left by one test would shift the stops at which the next one
        // expects an advert.
        Admob::resetToLaunchValues();
        tonvale::platform().adverts = &ads;
        tonvale::platform().build = {"", "unit-banner", "unit-0", "unit-1", "unit-2", "", "", ""};
        // Chance is replaced by a fixed answer, and the range asked for is recorded so that a test
        // can check the odds. With drawn at 0 the advert is shown; any test that wants none sets
        // it to another value first.
        tonvale::platform().random = [this](int min, int max) {
            draws.emplace_back(min, max);
            return drawn;
        };
    }
    ~TransportTest() override { Admob::resetToLaunchValues(); }
    void SetUp() override {
        SongRig::SetUp();
        // Loads are finished until none is waiting, so a test starts with its adverts ready to
        // show.
        while (!ads.pending.empty())
            ads.completeLoad();
        // Only draws made by the test itself are to be compared, so whatever start-up drew is
        // dropped.
        draws.clear();
    }
    void write(const std::string& name, const std::string& bytes) {
        // Binary mode keeps the MIDI bytes from newline translation, and the temporary stream
        // closes at the end of the statement, so the file is complete when write returns.
        std::ofstream(assets / name, std::ios::binary) << bytes;
    }

    SceneObject& menuList() {
        return *rig.scene->find("UICanvas").child(17).findChild("SongView")->findChild("SongList");
    }
    // Goes the way a player does: opens the menu, lets a frame run, then clicks. Entry 0 is free
    // play and entry n is Song/n.mid.
    void chooseFromMenu(int entry) {
        main->toggleMenu->requireComponent<tonvale::scene::Toggle>().setIsOn(true);
        rig.frame();
        menuList().child(entry).requireComponent<tonvale::scene::Button>().click();
    }
    std::pair<float, float> sliderRange() {
        return {transposeSlider().minValue(), transposeSlider().maxValue()};
    }
    // These are the numbers as the file has them, before any transposition and including notes the
    // keyboard lacks, such as song 3's 30.
    std::vector<int> preparedKeys() {
        std::vector<int> keys;
        for (const auto& n : builder->noteList)
            keys.push_back(n.number);
        return keys;
    }
    bool menuOpen() { return rig.scene->find("UICanvas").child(17).activeSelf(); }
    // Adverts of the slot shown so far, over every advert it has held.
    int shows(int slot) {
        int n = 0;
        // An advert that has been shown and replaced stays in the list, so the sum only grows;
        // compare it before and after an action to count that action's shows.
        for (const auto& ad : ads.ads)
            n += ad->unit == "unit-" + std::to_string(slot) ? ad->shows : 0;
        return n;
    }
    void click(SceneObject* o) { o->requireComponent<tonvale::scene::Button>().click(); }
    static std::string textOf(SceneObject& o) {
        return o.requireComponent<tonvale::scene::Text>().text();
    }
    // The dialog says what went wrong with the file and offers only OK, which closes it.
    void expectSongErrorShown() {
        // A failed ASSERT leaves only this helper, and the calling test goes on.
        OrvikSimplePanelBehaviour& dialog = *main->panelGeneral;
        ASSERT_TRUE(dialog.isShowing());
        SceneObject& card = dialog.gameObject();
        EXPECT_EQ(textOf(card.child(0).child(0)), "Song Error");
        const std::string message = textOf(card.child(1));
        // Searching backwards from position 0 can match only at the start, so this checks the
        // prefix.
        EXPECT_EQ(message.rfind("This song cannot be played: ", 0), 0u) << message;
        // Longer than the prefix and the full stop together means that some reason stands between
        // them.
        EXPECT_GT(message.size(), std::string("This song cannot be played: .").size());
        EXPECT_EQ(message.back(), '.');
        EXPECT_FALSE(card.child(2).activeSelf());
        ASSERT_TRUE(card.child(3).activeSelf());
        EXPECT_FALSE(card.child(4).activeSelf());
        EXPECT_EQ(textOf(card.child(3).child(0)), "OK");
        dialog._on_ButtonCenter_pressed();
        EXPECT_FALSE(dialog.isShowing());
    }
};

TEST_F(TransportTest, APackagedSongFromTheMenu) {
    // Start-up prepared song 1 (60..62).
    EXPECT_EQ(sliderRange(), (std::pair<float, float>{-12, 27}));
    chooseFromMenu(3);
    EXPECT_EQ(main->gameState, Main::TUTORIAL);
    EXPECT_EQ(main->textSong->text(), "Canon in D - Pachelbel");
    EXPECT_EQ(preparedKeys(), (std::vector<int>{30, 55, 70, 64}));
    // The note at 30 is prepared but does not count towards the range; with it, the lower end
    // would be 48 - 30 = 18 instead of -7.
    EXPECT_EQ(sliderRange(), (std::pair<float, float>{48 - 55, 89 - 70}));
    EXPECT_FALSE(menuOpen());
    EXPECT_TRUE(main->buttonPlay->activeSelf());
    // One chance in four of the slot 0 advert.
    EXPECT_EQ(draws, (std::vector<std::pair<int, int>>{{0, 4}}));
    EXPECT_EQ(shows(0), 1);
    // A draw other than 0 shows no advert, yet the song must still be chosen.
    drawn = 1;
    chooseFromMenu(1);
    EXPECT_EQ(shows(0), 1);
    EXPECT_EQ(preparedKeys(), (std::vector<int>{60, 62}));
}

TEST_F(TransportTest, APackagedSongThatCannotBeReadChangesNothingAndSaysWhy) {
    chooseFromMenu(3);
    chooseFromMenu(0);
    // The loop starts in free play with song 3 prepared, so a change of mode, name, range or notes
    // would show. The second entry also proves that the first failure left nothing behind.
    for (int entry : {4, 5}) { // not a MIDI file, missing
        chooseFromMenu(entry);
        EXPECT_EQ(main->gameState, Main::FREEPLAY) << entry;
        EXPECT_EQ(main->textSong->text(), "FreePlay") << entry;
        EXPECT_EQ(sliderRange(), (std::pair<float, float>{-7, 19})) << entry;
        EXPECT_EQ(preparedKeys(), (std::vector<int>{30, 55, 70, 64})) << entry;
        EXPECT_FALSE(menuOpen());
        expectSongErrorShown();
    }
}

TEST_F(TransportTest, APackagedSongWithoutNotesReplacesTheSong) {
    chooseFromMenu(3);
    chooseFromMenu(6);
    EXPECT_EQ(main->gameState, Main::TUTORIAL);
    EXPECT_EQ(main->textSong->text(), SongList::SongNames[6]);
    // With no notes there is no lowest or highest key to work from, so the slider keeps song 3's
    // range although the song itself is replaced.
    EXPECT_EQ(sliderRange(), (std::pair<float, float>{-7, 19}));
    EXPECT_TRUE(builder->noteList.empty());
    EXPECT_FALSE(main->panelGeneral->isShowing());
}

TEST_F(TransportTest, FreePlayKeepsThePreparedSong) {
    chooseFromMenu(3);
    chooseFromMenu(0);
    EXPECT_EQ(main->gameState, Main::FREEPLAY);
    EXPECT_EQ(main->textSong->text(), "FreePlay");
    EXPECT_FALSE(main->buttonPlay->activeSelf());
    EXPECT_EQ(preparedKeys(), (std::vector<int>{30, 55, 70, 64}));
}

TEST_F(TransportTest, ASongFromTheCatalogue) {
    chooseFromMenu(0);
    // The menu is opened by hand because a catalogue song is not clicked in it; otherwise the
    // check that it closes would prove nothing.
    main->toggleMenu->requireComponent<tonvale::scene::Toggle>().setIsOn(true);
    draws.clear();
    std::istringstream download(bytesOf(songOf({{0, 50, 0}, {240, 80, 1}})));
    main->_on_chooseWorldSong(download, "A downloaded song");
    EXPECT_EQ(main->gameState, Main::TUTORIAL);
    EXPECT_EQ(main->textSong->text(), "A downloaded song");
    EXPECT_EQ(sliderRange(), (std::pair<float, float>{-2, 9}));
    EXPECT_EQ(preparedKeys(), (std::vector<int>{50, 80}));
    EXPECT_FALSE(menuOpen());
    EXPECT_TRUE(main->buttonPlay->activeSelf());
    // One chance in three of the slot 1 advert.
    EXPECT_EQ(draws, (std::vector<std::pair<int, int>>{{0, 3}}));
    EXPECT_EQ(shows(1), 1);

    EXPECT_FALSE(main->panelGeneral->isShowing());
}

TEST_F(TransportTest, ADownloadTheReaderRefusesChangesNothingAndSaysWhy) {
    std::istringstream download(bytesOf(songOf({{0, 50, 0}, {240, 80, 1}})));
    main->_on_chooseWorldSong(download, "A downloaded song");
    // Thirty bytes keep the 14-byte MIDI header and lose the end of the notes, so the reader fails
    // midway, after a good start. The other two inputs fail at the header.
    const std::string truncated = bytesOf(songOf({{0, 60, 0}})).substr(0, 30);
    for (const std::string& bytes : {std::string("MThd garbage"), std::string(), truncated}) {
        chooseFromMenu(0);
        main->toggleMenu->requireComponent<tonvale::scene::Toggle>().setIsOn(true);
        std::istringstream broken(bytes);
        main->_on_chooseWorldSong(broken, "Broken");
        EXPECT_EQ(main->gameState, Main::FREEPLAY);
        EXPECT_EQ(main->textSong->text(), "FreePlay");
        EXPECT_EQ(sliderRange(), (std::pair<float, float>{-2, 9}));
        EXPECT_EQ(preparedKeys(), (std::vector<int>{50, 80}));
        EXPECT_FALSE(menuOpen());
        expectSongErrorShown();
    }
    // The song kept is still the one Play starts.
    chooseFromMenu(0);
    // The mode is set directly because choosing a song from the menu would replace the one whose
    // survival is being tested.
    main->gameState = Main::TUTORIAL;
    main->_on_ButtonPlay_pressed();
    EXPECT_EQ(chordMidis(0), (std::vector<int>{50}));
}

TEST_F(TransportTest, ASongWithNothingOnTheKeyboardStartsAndFinishesAtOnce) {
    std::istringstream download(bytesOf(songOf({{0, 20, 0}, {480, 110, 1}, {960, 47, 0}})));
    main->_on_chooseWorldSong(download, "Out of reach");
    EXPECT_EQ(main->gameState, Main::TUTORIAL);
    EXPECT_EQ(main->textSong->text(), "Out of reach");
    // All three notes miss the keyboard's 48..89, 47 by a single semitone. Unlike a song with no
    // notes at all, this one sets the range, to 0..0, instead of keeping song 1's -12..27.
    EXPECT_EQ(sliderRange(), (std::pair<float, float>{0, 0}));
    main->_on_ButtonPlay_pressed();
    EXPECT_EQ(main->gameState, Main::TUTORIAL_PLAY);
    EXPECT_TRUE(builder->songNoteList.empty());
    advance(1.5f);
    EXPECT_EQ(main->gameState, Main::TUTORIAL) << "the song ended 1 s after it started";
    EXPECT_EQ(main->admobCount, 4);
}

// The slider's two ends put the song's lowest note on the first bar and its highest on the last;
// notes off the keyboard before the shift are still left out.
TEST_F(TransportTest, EitherEndOfTheSliderKeepsEveryNoteOnTheKeyboard) {
    std::istringstream download(bytesOf(
        songOf({{0, 30, 1}, {0, 53, 1}, {480, 64, 0}, {960, 71, 0}, {1440, 77, 0}, {1920, 95, 0}})));
    main->_on_chooseWorldSong(download, "Wide");
    ASSERT_EQ(sliderRange(), (std::pair<float, float>{-5, 12}));
    // Shifting 53, 64, 71 and 77 by -5 gives 48, 59, 66 and 72; by 12 it gives 65, 76, 83 and 89.
    // The 30 and the 95 appear in neither list.
    const struct {
        float shift;
        std::vector<int> firstNotes;
    } ends[] = {{-5, {48, 59, 66, 72}}, {12, {65, 76, 83, 89}}};
    for (const auto& end : ends) {
        transposeSlider().setValue(end.shift);
        main->_on_ButtonPlay_pressed();
        std::vector<int> played;
        // The chords are read straight after Play, before a frame can take any of them off the
        // list.
        for (std::size_t i = 0; i < builder->songNoteList.size(); ++i)
            for (int m : chordMidis(i))
                played.push_back(m);
        EXPECT_EQ(played, end.firstNotes) << end.shift;
        main->_on_ButtonStop_pressed();
        // The first stop of the run opens the rating prompt, which must not stay up for the second
        // pass.
        main->panelGeneral->hide();
    }
}

TEST_F(TransportTest, StopsOfAPlayingSongAskForARatingThenShowAnAdvertEveryFifth) {
    // In one run: the 1st stop asks for a rating, the 2nd, 7th and 12th show the slot 2 advert.
    OrvikSimplePanelBehaviour& dialog = *main->panelGeneral;
    for (int stop = 1; stop <= 12; ++stop) {
        const int before = shows(2);
        click(main->buttonPlay);
        ASSERT_EQ(main->gameState, Main::TUTORIAL_PLAY);
        EXPECT_TRUE(main->buttonStop->activeSelf());
        EXPECT_FALSE(builder->songNoteList.empty()) << "the song started";
        click(main->buttonStop);
        EXPECT_EQ(main->gameState, Main::TUTORIAL);
        // The count starts at 3, so the first stop makes it 4. The stops that show an advert, 2, 7
        // and 12, are those where it reaches 5, 10 and 15.
        EXPECT_EQ(main->admobCount, 3 + stop);
        EXPECT_EQ(dialog.isShowing(), stop == 1) << stop;
        if (stop == 1) {
            EXPECT_EQ(dialog.gameObject()
                          .child(0)
                          .child(0)
                          .requireComponent<tonvale::scene::Text>()
                          .text(),
                      "Rating App");
            dialog._on_ButtonLeft_pressed();
        }
        const bool advert = stop == 2 || stop == 7 || stop == 12;
        EXPECT_EQ(shows(2) - before, advert ? 1 : 0) << stop;
        // The advert just shown is still the last in the list, as nothing has been loaded since.
        // It is closed and its successor loaded, so that one is ready five stops later.
        if (advert)
            tonvale::test::FakeAdService::close(*ads.ads.back());
        while (!ads.pending.empty())
            ads.completeLoad(); // the next slot 2 advert
    }
    // Stop while no song plays counts nothing.
    main->_on_ButtonStop_pressed();
    // Still 3 + 12: the stop pressed in the tutorial adds nothing.
    EXPECT_EQ(main->admobCount, 15);
}

TEST_F(TransportTest, TheBannerShowsInTheTutorialOnly) {
    ASSERT_NE(ads.banner, nullptr);
    EXPECT_TRUE(ads.banner->visible); // start-up enters the tutorial
    // The load finishes while the tutorial is already showing, and it hides the banner; only the
    // next entry into the tutorial, here through Stop, brings it back.
    ads.bannerLoaded();
    EXPECT_FALSE(ads.banner->visible) << "a loaded banner waits hidden for the next show";
    main->_on_ButtonPlay_pressed();
    EXPECT_FALSE(ads.banner->visible);
    main->_on_ButtonStop_pressed();
    EXPECT_TRUE(ads.banner->visible);
    chooseFromMenu(0);
    EXPECT_FALSE(ads.banner->visible);
    chooseFromMenu(3);
    EXPECT_TRUE(ads.banner->visible);
}

TEST_F(TransportTest, ASongPlayedToItsEndCountsAsAStop) {
    // Left-hand notes only: the song plays by itself and ends, 1 s after its last chord.
    std::istringstream song(bytesOf(songOf({{0, 60, 1}, {480, 64, 1}})));
    main->_on_chooseWorldSong(song, "Left hand");
    main->_on_ButtonPlay_pressed();
    // The second note lies half a second into the song, so 6 s covers the approach, both chords
    // and the closing second with room to spare.
    advance(6.0f);
    EXPECT_EQ(main->gameState, Main::TUTORIAL);
    EXPECT_EQ(main->admobCount, 4);
    EXPECT_TRUE(main->panelGeneral->isShowing()); // the first stop of the run: the rating
}

} // namespace
