// Song 1 exported with the xylophone at x1.25 as a user would, in a real window under Xvfb
// (skipped without a display): the export screen, the success dialog, the file first in the
// exports list and playing in the console; `tonvale render` with the same choices writes the very
// same bytes; and with the reverb on "Hangar" the console's sound rings on after Stop where it
// falls silent without it.
#include "CanonicalWav.h"
#include "ScriptFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Wav = tonvale::test::CanonicalWav;

Wav readWav(const fs::path& path) { return tonvale::test::readCanonicalWav(path); }

// Seconds from the start of a capture to the end of its last 10 ms louder than -60 dBFS.
double lastSound(const Wav& w) {
    const std::size_t frame = std::max<std::size_t>(w.channels, 1);
    const std::size_t window = w.rate / 100 * frame;
    double last = 0.0;
    for (std::size_t at = 0; at + window <= w.values.size(); at += window) {
        double sum = 0;
        for (std::size_t i = at; i < at + window; ++i)
            sum += double(w.values[i]) * w.values[i];
        if (std::sqrt(sum / double(window)) / 32768.0 > 0.001)
            last = double(at + window) / double(frame) / w.rate;
    }
    return last;
}

const std::string OPEN_FIRST_EXPORT = "tap UICanvas/ToggleMenu\n"
                                      "frames 10\n"
                                      "tap UICanvas/PanelMenu/ExportList/Content/ButtonRecord\n"
                                      "frames 10\n"
                                      "expect UICanvas/PanelRecordConsole active true\n";

// Plays the console's file for 1.5 s, stops it and listens on for 1.5 s.
std::string playAndCapture(const std::string& file) {
    return "capture-start\n"
           "tap UICanvas/PanelRecordConsole/ButtonPlay\n"
           "frames 5\n"
           "expect UICanvas/PanelRecordConsole/ButtonPause active true\n"
           "wait 1.5\n"
           "tap UICanvas/PanelRecordConsole/ButtonStop\n"
           "wait 1.5\n"
           "capture-save " +
           file + "\n";
}

// The settings, the reverb panel switched on and its preset list dragged down to "Hangar".
std::string chooseHangar() {
    std::string s = "tap UICanvas/ToggleSetting\n"
                    "frames 2\n"
                    "tap SettingCanvas/PanelSetting/ButtonReverb\n"
                    "frames 2\n"
                    "tap SettingCanvas/PanelReverb/ToggleEnable\n"
                    "frames 2\n"
                    "tap SettingCanvas/PanelReverb/DropdownPreset\n"
                    "frames 2\n"
                    "press 330 380\n"
                    "frames 1\n";
    for (int k = 1; k <= 12; ++k)
        s += "move 330 " + std::to_string(380 - 60 * k) + "\nframes 1\n";
    return s + "frames 10\nrelease\nframes 30\n"
               "expect \"Dropdown List/Items/Content/Item 10\" text Hangar\n"
               "tap \"Dropdown List/Items/Content/Item 10\"\n"
               "frames 2\n"
               "expect SettingCanvas/PanelReverb/DropdownPreset/Label text Hangar\n"
               "tap SettingCanvas/PanelReverb/ButtonClose\n"
               "frames 2\n"
               "tap SettingCanvas/PanelSetting/ButtonClose\n"
               "frames 5\n";
}

class ExportWindow : public WindowScriptFixture {
  protected:
    std::vector<fs::path> exports() const { return dataFiles("Music/Tonvale"); }
};

TEST_F(ExportWindow, Song1OnTheXylophoneAtX125IsListedPlayedAndMatchesRender) {
    RunResult r =
        runWindow("frames 60\n"
                  "tap UICanvas/PanelTrain/Card/ButtonOk\n"
                  "frames 5\n"
                  "tap UICanvas/ToggleMarimbaType\n"
                  "frames 2\n"
                  "tap UICanvas/PanelMarimbaType/ButtonMarimbaType1\n"
                  "frames 70\n"
                  "tap UICanvas/TogglePlayMode\n"
                  "frames 2\n"
                  "tap UICanvas/PanelPlayMode/ButtonSpeed2\n"
                  "frames 2\n"
                  "tap UICanvas/TogglePlayMode\n"
                  "frames 2\n"
                  "tap UICanvas/ButtonExport\n"
                  "frames 20\n"
                  "expect ExportCanvas active true\n"
                  "expect ExportCanvas/Title text Exporting...\n"
                  "dump ExportCanvas/Detail\n"
                  "screenshot " +
                  file("exporting.png") +
                  "\n"
                  // Song 1 has fewer than 300 chords, one a frame.
                  "frames 400\n"
                  "expect ExportCanvas active false\n"
                  "expect UICanvas/PanelGeneral active true\n"
                  "expect UICanvas/PanelGeneral/#0/#0 text \"Export .wav file successful\"\n"
                  "screenshot " +
                  file("done.png") +
                  "\n"
                  "tap UICanvas/PanelGeneral/ButtonCenter\n"
                  "frames 10\n"
                  "expect UICanvas/PanelMenu active true\n"
                  "dump UICanvas/PanelMenu/ExportList/Content/ButtonRecord/#0\n"
                  "tap UICanvas/PanelMenu/ExportList/Content/ButtonRecord\n"
                  "frames 10\n"
                  "expect UICanvas/PanelRecordConsole active true\n" +
                  playAndCapture(file("dry.wav")) + "quit\n");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;

    EXPECT_NE(r.out.find("text=\"Ode to Joy\\nPercussion: Xylophone (Roll: On)\\nTranspose: "
                         "0\\nSpeed: x1.25\""),
              std::string::npos)
        << r.out;
    const std::vector<fs::path> files = exports();
    ASSERT_EQ(files.size(), 1u);
    const std::string name = files[0].filename().string();
    EXPECT_TRUE(name.ends_with("_Ode to Joy_Xylophone.wav")) << name;
    EXPECT_NE(r.out.find("text=\"" + name + "\""), std::string::npos)
        << "the first row of the exports list names the new file\n"
        << r.out;
    const Wav exported = readWav(files[0]);
    EXPECT_EQ(exported.format, 1);
    EXPECT_EQ(exported.channels, 1);
    EXPECT_EQ(exported.bits, 16);
    EXPECT_EQ(exported.rate, 44100u);

    // The command line, on the same song with the same choices, writes the same bytes.
    const std::string rendered = file("rendered.wav");
    RunResult cli = runTonvale({"render", TONVALE_FIRST_SONG, "--instrument", "xylophone",
                                "--speed", "1.25", "-o", rendered},
                               {}, dir.path());
    ASSERT_EQ(cli.exitCode, 0) << cli.err;
    EXPECT_TRUE(readWav(rendered).bytes == exported.bytes);

    // The console played it: sound while playing, silence soon after Stop.
    const Wav dry = readWav(file("dry.wav"));
    const double dryEnd = lastSound(dry);
    EXPECT_GT(dryEnd, 1.0);

    // Another run with the reverb on "Hangar": the same 1.5 s of the file ring on after Stop.
    r = runWindow("frames 60\n"
                  "tap UICanvas/PanelTrain/Card/ButtonOk\n"
                  "frames 5\n" +
                  chooseHangar() + OPEN_FIRST_EXPORT + playAndCapture(file("wet.wav")) + "quit\n");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    const double wetEnd = lastSound(readWav(file("wet.wav")));
    std::printf("dry until %.2f s, Hangar until %.2f s\n", dryEnd, wetEnd);
    EXPECT_GT(wetEnd, dryEnd + 0.7) << "dry until " << dryEnd << " s, Hangar until " << wetEnd;
}

} // namespace
