// `tonvale inspect`: what it prints for a file, and how it fails.

#include "SmfBuilder.h"
#include "TempFolder.h"

#include "InspectCommand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace tonvale::midi::test;
namespace fs = std::filesystem;

namespace {

// Runs the inspect command in-process against small MIDI files written to a temporary folder, then
// compares its exit status and both output streams exactly. A test builds the bytes, write() puts
// them on disk and returns the path, and run() passes that path as an argument and leaves the text
// in out_ and err_.
class Inspect : public testing::Test {
  protected:
    std::string write(const std::string& name, const Bytes& bytes) {
        fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path.string();
    }

    // args is taken by value because argv points into its strings, which must outlive the call.
    // Both streams are emptied first, so a test can call run() several times and still compare
    // whole outputs.
    int run(std::vector<std::string> args) {
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        out_.str("");
        err_.str("");
        return runInspectCommand(int(argv.size()), argv.data(), out_, err_);
    }

    TempFolder tmp_;
    // Initialised from tmp_, so it must stay declared after it.
    const fs::path dir_ = tmp_.path();
    std::ostringstream out_, err_;
};

// Note lines read start tick, length, pitch, channel, start in microseconds. Tick 961 lies one
// tick into the faster tempo: 666667 + 250000 / 960 = 666927. Pitch 36 has no note-off and lasts
// to its track's end, 99 ticks on.
TEST_F(Inspect, PrintsHeaderTempoAndNotesInReaderOrder) {
    // 90 BPM at 0, 240 BPM from tick 960; one tick is then 1/3840 of a second.
    std::string path = write(
        "song.mid", smf(1, 960,
                        {Track().tempo(0, 666667).tempo(960, 250000).end(),
                         Track().on(0, 0, 72).on(960, 0, 74).off(1, 0, 72).off(0, 0, 74).end(),
                         Track().on(961, 9, 36).end(99)}));
    ASSERT_EQ(run({"inspect", path}), 0) << err_.str();
    EXPECT_EQ(out_.str(), "format 1 tracks 3 division 960\n"
                          "tempo 89.999955\n"
                          "note 0 961 72 0 0\n"
                          "note 960 1 74 0 666667\n"
                          "note 961 99 36 9 666927\n");
    EXPECT_EQ(err_.str(), "");
}

TEST_F(Inspect, PrintsSmpteDivision) {
    std::string path = write(
        "smpte.mid", smf(0, smpteDivision(30, 8), {Track().on(0, 0, 60).off(240, 0, 60).end()}));
    ASSERT_EQ(run({"inspect", path}), 0) << err_.str();
    EXPECT_EQ(out_.str(),
              "format 0 tracks 1 division smpte:30:8\ntempo 120.000000\nnote 0 240 60 0 0\n");
}

TEST_F(Inspect, FailsWithStatusOneAndAMessage) {
    std::string bad = write("bad.mid", header(0, 1, 480) + chunk("MTrk", {0x00, 0x3C, 0x40}));
    EXPECT_EQ(run({"inspect", bad}), 1);
    EXPECT_EQ(out_.str(), "");
    EXPECT_EQ(err_.str(),
              "tonvale inspect: " + bad +
                  ": running status with no status byte before it at byte 23 in track 1\n");

    std::string missing = (dir_ / "missing.mid").string();
    EXPECT_EQ(run({"inspect", missing}), 1);
    EXPECT_EQ(err_.str(), "tonvale inspect: cannot open " + missing + "\n");
    EXPECT_EQ(run({"inspect", dir_.string()}), 1);
    EXPECT_EQ(err_.str(), "tonvale inspect: cannot open " + dir_.string() + "\n");

    EXPECT_EQ(run({"inspect"}), 1);
    EXPECT_EQ(err_.str(), "usage: tonvale inspect FILE.mid\n");
}

} // namespace
