// Record, strike three bars, Stop, "Save": the take is first in the recordings list as a
// one-channel 16-bit WAV at the output rate holding the three strikes; a later run opens it in
// the player console, plays it and deletes it. In a real window under Xvfb (skipped without a
// display), whose clock is real, so the strikes are counted rather than timed.
#include "CanonicalWav.h"
#include "ScriptFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::string BARS = "MarimbaCanvas/MarimbaScrollView/Content/";

using Wav = tonvale::test::CanonicalWav;

Wav readWav(const std::filesystem::path& path) {
    Wav w = tonvale::test::readCanonicalWav(path);
    if (w.bytes.size() >= 44) {
        EXPECT_EQ(w.le(4, 4), w.bytes.size() - 8); // the RIFF chunk's size
    }
    return w;
}

// A strike is a 10 ms level at least twice the quietest of the 50 ms before it, and clearly
// audible; one strike's own attack counts once (nothing within 150 ms of the last).
int countStrikes(const std::vector<std::int16_t>& v, int rate) {
    const std::size_t window = std::size_t(rate / 100);
    std::vector<double> level;
    for (std::size_t at = 0; at + window <= v.size(); at += window) {
        double sum = 0;
        for (std::size_t i = at; i < at + window; ++i)
            sum += double(v[i]) * v[i];
        level.push_back(std::sqrt(sum / double(window)) / 32768.0);
    }
    int strikes = 0;
    std::size_t last = 0;
    for (std::size_t i = 0; i < level.size(); ++i) {
        double quietest = 1.0;
        for (std::size_t k = i >= 5 ? i - 5 : 0; k < i; ++k)
            quietest = std::min(quietest, level[k]);
        if (i == 0)
            quietest = 0;
        if (level[i] > 0.01 && level[i] > 2 * quietest + 0.002 && (strikes == 0 || i > last + 15)) {
            ++strikes;
            last = i;
        }
    }
    return strikes;
}

class RecordWindow : public WindowScriptFixture {
  protected:
    std::vector<std::filesystem::path> records() const { return dataFiles("Records"); }
};

TEST_F(RecordWindow, ARecordingIsSavedListedPlayedAndDeleted) {
    RunResult r =
        runWindow("frames 60\n"
                  "tap UICanvas/PanelTrain/Card/ButtonOk\n"
                  "frames 10\n"
                  "tap UICanvas/ButtonRecord\n"
                  "frames 30\n"
                  "tap " +
                  BARS +
                  "Bar20\n"
                  "frames 30\n"
                  "tap " +
                  BARS +
                  "Bar22\n"
                  "frames 30\n"
                  "tap " +
                  BARS +
                  "Bar24\n"
                  "frames 60\n"
                  "tap UICanvas/ButtonStop\n"
                  "frames 10\n"
                  "expect UICanvas/PanelGeneral active true\n"
                  "screenshot " +
                  file("save.png") +
                  "\n"
                  "tap UICanvas/PanelGeneral/ButtonRight\n"
                  "wait 1.5\n"
                  "frames 10\n"
                  "expect UICanvas/PanelMenu active true\n"
                  "expect UICanvas/PanelMenu/RecordList/Content/ButtonRecord active true\n"
                  "screenshot " +
                  file("list.png") +
                  "\n"
                  "quit\n");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    const auto saved = records();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].extension(), ".wav");
    const Wav w = readWav(saved[0]);
    EXPECT_EQ(w.format, 1); // integer PCM
    EXPECT_EQ(w.channels, 1);
    EXPECT_EQ(w.bits, 16);
    EXPECT_EQ(w.rate, 44100u);
    // From Record to Stop is 160 frames, about 2.7 s of real time.
    EXPECT_GT(w.values.size(), std::size_t(44100 * 2));
    EXPECT_EQ(countStrikes(w.values, int(w.rate)), 3);

    // A later run finds it in the list, plays it in the console and deletes it.
    r = runWindow("frames 60\n"
                  "tap UICanvas/PanelTrain/Card/ButtonOk\n"
                  "frames 10\n"
                  "tap UICanvas/ToggleMenu\n"
                  "frames 10\n"
                  "tap UICanvas/PanelMenu/RecordList/Content/ButtonRecord\n"
                  "frames 10\n"
                  "expect UICanvas/PanelRecordConsole active true\n"
                  "tap UICanvas/PanelRecordConsole/ButtonPlay\n"
                  "frames 10\n"
                  "expect UICanvas/PanelRecordConsole/ButtonPause active true\n"
                  "screenshot " +
                  file("console.png") +
                  "\n"
                  "tap UICanvas/PanelRecordConsole/ButtonStop\n"
                  "frames 5\n"
                  "expect UICanvas/PanelRecordConsole/ButtonDelete active true\n"
                  "tap UICanvas/PanelRecordConsole/ButtonDelete\n"
                  "frames 5\n"
                  "tap UICanvas/PanelRecordConsole/ButtonDeleteOk\n"
                  "frames 10\n"
                  "quit\n");
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_TRUE(records().empty());
}

} // namespace
