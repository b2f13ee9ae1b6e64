// Packaged resources by path, and the WAV decoder behind loadSample.

#include "platform/audio/Resources.h"
#include "platform/audio/AudioError.h"
#include "platform/audio/SampleLoader.h"
#include "platform/audio/WavDecoder.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

using namespace tonvale;
using namespace tonvale::audio;
namespace fs = std::filesystem;

namespace {

// Low byte first, as WAV stores its numbers; the casts drop everything above bit 15. 44100 is
// 0xAC44 and goes in as 44 AC.
void put16(std::vector<std::uint8_t>& b, unsigned v) {
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}
// The low half goes first, so with put16 the four bytes run from lowest to highest: 44100 becomes
// 44 AC 00 00.
void put32(std::vector<std::uint8_t>& b, unsigned v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
// Copies exactly four characters and no terminator, so a shorter name needs its padding in the
// literal, as in "fmt ".
void tag(std::vector<std::uint8_t>& b, const char* t) {
    for (int i = 0; i < 4; ++i)
        b.push_back(std::uint8_t(t[i]));
}

// A WAV image: format code, channels, rate, bits and the raw data bytes. `extensible` wraps
// the code in a WAVE_FORMAT_EXTENSIBLE fmt chunk; `junk` adds an odd-sized chunk before data.
std::vector<std::uint8_t> wav(unsigned format, unsigned channels, unsigned rate, unsigned bits,
                              const std::vector<std::uint8_t>& data, bool extensible = false,
                              bool junk = false, int dataSizeLie = 0) {
    std::vector<std::uint8_t> b;
    tag(b, "RIFF");
    // The RIFF size stays zero. The valid cases below decode all the same, so the decoder must
    // find its way by the chunks and not by this field.
    put32(b, 0);
    tag(b, "WAVE");
    if (junk) {
        tag(b, "LIST");
        // The size says 3, but a fourth byte follows, because RIFF pads odd chunks to an even
        // length without counting the pad. A reader that skips only 3 bytes looks for "fmt " one
        // byte too early.
        put32(b, 3);
        for (std::uint8_t v : {1, 2, 3, 0})
            b.push_back(v);
    }
    tag(b, "fmt ");
    put32(b, extensible ? 40 : 16);
    put16(b, extensible ? 0xFFFE : format);
    put16(b, channels);
    put32(b, rate);
    // Bytes per second, multiplied out before the division: 44100 * 1 * 16 / 8 = 88200. The block
    // align below is the same sum without the rate.
    put32(b, rate * channels * bits / 8);
    put16(b, channels * bits / 8);
    put16(b, bits);
    if (extensible) {
        // The 22 extra bytes are the valid bits (2), the channel mask (4) and the sub-format (16),
        // whose first two bytes carry the real format code. With the 16 plain bytes and this
        // length field that makes the 40 declared above.
        put16(b, 22);
        put16(b, bits);
        put32(b, 0);
        put16(b, format);
        b.resize(b.size() + 14, 0);
    }
    tag(b, "data");
    // The lie is added as a signed number, so it can shrink or enlarge the declared size while the
    // bytes that follow stay the same. Odd data gets no pad byte here.
    put32(b, unsigned(int(data.size()) + dataSizeLie));
    for (std::uint8_t v : data)
        b.push_back(v);
    return b;
}

// Copies each float's bytes in the host's order, which matches the file format on a little-endian
// machine.
std::vector<std::uint8_t> floatBytes(std::initializer_list<float> values) {
    std::vector<std::uint8_t> b;
    for (float v : values) {
        std::uint8_t raw[4];
        std::memcpy(raw, &v, 4);
        for (std::uint8_t v : raw)
            b.push_back(v);
    }
    return b;
}

TEST(WavDecoder, ReadsEveryPcmAndFloatLayout) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        int channels;
        std::vector<float> expect;
    };
    // Integer samples are scaled by half their range: 0x4000 is 16384 / 32768 = 0.5, and 24-bit
    // 0xC00000 is -4194304 / 8388608 = -0.5. Eight-bit data is unsigned around 128, so 192 gives
    // (192 - 128) / 128 = 0.5.
    const Case cases[] = {
        {"16-bit mono",
         wav(1, 1, 44100, 16, {0x00, 0x40, 0x00, 0x80, 0xFF, 0x7F}),
         1,
         {0.5f, -1.0f, 32767.0f / 32768.0f}},
        {"8-bit stereo",
         wav(1, 2, 8000, 8, {128, 0, 192, 255}),
         2,
         {0.0f, -1.0f, 0.5f, 127.0f / 128.0f}},
        {"24-bit", wav(1, 1, 48000, 24, {0x00, 0x00, 0xC0, 0x00, 0x00, 0x40}), 1, {-0.5f, 0.5f}},
        {"32-bit", wav(1, 1, 48000, 32, {0, 0, 0, 0x40, 0, 0, 0, 0x80}), 1, {0.5f, -1.0f}},
        {"float", wav(3, 1, 48000, 32, floatBytes({0.25f, -0.75f})), 1, {0.25f, -0.75f}},
        {"extensible 16-bit", wav(1, 1, 44100, 16, {0x00, 0x20}, true), 1, {0.25f}},
        {"chunk before data", wav(1, 1, 44100, 16, {0x00, 0x20}, false, true), 1, {0.25f}},
        // Honest sizes that fill no whole last frame, or no frame at all, are short sounds.
        {"odd data size, no pad byte", wav(1, 1, 44100, 16, {0x00, 0x20, 0x00}), 1, {0.25f}},
        {"empty data chunk", wav(1, 1, 44100, 16, {}), 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = WavDecoder::decode(c.bytes, "x");
        EXPECT_EQ(s->channels(), c.channels);
        ASSERT_EQ(s->data().size(), c.expect.size());
        for (std::size_t i = 0; i < c.expect.size(); ++i)
            EXPECT_FLOAT_EQ(s->data()[i], c.expect[i]);
    }
    EXPECT_EQ(WavDecoder::decode(cases[0].bytes, "x")->rate(), 44100);
}

TEST(WavDecoder, AFileCutShortIsAnError) {
    // Cut anywhere after the data chunk's header, or with a data size larger than the bytes
    // that follow: decoding what is left would give a short or silent sample and no word of it.
    const auto whole = wav(1, 1, 44100, 16, {0x00, 0x20, 0x00, 0x40, 0x00, 0x60, 0x00, 0x80});
    // The header takes 12 + 24 + 8 = 44 bytes, so the cuts leave none, one and seven of the eight
    // data bytes the header declares.
    for (std::size_t cut : {std::size_t(44), std::size_t(45), whole.size() - 1}) {
        SCOPED_TRACE(cut);
        const std::vector<std::uint8_t> b(whole.begin(), whole.begin() + long(cut));
        // Caught by hand instead of with EXPECT_THROW, because the message matters too: it has to
        // name the sample and say what is wrong with it.
        try {
            WavDecoder::decode(b, "MarimbaTone/Yarn/C3");
            ADD_FAILURE() << "decoded";
        } catch (const AudioFormatError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("MarimbaTone/Yarn/C3"), std::string::npos) << what;
            EXPECT_NE(what.find("cut short"), std::string::npos) << what;
        }
    }
    // The header claims 4 data bytes and 2 follow. The uncut file then has to decode, which shows
    // that the cuts alone caused the errors above.
    EXPECT_THROW(WavDecoder::decode(wav(1, 1, 44100, 16, {0x00, 0x20}, false, false, 2), "x"),
                 AudioFormatError);
    EXPECT_EQ(WavDecoder::decode(whole, "x")->frames(), 4u);
}

TEST(WavDecoder, RejectsWhatIsNotAReadableWav) {
    std::vector<std::uint8_t> noData = wav(1, 1, 44100, 16, {});
    // What is left ends after the fmt chunk. An empty data chunk is a valid, silent sound, but a
    // missing one is an error.
    noData.resize(noData.size() - 8); // drop the data chunk header
    const std::vector<std::uint8_t> bad[] = {
        {},
        {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '},
        wav(2, 1, 44100, 4, {1, 2}),  // ADPCM
        wav(1, 0, 44100, 16, {1, 2}), // no channels
        wav(1, 1, 0, 16, {1, 2}),     // no rate
        wav(1, 1, 44100, 12, {1, 2}), // odd width
        noData,
    };
    for (const auto& b : bad)
        EXPECT_THROW(WavDecoder::decode(b, "bad"), AudioFormatError);
}

class ResourcesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* old = std::getenv("TONVALE_ASSETS_DIR");
        // Copied at once, since the setenv below may invalidate the pointer getenv returned.
        saved_ = old ? old : "";
        fs::create_directories(root_ / "MarimbaTone" / "Yarn");
        fs::create_directories(root_ / "Song");
        write(root_ / "MarimbaTone" / "Yarn" / "C3#.wav",
              wav(1, 1, 44100, 16, {0x00, 0x40, 0x00, 0xC0}));
        write(root_ / "MarimbaTone" / "Yarn" / "D3.wav", {'n', 'o', 'p', 'e'});
        auto cut = wav(1, 1, 44100, 16, {0x00, 0x40, 0x00, 0xC0});
        // Leaves 45 bytes: the full header, still declaring 4 data bytes, and one of them.
        cut.resize(cut.size() - 3);
        write(root_ / "MarimbaTone" / "Yarn" / "E3.wav", cut);
        write(root_ / "Song" / "1.mid", {'M', 'T', 'h', 'd'});
        setenv("TONVALE_ASSETS_DIR", root_.c_str(), 1);
    }
    // The environment belongs to the whole process, so it is put back for the tests that run
    // afterwards. An empty saved_ stands for a variable that was not set.
    void TearDown() override {
        if (saved_.empty())
            unsetenv("TONVALE_ASSETS_DIR");
        else
            setenv("TONVALE_ASSETS_DIR", saved_.c_str(), 1);
    }
    // The stream is a temporary, so it is flushed and closed at the end of the statement and the
    // file can be read straight away. The folder must already exist.
    static void write(const fs::path& p, const std::vector<std::uint8_t>& b) {
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    }
    TempFolder tmp_;
    // Initialised from tmp_, so it has to stay declared after it.
    const fs::path root_ = tmp_.path();
    std::string saved_;
};

TEST_F(ResourcesTest, LoadsSamplesAndBytesByPathWithoutExtension) {
    EXPECT_EQ(Resources::assetsRoot(), root_);
    auto s = Resources::loadSample("MarimbaTone/Yarn/C3#");
    EXPECT_EQ(s->name(), "MarimbaTone/Yarn/C3#");
    EXPECT_EQ(s->rate(), 44100);
    ASSERT_EQ(s->frames(), 2u);
    EXPECT_FLOAT_EQ(s->data()[1], -0.5f);
    EXPECT_EQ(Resources::loadBytes("Song/1"), (std::vector<std::uint8_t>{'M', 'T', 'h', 'd'}));
}

TEST_F(ResourcesTest, FailuresNameThePath) {
    const char* missing[] = {"MarimbaTone/Yarn/Z9", "MarimbaTone/Yarn/D3", "MarimbaTone/Yarn/E3",
                             "../etc/passwd",       "/etc/passwd",         ""};
    for (const char* p : missing) {
        SCOPED_TRACE(p);
        try {
            Resources::loadSample(p);
            ADD_FAILURE() << "no error";
        } catch (const ResourceError& e) {
            EXPECT_EQ(e.path(), p);
            EXPECT_NE(std::string(e.what()).find(p), std::string::npos);
        }
    }
    EXPECT_THROW(Resources::loadBytes("Song/2"), ResourceError);
    // The first ".." only returns to the assets root; the second leaves it, and that is refused.
    EXPECT_THROW(Resources::loadBytes("Song/../../x"), ResourceError);
}

// The loader's worker gives what loadSample gives, already converted for the rate asked for;
// failures come back through take() as the same errors, naming the path.
TEST_F(ResourcesTest, TheLoaderDecodesAndConvertsOffTheMainThread) {
    SampleLoader loader;
    auto good = loader.load("MarimbaTone/Yarn/C3#", 48000);
    auto damaged = loader.load("MarimbaTone/Yarn/D3", 48000);
    auto missing = loader.load("MarimbaTone/Yarn/Z9", 48000);
    auto climbing = loader.load("../etc/passwd", 48000);
    // Nothing polls done() first, so take() itself has to hold out until the worker has finished.
    const auto s = good->take();
    ASSERT_TRUE(s);
    EXPECT_TRUE(good->done());
    EXPECT_EQ(s->name(), "MarimbaTone/Yarn/C3#");
    // The samples stay those of the 44100 Hz file; the conversion to 48000 is kept apart from
    // them, and isReadyAt tells that it is there.
    EXPECT_EQ(s->data(), Resources::loadSample("MarimbaTone/Yarn/C3#")->data());
    EXPECT_TRUE(s->isReadyAt(48000)) << "converted on the main thread after all";
    for (const auto& r : {damaged, missing, climbing}) {
        SCOPED_TRACE(r->path());
        try {
            r->take();
            ADD_FAILURE() << "no error";
        } catch (const ResourceError& e) {
            EXPECT_EQ(e.path(), r->path());
        }
    }
}

} // namespace

namespace {

TEST(WavDecoder, DamagedFilesFailCleanly) {
    // Cut and overwritten copies of a valid file: each decodes or throws AudioFormatError,
    // never reads past the bytes it was given (ASan checks that).
    const auto good = wav(1, 2, 44100, 16, std::vector<std::uint8_t>(64, 0x11), true, true);
    // A fixed seed makes each round repeatable, so a failure comes back on the next run.
    std::mt19937 rng(11);
    for (int round = 0; round < 3000; ++round) {
        // The length runs from 0 to the full size inclusive, so empty and uncut copies occur as
        // well.
        std::vector<std::uint8_t> b(good.begin(), good.begin() + long(rng() % (good.size() + 1)));
        const int hits = int(rng() % 4);
        // The empty check also keeps the modulo below from dividing by zero.
        for (int h = 0; h < hits && !b.empty(); ++h)
            b[rng() % b.size()] = std::uint8_t(rng());
        try {
            auto s = WavDecoder::decode(b, "damaged");
            // Whatever still decodes must consist of whole frames, even when the damage hit the
            // channel count or a size.
            EXPECT_EQ(s->data().size(), s->frames() * std::size_t(s->channels()));
        } catch (const AudioFormatError&) {
        }
    }
}

} // namespace
