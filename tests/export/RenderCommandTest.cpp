// `tonvale render` run in-process on the synthetic bank: what it refuses and how, that a refusal
// leaves no file, and what the reverb does to the result.
#include "RenderCommand.h"
#include "../keyboard/SyntheticBank.h"
#include "SmfBuilder.h"
#include "TempFolder.h"

#include "platform/Platform.h"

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
namespace smf = tonvale::midi::test;

struct Result {
    int code;
    std::string out, err;
};

class RenderCommandTest : public ::testing::Test {
  protected:
    tonvale::test::AssetsRootOverride assets{tonvale::test::SyntheticBank::shared().root()};
    TempFolder dir;
    std::string song = dir / "song.mid";
    std::string wav = dir / "out.wav";

    void SetUp() override {
        tonvale::resetPlatform();
        // Middle C for half a second at 1 s and a chord at 1.5 s (120 bpm, 480 a quarter).
        smf::Track t;
        t.tempo(0, 500000);
        t.on(960, 0, 60);
        t.off(480, 0, 60);
        t.on(0, 1, 52);
        t.on(0, 1, 55);
        t.off(240, 1, 52);
        t.off(0, 1, 55);
        t.end();
        writeFile(song, smf::smf(0, 480, {t}));
    }
    void TearDown() override { tonvale::resetPlatform(); }

    static void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    Result render(std::vector<std::string> args, bool progress = false) {
        args.insert(args.begin(), "render");
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        std::ostringstream out, err;
        const int code =
            tonvale::app::runRenderCommand(int(argv.size()), argv.data(), out, err, progress);
        return {code, out.str(), err.str()};
    }
    // The 16-bit values of a written file, read by offset.
    static std::vector<std::int16_t> values(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<unsigned char> b{std::istreambuf_iterator<char>(in), {}};
        std::vector<std::int16_t> v;
        for (std::size_t i = 44; i + 1 < b.size(); i += 2)
            v.push_back(std::int16_t(b[i] | b[i + 1] << 8));
        return v;
    }
};

TEST_F(RenderCommandTest, RefusalsSayWhyExitWithOneAndLeaveNoFile) {
    writeFile(dir / "text.mid", {'n', 'o', 't', ' ', 'M', 'I', 'D', 'I'});
    smf::Track empty;
    empty.end();
    writeFile(dir / "empty.mid", smf::smf(0, 480, {empty}));
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    const std::vector<Case> cases = {
        {{dir / "missing.mid", "-o", wav}, "cannot read"},
        {{dir.path(), "-o", wav}, "cannot read"},
        {{dir / "text.mid", "-o", wav}, "is not a MIDI file"},
        {{dir / "empty.mid", "-o", wav}, "has no notes"},
        {{song}, "no output file"},
        {{"-o", wav}, "no MIDI file"},
        {{song, "-o", wav, "--instrument", "kazoo"}, "unknown instrument 'kazoo'"},
        {{song, "-o", wav, "--speed", "2"}, "unknown speed '2' (choose from 0.5, 0.75, 1, 1.25"},
        {{song, "-o", wav, "--reverb", "Bathtub"}, "unknown reverb preset 'Bathtub'"},
        {{song, "-o", wav, "--transpose", "two"}, "whole number"},
        {{song, "-o", wav, "--loud"}, "unknown option '--loud'"},
        {{song, "-o", wav, "--speed"}, "needs a value"},
        // The song uses 52..60: 48 - 52 = -4 down, 89 - 60 = 29 up.
        {{song, "-o", wav, "--transpose", "30"}, "it allows -4 to 29"},
        {{song, "-o", wav, "--transpose", "-5"}, "it allows -4 to 29"},
        {{song, "-o", dir / "no-such-folder/out.wav"}, "cannot write"},
    };
    for (const Case& c : cases) {
        const Result r = render(c.args);
        EXPECT_EQ(r.code, 1) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.err.rfind("tonvale render: ", 0), 0u) << r.err;
        EXPECT_FALSE(fs::exists(wav)) << c.says;
    }
    // Nothing else appeared beside the output either (no temporary left over).
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_TRUE(e.path().extension() == ".mid") << e.path();
}

TEST_F(RenderCommandTest, HelpNamesEveryChoice) {
    const Result r = render({"--help"});
    EXPECT_EQ(r.code, 0);
    for (const char* word : {"-o", "--instrument", "tubular-bell", "--speed", "1.25", "--transpose",
                             "--no-roll", "--reverb", "Hangar", "Psychotic"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
}

TEST_F(RenderCommandTest, TheEdgesOfTheTranspositionAreAllowed) {
    for (const char* t : {"-4", "29", "+3"}) {
        EXPECT_EQ(render({song, "-o", wav, "--transpose", t}).code, 0) << t;
        // The last note at 1.5 s: 66149 samples (1500000 x 44100 in single precision).
        EXPECT_EQ(values(wav).size(), 66149u + 132300u) << t;
    }
}

TEST_F(RenderCommandTest, TheReverbMakesTheSongRingOn) {
    ASSERT_EQ(render({song, "-o", wav}).code, 0);
    const std::vector<std::int16_t> dry = values(wav);
    ASSERT_EQ(render({song, "-o", wav, "--reverb", "hangar"}).code, 0);
    const std::vector<std::int16_t> wet = values(wav);
    ASSERT_EQ(dry.size(), wet.size());
    // The last strike (0.25 s of tone at 1.5 s) is over by 1.75 s; with the reverb there is
    // still sound a second after it.
    auto energy = [](const std::vector<std::int16_t>& v, double from, double to) {
        double sum = 0;
        for (std::size_t i = std::size_t(from * 44100); i < std::size_t(to * 44100); ++i)
            sum += double(v[i]) * v[i];
        return sum;
    };
    EXPECT_EQ(energy(dry, 1.8, 4.0), 0.0);
    EXPECT_GT(energy(wet, 2.7, 3.0), 1e4);
    EXPECT_NE(dry, wet);
}

TEST_F(RenderCommandTest, TheProgressBarIsDrawnOnlyWhenAskedFor) {
    Result r = render({song, "-o", wav});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
    r = render({song, "-o", wav}, true);
    EXPECT_EQ(r.code, 0);
    // Two chords: 50 % and 100 %, each redrawn in place, and a new line at the end.
    EXPECT_NE(r.err.find("\rRendering ["), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("] 50%"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("] 100%\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

} // namespace
