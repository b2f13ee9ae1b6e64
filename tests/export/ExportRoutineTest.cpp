// The Export button on the app's whole scene (manual clock, the synthetic bank, a temporary
// data folder): the export screen and its details, one chord per frame with its progress, the
// file under Music/Tonvale and what it holds, the success dialog and its "Ok", cancelling, and
// the songs that give nothing or an empty chord list.
#include "FakeAdService.h"
#include "RenderCommand.h"
#include "SongRig.h"
#include "TempFolder.h"

#include "recording/ExportList.h"
#include "shell/Admob.h"
#include "shell/OrvikSimplePanelBehaviour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tonvale::test::SongNote;
using tonvale::test::songOf;

// A WAV file read by offset as the format describes it, not through the app's reader.
struct Wav {
    std::vector<std::uint8_t> bytes;
    explicit Wav(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::uint32_t u32(std::size_t at) const {
        return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 |
               std::uint32_t(bytes[at + 2]) << 16 | std::uint32_t(bytes[at + 3]) << 24;
    }
    std::uint16_t u16(std::size_t at) const {
        return std::uint16_t(bytes[at] | bytes[at + 1] << 8);
    }
    std::size_t samples() const { return (bytes.size() - 44) / 2; }
    std::int16_t sample(std::size_t i) const { return std::int16_t(u16(44 + 2 * i)); }
    std::size_t firstSound() const {
        for (std::size_t i = 0; i < samples(); ++i)
            if (sample(i) != 0)
                return i;
        return samples();
    }
};

class ExportTest : public tonvale::test::SongRig {
  protected:
    TempFolder data;
    tonvale::test::FakeAdService ads;
    std::vector<int> progress;

    void SetUp() override {
        Admob::resetToLaunchValues();
        tonvale::platform().adverts = &ads;
        tonvale::platform().build = {"", "unit-banner", "unit-0", "unit-1", "unit-2", "", "", ""};
        tonvale::platform().random = [](int min, int) { return min; };
        SongRig::SetUp();
        tonvale::platform().dataDir = data.path();
        tonvale::platform().localNow = [] {
            return tonvale::LocalDateTime{2024, 3, 15, 14, 25, 1, 93};
        };
        while (!ads.pending.empty())
            ads.completeLoad();
    }
    void TearDown() override {
        SongRig::TearDown();
        Admob::resetToLaunchValues();
    }

    tonvale::scene::SceneObject& screen() { return *main->exportCanvas; }
    float slider() { return screen().child(1).requireComponent<tonvale::scene::Slider>().value(); }
    std::string textOf(tonvale::scene::SceneObject& o) {
        return o.requireComponent<tonvale::scene::Text>().text();
    }
    OrvikSimplePanelBehaviour& dialog() { return *main->panelGeneral; }
    fs::path folder() const { return fs::path(data.path()) / "Music" / "Tonvale"; }
    std::vector<fs::path> exported() const {
        std::vector<fs::path> out;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder(), ec))
            out.push_back(e.path());
        return out;
    }
    // Presses Export and runs frames while the routine works, noting the slider after each.
    void exportAndFinish(int maxFrames = 200) {
        main->_on_ButtonExport_pressed();
        progress.push_back(int(slider()));
        for (int i = 0; i < maxFrames && builder->isExporting(); ++i) {
            rig.frame();
            progress.push_back(int(slider()));
        }
    }
    // A song of `chords` single right-hand notes a quarter second apart from 1 s on.
    static tonvale::midi::test::Bytes chordsSong(int chords) {
        std::vector<SongNote> notes;
        for (int c = 0; c < chords; ++c)
            notes.push_back({std::uint32_t(960 + 240 * c), 60 + c % 12, 0});
        return songOf(notes);
    }
};

TEST_F(ExportTest, TheScreenSaysWhatIsExported) {
    load(chordsSong(3));
    main->textSong->setText("Ode to Joy");
    main->_on_ButtonExport_pressed();
    EXPECT_TRUE(screen().activeSelf());
    EXPECT_EQ(textOf(screen().child(2)), "Exporting...");
    EXPECT_EQ(textOf(screen().child(3)),
              "Ode to Joy\nPercussion: Marimba (Roll: On)\nTranspose: 0\nSpeed: x1");
    EXPECT_TRUE(screen().child(4).activeSelf()) << "the cancel button";
    main->_on_ButtonCancelExport_pressed();

    // Rolls off, a slower speed; the vibraphone has no rolls to tell of.
    main->_on_ToggleRoll_toggled(false);
    main->_on_ButtonSpeed_pressed(); // x1.25
    main->_on_ButtonExport_pressed();
    EXPECT_EQ(textOf(screen().child(3)),
              "Ode to Joy\nPercussion: Marimba (Roll: Off)\nTranspose: 0\nSpeed: x1.25");
    main->_on_ButtonCancelExport_pressed();
    Marimba::Type = 2;
    main->_on_ButtonExport_pressed();
    EXPECT_EQ(textOf(screen().child(3)),
              "Ode to Joy\nPercussion: Vibraphone\nTranspose: 0\nSpeed: x1.25");
    main->_on_ButtonCancelExport_pressed();
}

TEST_F(ExportTest, OneChordPerFrameWithProgressThenTheFileTheListAndTheDialog) {
    load(chordsSong(3));
    exportAndFinish();
    // The first chord in the button's frame, one more per frame, the file the frame after.
    EXPECT_EQ(progress, (std::vector<int>{33, 66, 100, 100, 100}));
    const std::vector<fs::path> files = exported();
    ASSERT_EQ(files.size(), 1u);
    const std::string song = textOf(rig.scene->find("UICanvas").child(12));
    EXPECT_EQ(files[0].filename().string(), "240315-142501-093_" + song + "_Marimba.wav");

    EXPECT_FALSE(screen().activeSelf());
    EXPECT_TRUE(dialog().isShowing());
    EXPECT_EQ(textOf(dialog().gameObject().child(0).child(0)), "Export .wav file successful");
    EXPECT_EQ(textOf(dialog().gameObject().child(1)), files[0].string());
    EXPECT_FALSE(dialog().gameObject().child(2).activeSelf());
    EXPECT_TRUE(dialog().gameObject().child(3).activeSelf());
    EXPECT_EQ(textOf(dialog().gameObject().child(3).child(0)), "Ok");
    EXPECT_FALSE(dialog().gameObject().child(4).activeSelf());
    EXPECT_FALSE(main->togglePlayMode->requireComponent<tonvale::scene::Toggle>().isOn());

    // "Ok": the menu with the exports list, the new file first, and an advert every time.
    dialog()._on_ButtonCenter_pressed();
    rig.frame();
    EXPECT_TRUE(main->toggleMenu->requireComponent<tonvale::scene::Toggle>().isOn());
    ASSERT_TRUE(main->exportList->ListRecord.has_value());
    EXPECT_EQ(main->exportList->ListRecord->front(), files[0].filename().string());
    int shown = 0;
    for (const auto& ad : ads.ads)
        shown += ad->unit == "unit-0" ? ad->shows : 0;
    EXPECT_EQ(shown, 1);

    // One channel, 16 bits, 44100 Hz, the last note's start plus 3 s, the first chord heard from
    // 1 s on. The last note starts at 1.5 s, which counts as 66149 samples: 1500000 x 44100 in
    // single precision is 66149998592.
    const Wav w(files[0]);
    EXPECT_EQ(w.u16(22), 1);
    EXPECT_EQ(w.u32(24), 44100u);
    EXPECT_EQ(w.u16(34), 16);
    EXPECT_EQ(w.samples(), 66149u + 132300u);
    EXPECT_EQ(w.firstSound(), 44100u + 1) << "the tone starts at sin(0) = 0";
}

TEST_F(ExportTest, TenChordsReportTenStepsAndTheSpeedMovesOnsetsOnly) {
    load(chordsSong(10));
    main->_on_ButtonSpeed_pressed(); // x1.25
    exportAndFinish();
    EXPECT_EQ(progress, (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 100, 100}));
    const std::vector<fs::path> files = exported();
    ASSERT_EQ(files.size(), 1u);
    const Wav w(files[0]);
    // The last note at 1 + 9 x 0.25 = 3.25 s: (143325 + 132300) / 1.25 samples.
    EXPECT_EQ(w.samples(), 220500u);
    EXPECT_EQ(w.firstSound(), 35280u + 1);
    // A strike keeps its pitch: the 500 Hz tone's zero crossings stay 44.1 samples apart.
    int crossings = 0;
    for (std::size_t i = 35282; i < 35282 + 4410; ++i)
        crossings += (w.sample(i - 1) < 0) != (w.sample(i) < 0);
    EXPECT_NEAR(crossings, 100, 2);
}

TEST_F(ExportTest, ASongWithNoChordOnTheKeyboardWritesSilenceAtOnce) {
    // Notes at 30 and 100 only; the last one at 2 s (120 bpm, 480 ticks a quarter).
    load(songOf({{0, 30, 0}, {1920, 100, 1}}));
    main->_on_ButtonExport_pressed();
    EXPECT_EQ(slider(), 0.0f) << "no progress is reported";
    const std::vector<fs::path> files = exported();
    ASSERT_EQ(files.size(), 1u);
    const Wav w(files[0]);
    EXPECT_EQ(w.samples(), std::size_t(88200 + 132300));
    EXPECT_EQ(w.firstSound(), w.samples());
}

TEST_F(ExportTest, ASongWithoutNotesWritesNothingAndWaitsForCancel) {
    ASSERT_FALSE(builder->prepairSong(songOf({}), midiMin, midiMax));
    main->_on_ButtonExport_pressed();
    rig.frames(5);
    EXPECT_TRUE(screen().activeSelf());
    EXPECT_EQ(slider(), 0.0f);
    EXPECT_TRUE(exported().empty());
    main->_on_ButtonCancelExport_pressed();
    EXPECT_FALSE(screen().activeSelf());
}

TEST_F(ExportTest, CancellingLeavesNoFileAndNoListEntry) {
    load(chordsSong(10));
    main->toggleMenu->requireComponent<tonvale::scene::Toggle>().setIsOn(true);
    rig.frame();
    main->toggleMenu->requireComponent<tonvale::scene::Toggle>().setIsOn(false);
    ASSERT_TRUE(main->exportList->ListRecord.has_value());
    main->_on_ButtonExport_pressed();
    rig.frames(3);
    main->_on_ButtonCancelExport_pressed();
    EXPECT_FALSE(builder->isExporting());
    EXPECT_FALSE(screen().activeSelf());
    rig.frames(20);
    EXPECT_TRUE(exported().empty());
    EXPECT_FALSE(fs::exists(folder()) && !fs::is_empty(folder()));
    EXPECT_TRUE(main->exportList->ListRecord->empty());
    EXPECT_FALSE(dialog().isShowing());
}

TEST_F(ExportTest, ATitleWithSlashesBecomesOneFileInTheExportFolder) {
    load(chordsSong(2));
    rig.scene->find("UICanvas")
        .child(12)
        .requireComponent<tonvale::scene::Text>()
        .setText("AC/DC\\Live: 1/2");
    exportAndFinish();
    const std::vector<fs::path> files = exported();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename().string(), "240315-142501-093_AC_DC_Live_ 1_2_Marimba.wav");
}

TEST_F(ExportTest, AFileThatCannotBeWrittenSaysSoAndListsNothing) {
    load(chordsSong(2));
    main->toggleMenu->requireComponent<tonvale::scene::Toggle>().setIsOn(true);
    rig.frame();
    main->toggleMenu->requireComponent<tonvale::scene::Toggle>().setIsOn(false);
    // "Music" is a file, so the export folder cannot be made.
    std::ofstream(fs::path(data.path()) / "Music") << "in the way";
    exportAndFinish();
    EXPECT_FALSE(builder->isExporting());
    EXPECT_FALSE(screen().activeSelf());
    ASSERT_TRUE(dialog().isShowing());
    EXPECT_EQ(textOf(dialog().gameObject().child(0).child(0)), "Export Error");
    EXPECT_TRUE(fs::is_regular_file(fs::path(data.path()) / "Music"));
    ASSERT_TRUE(main->exportList->ListRecord.has_value());
    EXPECT_TRUE(main->exportList->ListRecord->empty());
}

// ---- the same file from `tonvale render` ------------------------------------------------------

int render(std::vector<std::string> args, std::string* err = nullptr) {
    args.insert(args.begin(), "render");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    std::ostringstream out, errors;
    const int code =
        tonvale::app::runRenderCommand(int(argv.size()), argv.data(), out, errors, false);
    if (err)
        *err = errors.str();
    return code;
}

TEST_F(ExportTest, TheRenderCommandWritesTheExportByteForByte) {
    // Both hands, chords, rolls (a whole note is one), a doubled note, on the xylophone at
    // x1.25, two semitones up: every branch of the mix, in the app and on the command line.
    const auto song = songOf({{0, 60, 0, 1920},
                              {0, 64, 1},
                              {0, 48, 1, 1920},
                              {480, 67, 0},
                              {480, 67, 2},
                              {960, 72, 0, 960},
                              {960, 55, 1},
                              {1440, 76, 0},
                              {1440, 40, 1}});
    load(song);
    main->_on_ButtonMarimbaType_pressed(1);
    rig.frames(60);
    ASSERT_FALSE(main->isLoadingSounds());
    main->_on_ButtonSpeed_pressed(); // x1.25
    transposeSlider().setValue(2.0f);
    ASSERT_EQ(builder->transpose, 2);
    exportAndFinish();
    const std::vector<fs::path> files = exported();
    ASSERT_EQ(files.size(), 1u);

    const fs::path mid = fs::path(data.path()) / "song.mid";
    std::ofstream(mid, std::ios::binary)
        .write(reinterpret_cast<const char*>(song.data()), std::streamsize(song.size()));
    const fs::path wav = fs::path(data.path()) / "rendered.wav";
    std::string err;
    ASSERT_EQ(render({mid.string(), "-o", wav.string(), "--instrument", "xylophone", "--speed",
                      "1.25", "--transpose", "2"},
                     &err),
              0)
        << err;
    const Wav a(files[0]), b(wav);
    ASSERT_GT(a.samples(), 44100u);
    EXPECT_TRUE(a.bytes == b.bytes);

    // Without rolls they differ (so the comparison above can fail), and agree again with the
    // app's roll setting off.
    ASSERT_EQ(render({mid.string(), "-o", wav.string(), "--instrument", "xylophone", "--speed",
                      "1.25", "--transpose", "2", "--no-roll"}),
              0);
    EXPECT_FALSE(a.bytes == Wav(wav).bytes);
    dialog()._on_ButtonCenter_pressed();
    main->_on_ToggleRoll_toggled(false);
    tonvale::platform().localNow = [] { return tonvale::LocalDateTime{2024, 3, 15, 14, 25, 2, 0}; };
    exportAndFinish();
    ASSERT_EQ(exported().size(), 2u);
    const fs::path second =
        folder() /
        ("240315-142502-000_" + textOf(rig.scene->find("UICanvas").child(12)) + "_Xylophone.wav");
    EXPECT_TRUE(Wav(second).bytes == Wav(wav).bytes);
}

} // namespace
