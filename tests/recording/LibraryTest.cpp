// The recordings and exports lists, their rows and the player console, on the app's scene.
#include "RecordingRig.h"

#include "keyboard/VoiceComponent.h"
#include "platform/AtomicFile.h"
#include "platform/scene/RecyclingListView.h"
#include "platform/scene/Text.h"
#include "platform/scene/Toggle.h"
#include "recording/ButtonRecord.h"
#include "recording/ExportList.h"
#include "recording/OrvikMusicConsolePanelBehaviour.h"
#include "recording/RecordList.h"
#include "recording/WavUtility.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using tonvale::scene::SceneObject;
using tonvale::test::RecordingRig;
namespace fs = std::filesystem;

using Console = OrvikMusicConsolePanelBehaviour;

// Every test starts from a freshly started app. The helpers write files straight into the app's
// folders and reach the lists and the console through app.main, so a test chooses whether it goes
// by the menu, by a row or by the console alone.
class LibraryTest : public ::testing::Test {
  protected:
    RecordingRig app;

    void SetUp() override { app.startApp(); }

    // Any type other than TYPE_RECORD gives the exports folder.
    std::string folder(int type) const {
        return app.data.path() +
               (type == ButtonRecord::TYPE_RECORD ? "/Records" : "/Music/Tonvale");
    }
    // A one-channel 16-bit file of `frames` frames at 44100 Hz.
    void writeWav(int type, const std::string& name, int frames = 2000) {
        std::optional<std::string> none;
        // A file of the default length is 4044 bytes: the 44-byte header and two bytes for each of
        // 2000 frames.
        const auto image =
            WavUtility::FromMonoAudioClip(std::vector<float>(std::size_t(frames), 0.25f), 44100,
                                          none, false, "", std::nullopt, std::nullopt);
        writeBytes(type, name, image);
    }
    // Makes the folder on first use, so a test that writes nothing leaves that work undone. A
    // failed ASSERT returns from this helper only; the calling test runs on.
    void writeBytes(int type, const std::string& name, const std::vector<std::uint8_t>& bytes) {
        fs::create_directories(folder(type));
        ASSERT_TRUE(tonvale::files::writeFileAtomic(folder(type) + "/" + name, bytes));
    }
    tonvale::scene::Toggle& menu() {
        return *app.main->toggleMenu->getComponent<tonvale::scene::Toggle>();
    }
    // The lists are built when the menu first shows, not at the app's start. The two frames after
    // the toggle let that happen before a test reads them.
    void openMenu() {
        menu().setIsOn(true);
        app.frames(2);
    }
    Console& console() { return app.main->panelRecordConsole->requireComponent<Console>(); }
    SceneObject& panel() { return *app.main->panelRecordConsole; }
    std::string label() { return panel().child(1).requireComponent<tonvale::scene::Text>().text(); }
    // Which of Delete, Share, Play, Stop, Pause, DeleteCancel, DeleteOk show.
    std::string layout() {
        std::string shown;
        const char* names[] = {"Delete", "Share",        "Play",    "Stop",
                               "Pause",  "DeleteCancel", "DeleteOk"};
        // The names stand in the order of the panel's children 3 to 9, so moving a button in the
        // scene means moving its name here. With children 3, 4 and 5 active the result is "Delete
        // Share Play".
        for (int i = 0; i < 7; ++i) {
            if (panel().child(3 + i).activeSelf())
                shown += std::string(shown.empty() ? "" : " ") + names[i];
        }
        return shown;
    }
    // Calls the handlers directly, without a row. The menu need not be open, and the name may be
    // one that no list holds or no file has.
    void choose(int type, const std::string& name) {
        if (type == ButtonRecord::TYPE_RECORD)
            app.main->_on_chooseRecord(name, type);
        else
            app.main->_on_chooseExport(name, type);
    }
};

// The layout of an open file at rest: just opened, stopped, played to its end, or after a
// cancelled delete.
const char* STOPPED = "Delete Share Play";

// ---- building the lists -----------------------------------------------------------------------

TEST_F(LibraryTest, ListsShowTheirFolderNewestFirstAndARowOpensItsFile) {
    // The names begin with the date in digits, so newest first is descending name order. The
    // oldest name is written last: a list sorted by the files' own times would put it on top and
    // fail.
    writeWav(ButtonRecord::TYPE_RECORD, "240101-000000-000.wav");
    writeWav(ButtonRecord::TYPE_RECORD, "240315-142501-093.wav");
    writeWav(ButtonRecord::TYPE_RECORD, "231231-235959-999.wav");
    // Two entries that must not be listed: a file with another ending, and a folder whose name
    // ends like a recording's.
    std::ofstream(folder(ButtonRecord::TYPE_RECORD) + "/notes.txt") << "not a recording";
    fs::create_directories(folder(ButtonRecord::TYPE_RECORD) + "/folder.wav");
    writeWav(ButtonRecord::TYPE_EXPORT, "240102-101010-010_Ode to Joy_Marimba.wav");
    writeWav(ButtonRecord::TYPE_EXPORT, "240102-101010-011_Ode to Joy_Vibraphone.wav");
    EXPECT_FALSE(app.main->recordList->ListRecord.has_value());
    openMenu();

    EXPECT_EQ(*app.main->recordList->ListRecord,
              (std::vector<std::string>{"240315-142501-093.wav", "240101-000000-000.wav",
                                        "231231-235959-999.wav"}));
    EXPECT_EQ(*app.main->exportList->ListRecord,
              (std::vector<std::string>{"240102-101010-011_Ode to Joy_Vibraphone.wav",
                                        "240102-101010-010_Ode to Joy_Marimba.wav"}));
    // Index 1 is the older export. Taking a row other than the first shows that each cell is
    // filled from its own entry. The pointer is checked because the calls below would go through
    // null.
    SceneObject* cell = app.main->exportList->Scroller->cellAtDataIndex(1);
    ASSERT_NE(cell, nullptr);
    auto& row = cell->requireComponent<ButtonRecord>();
    EXPECT_EQ(row.TextRecordName->text(), "240102-101010-010_Ode to Joy_Marimba.wav");
    EXPECT_EQ(row.type, ButtonRecord::TYPE_EXPORT);
    // The press carries the row's name and type to the console, which needs the type to know the
    // folder.
    row._on_pressed();
    EXPECT_TRUE(panel().activeSelf());
    EXPECT_EQ(label(), "240102-101010-010_Ode to Joy_Marimba.wav");
    EXPECT_EQ(console().Type, ButtonRecord::TYPE_EXPORT);
    EXPECT_EQ(layout(), STOPPED);
}

TEST_F(LibraryTest, AMissingFolderIsAnEmptyList) {
    openMenu();
    // An engaged but empty optional: the list has been built and found nothing, which differs from
    // the unbuilt state before the menu opens.
    ASSERT_TRUE(app.main->recordList->ListRecord.has_value());
    EXPECT_TRUE(app.main->recordList->ListRecord->empty());
    EXPECT_EQ(app.main->recordList->Scroller->numberOfCells(), 0);
}

TEST_F(LibraryTest, ARecordSavedBeforeTheListIsBuiltIsFoundWhenItIs) {
    // Before the list is built, a new name must not start it. A list holding only this name would
    // pass for built, and the older files would never be read.
    app.main->recordList->addNewRecord("240315-142501-093.wav");
    EXPECT_FALSE(app.main->recordList->ListRecord.has_value());
    writeWav(ButtonRecord::TYPE_RECORD, "240101-000000-000.wav");
    writeWav(ButtonRecord::TYPE_RECORD, "240315-142501-093.wav");
    openMenu();
    EXPECT_EQ(app.main->recordList->ListRecord->front(), "240315-142501-093.wav");
    // Two, not three: the name announced early and the file found in the folder make one row.
    EXPECT_EQ(app.main->recordList->ListRecord->size(), 2u);
}

TEST_F(LibraryTest, DeletingKeepsTheScrollPositionAddingGoesToTheTop) {
    for (int i = 0; i < 40; ++i) {
        char name[32];
        // The zero padding keeps name order equal to number order. Each name has 21 characters and
        // its terminator, which fits the 32 bytes.
        std::snprintf(name, sizeof name, "240101-0000%02d-000.wav", i);
        writeWav(ButtonRecord::TYPE_RECORD, name, 100);
    }
    openMenu();
    auto& list = *app.main->recordList;
    list.Scroller->setNormalizedScrollPosition(0.5f);
    const float before = list.Scroller->scrollPosition();
    // If all the rows fitted the view, the position would be zero throughout and the checks below
    // would prove nothing.
    ASSERT_GT(before, 0.0f);

    // Through the console, as the user does it: the row's file and the row go.
    choose(ButtonRecord::TYPE_RECORD, "240101-000030-000.wav");
    // The first press only asks; the second one removes the file and its row.
    console()._on_ButtonDelete_pressed();
    console()._on_ButtonDeleteOk_pressed();
    EXPECT_FALSE(panel().activeSelf());
    EXPECT_FALSE(fs::exists(folder(ButtonRecord::TYPE_RECORD) + "/240101-000030-000.wav"));
    EXPECT_EQ(list.ListRecord->size(), 39u);
    EXPECT_EQ(list.Scroller->numberOfCells(), 39);
    // The fraction is kept, not the offset: with 39 rows instead of 40, half way down is a smaller
    // offset.
    EXPECT_NEAR(list.Scroller->normalizedScrollPosition(), 0.5f, 1e-4f);

    // No such file is written here. A built list takes the name as given and puts it in front,
    // without reading the folder again.
    list.addNewRecord("240315-142501-093.wav");
    EXPECT_EQ(list.ListRecord->front(), "240315-142501-093.wav");
    EXPECT_EQ(list.Scroller->scrollPosition(), 0.0f);
}

// ---- the console ------------------------------------------------------------------------------

TEST_F(LibraryTest, ConsoleButtonsMoveBetweenItsStates) {
    // No frame runs in this test, so each change of layout must come from the press itself.
    writeWav(ButtonRecord::TYPE_RECORD, "240315-142501-093.wav", 44100);
    choose(ButtonRecord::TYPE_RECORD, "240315-142501-093.wav");
    Console& c = console();
    VoiceComponent& voice = panel().requireComponent<VoiceComponent>();
    EXPECT_EQ(layout(), STOPPED);
    EXPECT_EQ(label(), "240315-142501-093.wav");
    c._on_ButtonPlay_pressed();
    EXPECT_EQ(layout(), "Stop Pause");
    EXPECT_TRUE(voice.isPlaying());
    c._on_ButtonPause_pressed();
    // A paused voice reports not playing, just as a stopped one does. Only the buttons tell the
    // two apart: Stop is still offered beside Play.
    EXPECT_EQ(layout(), "Play Stop");
    EXPECT_FALSE(voice.isPlaying());
    c._on_ButtonPlay_pressed();
    EXPECT_EQ(layout(), "Stop Pause");
    c._on_ButtonStop_pressed();
    EXPECT_EQ(layout(), STOPPED);
    EXPECT_FALSE(voice.isPlaying());
    c._on_ButtonDelete_pressed();
    EXPECT_EQ(layout(), "DeleteCancel DeleteOk");
    // The label doubles as the question, so cancelling has to put the plain name back as well as
    // the buttons.
    EXPECT_EQ(label(), "Delete 240315-142501-093.wav record?");
    c._on_ButtonDeleteCancel_pressed();
    EXPECT_EQ(layout(), STOPPED);
    EXPECT_EQ(label(), "240315-142501-093.wav");
    EXPECT_TRUE(fs::exists(folder(ButtonRecord::TYPE_RECORD) + "/240315-142501-093.wav"));
    c.hide();
    EXPECT_FALSE(panel().activeSelf());
    EXPECT_EQ(voice.sample(), nullptr); // hidden: the decoded file is let go
}

TEST_F(LibraryTest, PlaybackReachingTheEndStopsWithinAFramePausedDoesNot) {
    writeWav(ButtonRecord::TYPE_RECORD, "short.wav", 2000);
    choose(ButtonRecord::TYPE_RECORD, "short.wav");
    console()._on_ButtonPlay_pressed();
    // 1024 of the 2000 frames are played, leaving 976, which the next 2048 more than cover.
    app.frameWithAudio(1024);
    EXPECT_EQ(layout(), "Stop Pause"); // still sounding
    app.frameWithAudio(2048);          // the file's 2000 frames are over
    EXPECT_EQ(layout(), STOPPED);

    // Play after the end begins at the start again, so 512 frames leave the file well short of its
    // end when it is paused.
    console()._on_ButtonPlay_pressed();
    app.frameWithAudio(512);
    console()._on_ButtonPause_pressed();
    // Five times 2048 is 10240 frames, far more than the file has left. The console must not take
    // the silent, paused voice for one that has finished.
    for (int f = 0; f < 5; ++f)
        app.frameWithAudio(2048);
    EXPECT_EQ(layout(), "Play Stop");
}

TEST_F(LibraryTest, AnotherRowReplacesAndLetsGoOfTheSample) {
    writeWav(ButtonRecord::TYPE_RECORD, "first.wav", 44100);
    writeWav(ButtonRecord::TYPE_EXPORT, "second.wav", 1000);
    choose(ButtonRecord::TYPE_RECORD, "first.wav");
    VoiceComponent& voice = panel().requireComponent<VoiceComponent>();
    // A weak pointer watches the sample without keeping it alive; a shared one would make the
    // check below fail.
    std::weak_ptr<const tonvale::audio::Sample> first = voice.sample();
    // The first file is sounding when it is replaced, so the engine too has to give the sample up.
    console()._on_ButtonPlay_pressed();
    app.frameWithAudio(256);

    choose(ButtonRecord::TYPE_EXPORT, "second.wav");
    app.frameWithAudio(256); // the engine lets go once the audio thread has moved on
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(voice.sample()->frames(), 1000u);
    EXPECT_EQ(label(), "second.wav");
    EXPECT_EQ(console().Type, ButtonRecord::TYPE_EXPORT);
    EXPECT_EQ(layout(), STOPPED);
    EXPECT_FALSE(voice.isPlaying());
}

// ---- bad files and awkward names ---------------------------------------------------------------

std::vector<std::uint8_t> withField(std::vector<std::uint8_t> bytes, std::size_t at,
                                    std::uint32_t v, int size) {
    // Writes the lowest byte first, as the format has it: 12 in two bytes becomes 0C 00. The
    // vector is a copy, so the good image stays whole for the next case. The field must lie inside
    // the image; nothing here checks that.
    for (int i = 0; i < size; ++i)
        bytes[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
    return bytes;
}

TEST_F(LibraryTest, BadFilesOpenNothing) {
    std::optional<std::string> none;
    // 100 frames make 244 bytes: the header and 200 of data.
    const auto good = WavUtility::FromMonoAudioClip(std::vector<float>(100, 0.5f), 44100, none,
                                                    false, "", std::nullopt, std::nullopt);
    // Each case spoils one thing. The cut at 30 ends inside the header; the cut at 100 leaves 56
    // data bytes where the header promises 200. 0x7FFFFFF0 plus an offset of 44 passes the largest
    // signed 32-bit number, and 0xFFFFFFF0 read as signed is -16, so sizes must be compared
    // without overflow or sign trouble.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"empty.wav", {}},
        {"header-cut.wav", {good.begin(), good.begin() + 30}},
        {"data-cut.wav", {good.begin(), good.begin() + 100}},
        {"depth-12.wav", withField(good, 34, 12, 2)},
        {"data-size-huge.wav", withField(good, 40, 0x7FFFFFF0u, 4)},
        {"data-size-negative.wav", withField(good, 40, 0xFFFFFFF0u, 4)},
        {"fmt-size-huge.wav", withField(good, 16, 0x7FFFFFF0u, 4)},
        {"no-channels.wav", withField(good, 22, 0, 2)},
        {"rate-zero.wav", withField(good, 24, 0, 4)},
        {"rate-one.wav", withField(good, 24, 1, 4)},
    };
    // Records and exports open through separate handlers and folders, so both are tried.
    for (int type : {ButtonRecord::TYPE_RECORD, ButtonRecord::TYPE_EXPORT}) {
        for (const auto& c : cases) {
            writeBytes(type, c.name, c.bytes);
            choose(type, c.name);
            EXPECT_FALSE(panel().activeSelf()) << c.name;
        }
        choose(type, "not-there.wav");
        EXPECT_FALSE(panel().activeSelf());
    }
    // The good file opens, so the cases above failed for what they are.
    writeBytes(ButtonRecord::TYPE_RECORD, "good.wav", good);
    choose(ButtonRecord::TYPE_RECORD, "good.wav");
    EXPECT_TRUE(panel().activeSelf());
}

TEST_F(LibraryTest, AwkwardNamesListPlayShareAndDelete) {
    // Spaces, quotes, characters beyond ASCII, and leading dashes, which a command line would read
    // as options.
    const std::vector<std::string> names = {"my take 1.wav", "it's \"loud\".wav",
                                            "Ünïcödé ♪ テスト.wav", "-rf.wav", "--help.wav"};
    for (const auto& n : names)
        writeWav(ButtonRecord::TYPE_RECORD, n);
    openMenu();
    auto& list = *app.main->recordList;
    ASSERT_EQ(list.ListRecord->size(), names.size());
    for (const auto& n : names) {
        // Adds the name to each failure message inside the loop.
        SCOPED_TRACE(n);
        choose(ButtonRecord::TYPE_RECORD, n);
        ASSERT_TRUE(panel().activeSelf());
        EXPECT_EQ(label(), n);
        console()._on_ButtonPlay_pressed();
        app.frameWithAudio(256);
        EXPECT_TRUE(panel().requireComponent<VoiceComponent>().isPlaying());
        console()._on_ButtonStop_pressed();
        console()._on_ButtonShare_pressed();
        ASSERT_FALSE(app.share.shared.empty());
        // The path is handed over exactly as it is on disk, with nothing quoted or escaped.
        EXPECT_EQ(app.share.shared.back(), folder(ButtonRecord::TYPE_RECORD) + "/" + n);
        console()._on_ButtonDelete_pressed();
        console()._on_ButtonDeleteOk_pressed();
        EXPECT_FALSE(fs::exists(folder(ButtonRecord::TYPE_RECORD) + "/" + n));
    }
    // Each round deleted its own row, so a name that failed to match its entry would be left here.
    EXPECT_TRUE(list.ListRecord->empty());
    EXPECT_EQ(app.share.shared.size(), names.size());
}

TEST_F(LibraryTest, NamesThatLeaveTheFolderOpenDeleteAndShareNothing) {
    writeWav(ButtonRecord::TYPE_RECORD, "inside.wav");
    // A file beside the folders, which a name with ".." would reach.
    fs::copy_file(folder(ButtonRecord::TYPE_RECORD) + "/inside.wav", app.data / "outside.wav");
    // The number of ".." steps matches the folder's depth below app.data: one for Records, two for
    // Music/Tonvale.
    choose(ButtonRecord::TYPE_RECORD, "../outside.wav");
    choose(ButtonRecord::TYPE_EXPORT, "../../outside.wav");
    EXPECT_FALSE(panel().activeSelf());

    // A console whose name or type is not one of its own deletes and shares nothing.
    choose(ButtonRecord::TYPE_RECORD, "inside.wav");
    // The name is changed after a proper opening, so the check made on opening cannot help;
    // sharing and deleting need their own.
    console().songName = "../outside.wav";
    console()._on_ButtonShare_pressed();
    console()._on_ButtonDeleteOk_pressed();
    EXPECT_FALSE(panel().activeSelf());
    // DeleteOk hid the panel even though nothing was deleted, so the file is opened again for the
    // second half.
    choose(ButtonRecord::TYPE_RECORD, "inside.wav");
    console().Type = 7;
    console()._on_ButtonShare_pressed();
    console()._on_ButtonDeleteOk_pressed();
    EXPECT_FALSE(panel().activeSelf());
    EXPECT_TRUE(app.share.shared.empty());
    EXPECT_TRUE(fs::exists(app.data / "outside.wav"));
    // The name was valid when the type was 7. A console that treated an unknown type as a record
    // would have deleted this file.
    EXPECT_TRUE(fs::exists(folder(ButtonRecord::TYPE_RECORD) + "/inside.wav"));
}

} // namespace
