// WavUtility: the exact bytes the writer produces, saving under time-stamped names, and the
// reader at fixed offsets, checked against independent readers and writers (Python's `wave`
// module and sox) where one exists.

#include "recording/WavUtility.h"

#include "platform/Platform.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

// ---- helpers -------------------------------------------------------------------------------

Bytes hexBytes(const std::string& hex) {
    // Whitespace separates the tokens, so a long dump may be split over several string literals as
    // long as a space stays at each seam. "FF 7F" gives {0xFF, 0x7F}; an empty string gives no
    // bytes, and a token that doesn't start as a hex number makes std::stoul throw.
    Bytes out;
    std::istringstream in(hex);
    std::string byte;
    while (in >> byte)
        out.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
    return out;
}

// Appends the low n bytes of v, least significant first: 0x8001 with n = 2 becomes 01 80. n must
// not exceed 4, because a shift by 32 or more on a 32-bit value is undefined.
void putLE(Bytes& b, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Copies exactly four characters and no terminating zero, so an id shorter than four needs its
// padding written out, as the space in "fmt ".
void putId(Bytes& b, const char* id) {
    b.insert(b.end(), id, id + 4);
}

// A WAV image with a "fmt " chunk of `fmtSize` bytes (extra bytes zero) and a data chunk whose
// declared size may differ from the bytes that follow it.
struct WavFixture {
    // The defaults describe mono 16-bit samples at 44100 Hz with the plain 16-byte format chunk; a
    // test changes just the field it is about.
    std::uint16_t code = 1;
    std::uint16_t channels = 1;
    std::int32_t rate = 44100;
    std::uint16_t bits = 16;
    std::int32_t fmtSize = 16;
    Bytes samples;
    // Left empty, build() writes the true size of `samples`. A set value goes into the size field
    // as it is, so a test can claim more bytes than follow, or a negative count.
    std::optional<std::int32_t> declaredDataSize;

    Bytes build() const {
        Bytes b;
        putId(b, "RIFF");
        // Counts what follows this field: "WAVE" (4), the format chunk with its 8-byte head, and
        // the data chunk with its own. With fmtSize 16 and 4 sample bytes that is 40, for an image
        // of 48. It uses the real sample bytes even when declaredDataSize says otherwise.
        putLE(b, static_cast<std::uint32_t>(4 + 8 + fmtSize + 8 + samples.size()), 4);
        putId(b, "WAVE");
        putId(b, "fmt ");
        putLE(b, static_cast<std::uint32_t>(fmtSize), 4);
        putLE(b, code, 2);
        putLE(b, channels, 2);
        putLE(b, static_cast<std::uint32_t>(rate), 4);
        putLE(b, static_cast<std::uint32_t>(rate * channels * bits / 8), 4);
        // Bytes per frame by integer division: 24-bit mono gives 3, and the unsupported 12-bit
        // depth gives 1.
        putLE(b, static_cast<std::uint32_t>(channels * bits / 8), 2);
        putLE(b, bits, 2);
        // The fields above fill 16 bytes, so padding starts there. A size of 18 adds two zeros and
        // moves the data chunk's id to offset 38, its size field to 42 and its samples to 46.
        for (int i = 16; i < fmtSize; ++i)
            b.push_back(0);
        putId(b, "data");
        putLE(b, static_cast<std::uint32_t>(declaredDataSize.value_or(int(samples.size()))), 4);
        b.insert(b.end(), samples.begin(), samples.end());
        return b;
    }
};

// Returns the command's standard output only. A pipe that can't be opened gives an empty string
// and the exit status is dropped, so callers have to check the text or its length.
std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    std::size_t n;
    // Appending by count keeps zero bytes, which the raw sample dump from sox contains.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

// A file that can't be opened reads as empty, so a comparison with a non-empty image then fails.
Bytes readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The stream is flushed and closed when it goes out of scope at the return, so a reader called
// next sees the whole file. Existing content is replaced.
void writeFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Passes false for saving, so the bytes come back without a file being written and the folder
// arguments have no effect.
Bytes image(std::span<const float> values, int rate = 44100) {
    std::optional<std::string> path;
    return WavUtility::FromMonoAudioClip(values, rate, path, false, "Records", std::nullopt,
                                         std::nullopt);
}

// Skips the 44-byte header and joins each byte pair, low byte first; the cast to 16 bits restores
// the sign, so 01 80 becomes -32767. Testing i + 1 < size, with no subtraction, also copes with an
// image shorter than the header and with an odd last byte.
std::vector<std::int16_t> codesOf(const Bytes& img) {
    std::vector<std::int16_t> codes;
    for (std::size_t i = 44; i + 1 < img.size(); i += 2)
        codes.push_back(static_cast<std::int16_t>(img[i] | img[i + 1] << 8));
    return codes;
}

// A private data folder and an installed data folder in a fresh temporary folder.
class WavFolders : public ::testing::Test {
  protected:
    void SetUp() override {
        // With an empty path the folders below would be created relative to the working directory.
        // A fatal failure here makes GoogleTest skip the test body.
        ASSERT_FALSE(tmp_.path().empty());
        root_ = tmp_.path();
        data_ = root_ / "data";
        installed_ = root_ / "installed";
        fs::create_directories(data_);
        fs::create_directories(installed_);
        // The reset has to come before the two folders are set. Together with the one in TearDown
        // it keeps a clock fixed by one test from reaching the next.
        tonvale::resetPlatform();
        tonvale::platform().dataDir = data_.string();
        tonvale::platform().assetsDir = installed_.string();
    }
    void TearDown() override { tonvale::resetPlatform(); }
    // Both data folders lie under root_, while root_ itself belongs to neither, so tests put files
    // that must be refused directly in it or in a sibling folder.
    TempFolder tmp_;
    fs::path root_, data_, installed_;
};

} // namespace

// ---- writer: layout and conversion -------------------------------------------------------

TEST(WavWriter, EmptyInputIsTheCanonical44ByteHeader) {
    // Worked through, low byte first: 24 is 36, the header bytes after that field with no samples;
    // 44 AC is the rate 44100; 88 58 01 is 88200 bytes per second; then 2 bytes per frame, 16
    // bits, and a data size of 0.
    EXPECT_EQ(image({}), hexBytes("52 49 46 46 24 00 00 00 57 41 56 45 66 6D 74 20 10 00 00 00 "
                                  "01 00 01 00 44 AC 00 00 88 58 01 00 02 00 10 00 64 61 74 61 "
                                  "00 00 00 00"));
}

TEST(WavWriter, SizesAndRateFollowTheSampleCount) {
    const std::vector<float> values(1001, 0.25f);
    const Bytes img = image(values, 22050);
    ASSERT_EQ(img.size(), 44u + 2 * 1001);
    const auto le32 = [&](int at) {
        return std::int32_t(img[at] | img[at + 1] << 8 | img[at + 2] << 16 | img[at + 3] << 24);
    };
    // 36 header bytes follow this field, then 2002 sample bytes: 2038.
    EXPECT_EQ(le32(4), 2 * 1001 + 36);
    EXPECT_EQ(le32(24), 22050);
    // Bytes per second for mono 16-bit: 22050 * 2. It is not the default sample rate showing
    // through.
    EXPECT_EQ(le32(28), 44100);
    EXPECT_EQ(le32(40), 2 * 1001);
    EXPECT_EQ(codesOf(img).front(), 8192); // 0.25 * 32767 = 8191.75
}

TEST(WavWriter, PiecesReportTheBytesTheyAppend) {
    WavUtility::MemoryStream stream;
    const std::vector<float> three{0.f, 0.f, 0.f};
    // The pieces append to one stream, so their order fixes the offsets checked below: 12 bytes of
    // header, 24 of format (8 + 16), 14 of data (8 + three 2-byte values) and 3 raw ones make 53.
    // The bit depth thus sits at 12 + 22 = 34 and the data size at 36 + 4 = 40.
    EXPECT_EQ(WavUtility::WriteFileHeader(stream, 50), 12);
    EXPECT_EQ(WavUtility::WriteFileFormat(stream, 1, 8000, 16), 24);
    EXPECT_EQ(WavUtility::WriteFileData(stream, three, 8), 14); // depth not consulted
    const Bytes tail{1, 2, 3};
    EXPECT_EQ(WavUtility::WriteBytesToMemoryStream(stream, tail, "ANY"), 3);
    EXPECT_EQ(stream.size(), 53u);
    EXPECT_EQ(stream[34], 16); // bits per sample field
    EXPECT_EQ(stream[40], 6);  // data size
}

TEST(WavWriter, ConvertsBySinglePrecisionProductRoundedHalfToEven) {
    struct Case {
        float value;
        std::int16_t code;
        const char* bytes;
    };
    // The scale is 32767 on both sides, so -1 becomes -32767. Only values a little below -1 reach
    // -32768: -1.0000305 gives about -32767.9994, which rounds down to it.
    const Case cases[] = {
        {1.0f, 32767, "FF 7F"},
        {-1.0f, -32767, "01 80"},
        {0.5f, 16384, "00 40"}, // 16383.5 -> even 16384
        {-0.5f, -16384, "00 C0"},
        {0.0f, 0, "00 00"},
        {-0.0f, 0, "00 00"},
        // The float product is exactly 4146.5 (the exact real product is not a half), and the
        // even neighbour lies below.
        {0x1.032a06p-3f, 4146, "32 10"},
        {-1.0000305f, -32768, "00 80"}, // rounds to the bottom of the range: no overflow
    };
    for (const Case& c : cases) {
        const float v[1] = {c.value};
        EXPECT_EQ(WavUtility::ConvertAudioClipDataToInt16ByteArray(v), hexBytes(c.bytes))
            << "value " << c.value;
    }
}

TEST(WavWriter, OutOfRangeValuesFailWithOverflowAndNoFile) {
    // -1.0001 gives about -32770.3, below the lowest code -32768. NaN and infinity have no code at
    // all.
    const float bad[] = {1.0000153f, // product 32767.5 rounds to 32768
                         -1.0001f, 2.0f, std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity()};
    for (float v : bad) {
        // The bad value stands between two good ones, so the call must fail even after a value has
        // been converted.
        const std::vector<float> values{0.1f, v, 0.2f};
        EXPECT_THROW(WavUtility::ConvertAudioClipDataToInt16ByteArray(values), std::overflow_error)
            << "value " << v;
        std::optional<std::string> path = "untouched";
        const fs::path dir = fs::temp_directory_path() / "tonvale-wav-overflow";
        EXPECT_THROW(WavUtility::FromMonoAudioClip(values, 44100, path, true, "x", dir.string(),
                                                   std::nullopt),
                     std::overflow_error);
        // Saving was asked for, yet not even the base folder exists afterwards: a failed
        // conversion leaves no trace on disk.
        EXPECT_FALSE(fs::exists(dir));
    }
}

TEST(WavWriter, TimeStampIsTwoDigitDateTimeAndMilliseconds) {
    // The year keeps its last two digits, so 2009 gives 09 and 2100 gives 00, and names from
    // different centuries can coincide. The other fields are padded with zeros: 93 milliseconds
    // become 093.
    EXPECT_EQ(WavUtility::TimeStamp({2024, 3, 15, 14, 25, 1, 93}), "240315-142501-093");
    EXPECT_EQ(WavUtility::TimeStamp({2009, 12, 1, 0, 0, 0, 0}), "091201-000000-000");
    EXPECT_EQ(WavUtility::TimeStamp({2100, 1, 31, 23, 59, 59, 999}), "000131-235959-999");
}

// ---- writer: saving ----------------------------------------------------------------------

TEST_F(WavFolders, SaveCreatesMissingFoldersAndNamesByTimeStamp) {
    // A fixed clock makes the file names predictable. Both saves below get the same stamp, so only
    // the extended name keeps the second from replacing the first.
    tonvale::platform().localNow = [] {
        return tonvale::LocalDateTime{2024, 3, 15, 14, 25, 1, 93};
    };
    const std::vector<float> values{0.f, 0.5f, -0.5f};
    // Neither level exists yet, and "Music/Tonvale" adds two more, so the save has to create the
    // whole chain.
    const fs::path base = root_ / "a" / "b";
    struct Case {
        std::optional<std::string> extendName;
        const char* name;
    };
    const Case cases[] = {
        {std::nullopt, "240315-142501-093.wav"},
        {std::string("Ode to Joy_Marimba"), "240315-142501-093_Ode to Joy_Marimba.wav"},
    };
    for (const Case& c : cases) {
        std::optional<std::string> path;
        const Bytes img = WavUtility::FromMonoAudioClip(values, 44100, path, true, "Music/Tonvale",
                                                        base.string(), c.extendName);
        ASSERT_TRUE(path.has_value());
        const fs::path file(*path);
        EXPECT_EQ(*path, base.string() + "/Music/Tonvale/" + c.name);
        EXPECT_EQ(readFile(file), img);
    }
    // Written through a temporary file and a rename: nothing else is left in the folder.
    int entries = 0;
    for (const auto& e : fs::directory_iterator(base / "Music" / "Tonvale")) {
        // Counting entries as well as checking extensions also catches a leftover that happens to
        // end in .wav.
        ++entries;
        EXPECT_EQ(e.path().extension(), ".wav") << e.path();
    }
    EXPECT_EQ(entries, 2);
}

TEST_F(WavFolders, ASecondSaveInTheSameMillisecondReplacesTheFirst) {
    tonvale::platform().localNow = [] {
        return tonvale::LocalDateTime{2024, 3, 15, 14, 25, 1, 93};
    };
    // The two recordings differ in length (46 and 48 bytes) as well as in content, so a file left
    // over from the first save, or only partly replaced, can't match the second image.
    const std::vector<float> first{0.5f}, second{-0.5f, 0.25f};
    std::optional<std::string> path1, path2;
    WavUtility::FromMonoAudioClip(first, 44100, path1, true, "Records", std::nullopt, std::nullopt);
    const Bytes img = WavUtility::FromMonoAudioClip(second, 44100, path2, true, "Records",
                                                    std::nullopt, std::nullopt);
    ASSERT_TRUE(path1 && path2);
    EXPECT_EQ(*path1, *path2);
    EXPECT_EQ(readFile(*path2), img);
    // A default-constructed directory_iterator is the end marker, so the distance is the number of
    // entries.
    EXPECT_EQ(std::distance(fs::directory_iterator(data_ / "Records"), fs::directory_iterator()),
              1);
}

TEST_F(WavFolders, NullBaseSavesUnderThePrivateDataFolder) {
    const std::vector<float> values{0.25f};
    std::optional<std::string> path;
    WavUtility::FromMonoAudioClip(values, 44100, path, true, "Records", std::nullopt, std::nullopt);
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(fs::path(*path).parent_path(), data_ / "Records");
    // "yyMMdd-HHmmss-fff.wav" with the real clock: only the shape can be checked.
    const std::string name = fs::path(*path).filename().string();
    // Fatal on a mismatch, because the loop below indexes the name. The length is 6 + 1 + 6 + 1 +
    // 3 digits and dashes, plus 4 for the extension.
    ASSERT_EQ(name.size(), 21u) << name;
    for (std::size_t i = 0; i < 17; ++i)
        EXPECT_TRUE(i == 6 || i == 13 ? name[i] == '-' : std::isdigit(name[i]) != 0) << name;
    EXPECT_EQ(name.substr(17), ".wav");
    EXPECT_TRUE(fs::exists(*path));
}

TEST_F(WavFolders, NullBaseWithoutADataFolderIsAnError) {
    // Never fall back to a path relative to "/" or the working folder.
    tonvale::platform().dataDir.clear();
    const std::vector<float> values{0.25f};
    std::optional<std::string> path;
    EXPECT_THROW(WavUtility::FromMonoAudioClip(values, 44100, path, true, "Records", std::nullopt,
                                               std::nullopt),
                 std::runtime_error);
    // The path is set only by a completed save, so a caller can tell from it that there is no
    // file.
    EXPECT_FALSE(path.has_value());
}

TEST_F(WavFolders, NotSavingSetsPathToNullAndWritesNothing) {
    const std::vector<float> values{0.25f};
    // Starts out non-null, so finding it null afterwards shows that the call cleared it and did
    // not merely leave it alone.
    std::optional<std::string> path = "stale";
    const Bytes img = WavUtility::FromMonoAudioClip(values, 44100, path, false, "Records",
                                                    std::nullopt, std::string("x"));
    EXPECT_FALSE(path.has_value());
    EXPECT_EQ(img.size(), 46u);
    EXPECT_FALSE(fs::exists(data_ / "Records"));
}

TEST_F(WavFolders, SaveIntoAnUnwritablePlaceFailsAndLeavesPathNull) {
    // A regular file stands where the base folder should be. The exception's type is left open
    // here; what counts is that the call throws and path stays null.
    writeFile(root_ / "plainfile", {1});
    const std::vector<float> values{0.25f};
    std::optional<std::string> path;
    // A folder level that is a regular file cannot be created.
    EXPECT_ANY_THROW(WavUtility::FromMonoAudioClip(values, 44100, path, true, "Records",
                                                   (root_ / "plainfile").string(), std::nullopt));
    EXPECT_FALSE(path.has_value());
}

TEST_F(WavFolders, AFailedWriteThrowsAndLeavesNothingBehind) {
    tonvale::platform().localNow = [] {
        return tonvale::LocalDateTime{2024, 3, 15, 14, 25, 1, 93};
    };
    // A folder already holds the recording's name: the file cannot take its place.
    const fs::path taken = data_ / "Records" / "240315-142501-093.wav";
    // The subfolder makes the obstacle a non-empty directory, which a rename can't replace with a
    // file. It also shows below that the failed save removed nothing that was there before.
    fs::create_directories(taken / "inside");
    const std::vector<float> values{0.25f};
    std::optional<std::string> path;
    EXPECT_THROW(WavUtility::FromMonoAudioClip(values, 44100, path, true, "Records", std::nullopt,
                                               std::nullopt),
                 std::system_error);
    EXPECT_FALSE(path.has_value());
    EXPECT_TRUE(fs::is_directory(taken / "inside"));
    // The one entry is the blocking folder itself, so the temporary file has been removed after
    // the failure.
    EXPECT_EQ(std::distance(fs::directory_iterator(data_ / "Records"), fs::directory_iterator()),
              1);
}

TEST_F(WavFolders, SavedFileReadsBackInPythonWave) {
    std::vector<float> values;
    for (int i = 0; i < 500; ++i)
        values.push_back(std::sin(float(i) * 0.05f) * 0.9f);
    // Full scale in both directions follows the 500 sine values, which is why the last checks look
    // at indices 500 and 501.
    values.push_back(1.0f);
    values.push_back(-1.0f);
    std::optional<std::string> path;
    const Bytes img = WavUtility::FromMonoAudioClip(values, 22050, path, true, "Records",
                                                    std::nullopt, std::nullopt);
    ASSERT_TRUE(path.has_value());
    // The script prints the four header numbers on one line and the samples on the next. If Python
    // can't run, the output is empty, the numbers below stay 0 and the checks fail.
    const std::string out =
        run("/usr/bin/python3 -c \"import sys, wave, array\n"
            "w = wave.open(sys.argv[1], 'rb')\n"
            "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes())\n"
            "print(' '.join(map(str, array.array('h', w.readframes(w.getnframes())))))\" '" +
            *path + "'");
    std::istringstream in(out);
    int channels = 0, width = 0, rate = 0, frames = 0;
    in >> channels >> width >> rate >> frames;
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(rate, 22050);
    // Fatal on a mismatch, since the indexing at the end relies on 502 values.
    ASSERT_EQ(frames, int(values.size()));
    std::vector<std::int16_t> theirs;
    for (int v; in >> v;)
        theirs.push_back(static_cast<std::int16_t>(v));
    EXPECT_EQ(theirs, codesOf(img));
    EXPECT_EQ(theirs[500], 32767);
    EXPECT_EQ(theirs[501], -32767);
}

// ---- reader --------------------------------------------------------------------------------

TEST(WavReader, OwnFileReadsBackAsCodesOver32767) {
    const std::vector<float> values{0.f, 0.5f, -0.5f, 1.f, -1.f, 0.123f};
    const Bytes img = image(values, 32000);
    const auto sample = WavUtility::ToAudioClip(img, 0, "mine");
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->name(), "mine");
    EXPECT_EQ(sample->channels(), 1);
    EXPECT_EQ(sample->rate(), 32000);
    // The expected values come from the stored codes, not from the input, because rounding has
    // already changed it: 0.5 is stored as 16384 and reads back as 16384 / 32767, slightly above
    // 0.5.
    const auto codes = codesOf(img);
    ASSERT_EQ(sample->frames(), codes.size());
    for (std::size_t i = 0; i < codes.size(); ++i)
        EXPECT_EQ(sample->data()[i], float(codes[i]) / 32767.0f);
}

TEST(WavReader, EighteenByteFmtChunkTakesDataSizeFromOffset42) {
    WavFixture f;
    f.fmtSize = 18;
    putLE(f.samples, 0x7FFF, 2);
    putLE(f.samples, 0x8001, 2);
    const Bytes img = f.build();
    // Confirms the fixture's layout before the reader is tried: 12 + 8 + 18 + 4 = 42 is the low
    // byte of the data size, two 2-byte samples.
    ASSERT_EQ(img[42], 4);
    const auto sample = WavUtility::ToAudioClip(img, 0, "x");
    ASSERT_EQ(sample->frames(), 2u);
    EXPECT_EQ(sample->data()[0], 1.0f);
    EXPECT_EQ(sample->data()[1], -1.0f);
}

TEST(WavReader, StereoGivesTwoChannelFramesAndDropsAPartialFrame) {
    WavFixture f;
    f.channels = 2;
    // Five values make two stereo frames and one value over. The reader drops the 500, so the last
    // sample kept is 400.
    for (std::uint32_t v : {100u, 200u, 300u, 400u, 500u})
        putLE(f.samples, v, 2);
    const auto sample = WavUtility::ToAudioClip(f.build(), 0, "x");
    EXPECT_EQ(sample->channels(), 2);
    EXPECT_EQ(sample->frames(), 2u);
    ASSERT_EQ(sample->data().size(), 4u);
    EXPECT_EQ(sample->data()[3], 400.0f / 32767.0f);
}

TEST(WavReader, ConvertersByBitDepth) {
    struct Case {
        std::uint16_t bits;
        std::uint16_t code;
        const char* bytes;
        std::vector<float> expected;
    };
    // 8-bit data are read as signed bytes over 127, so 80 gives -128 / 127 and FF gives -1 / 127.
    // The 16-bit row ends in a lone AA, which makes no sample and must not add one; the comparison
    // covers the length too.
    const Case cases[] = {
        {8, 1, "00 80 FF 7F", {-128.0f / 127.0f, 0.0f, 1.0f, -1.0f / 127.0f}},
        {16, 1, "00 80 FF 7F 01 00 AA", {-32768.0f / 32767.0f, 1.0f, 1.0f / 32767.0f}},
        // 24-bit: the three bytes are the top of an int32; one step is 2^-23.
        {24,
         1,
         "00 00 80 FF FF 7F 01 00 00 FF FF FF",
         {-1.0f, float(0x7FFFFF00) * 0x1p-31f, 0x1p-23f, -0x1p-23f}},
        // 32-bit data are integers whatever the format code says.
        {32, 3, "00 00 00 80 00 00 00 40", {-1.0f, 0.5f}},
    };
    for (const Case& c : cases) {
        WavFixture f;
        f.bits = c.bits;
        f.code = c.code;
        f.samples = hexBytes(c.bytes);
        const auto sample = WavUtility::ToAudioClip(f.build(), 0, "x");
        ASSERT_TRUE(sample);
        EXPECT_EQ(sample->data(), c.expected)
            << c.bits << "-bit";
    }
}

TEST(WavReader, UnsupportedBitDepthNamesTheDepth) {
    WavFixture f;
    f.bits = 12;
    f.samples = hexBytes("00 00 00");
    // Written with try and catch because the message is checked, not just the type. FAIL() reports
    // a call that returns normally.
    try {
        WavUtility::ToAudioClip(f.build(), 0, "x");
        FAIL() << "12-bit data decoded";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "12 bit depth is not supported.");
    }
    // The depth decides before any size is looked at: a bare header says the same.
    const Bytes header = f.build();
    try {
        // The depth occupies bytes 34 and 35, so 36 bytes are the shortest image that still holds
        // it. The next test cuts at 35 and gets an error for the size instead.
        WavUtility::ToAudioClip(std::span(header).first(36), 0, "x");
        FAIL() << "12-bit header decoded";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "12 bit depth is not supported.");
    }
}

TEST(WavReader, SizesOutsideTheBytesAreErrors) {
    WavFixture good;
    good.samples = hexBytes("01 00 02 00");
    // 48 bytes: the 44-byte header and two samples. The cases below cut it or falsify one size
    // field.
    const Bytes full = good.build();
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"header cut before the bit depth", Bytes(full.begin(), full.begin() + 35)});
    // The size field spans bytes 40 to 43, so only half of it is left.
    cases.push_back({"data size field cut", Bytes(full.begin(), full.begin() + 42)});
    cases.push_back({"samples cut", Bytes(full.begin(), full.end() - 1)});
    WavFixture f = good;
    // Close to the largest int: adding the 44 bytes before the samples would overflow 32 bits, so
    // this case also tests how the reader compares sizes.
    f.declaredDataSize = 0x7FFFFFF0;
    cases.push_back({"data size far past the end", f.build()});
    f.declaredDataSize = -2;
    cases.push_back({"negative data size", f.build()});
    Bytes hugeFmt = full;
    // Bytes 16 to 19 hold the format chunk's size, low byte first, so this writes 0x7FFFFFF0.
    hugeFmt[16] = 0xF0, hugeFmt[17] = 0xFF, hugeFmt[18] = 0xFF, hugeFmt[19] = 0x7F;
    cases.push_back({"fmt size far past the end", hugeFmt});
    Bytes negativeFmt = full;
    // Only the top byte changes: 16 becomes 0xFF000010, which is -16777200 as a signed number.
    negativeFmt[19] = 0xFF;
    cases.push_back({"negative fmt size", negativeFmt});
    for (const Case& c : cases)
        EXPECT_THROW(WavUtility::ToAudioClip(c.bytes, 0, "x"), std::runtime_error) << c.what;

    // The converters check the size they read for themselves.
    EXPECT_THROW(WavUtility::Convert16BitByteArrayToAudioClipData(full, int(full.size()) - 2, 0),
                 std::runtime_error);
    // A negative offset is refused as well. The call before this one starts two bytes from the
    // end, too few for a four-byte size field.
    EXPECT_THROW(WavUtility::Convert8BitByteArrayToAudioClipData(full, -4, 0), std::runtime_error);
}

TEST(WavReader, ConvertersIgnoreTheDataSizeArgument) {
    WavFixture f;
    f.samples = hexBytes("FF 7F FF 7F");
    const Bytes img = f.build();
    // 40 is the offset of the data size field, which holds 4. The last argument is far too large
    // here and 0 in the next call, yet the counts follow the stored size: two 16-bit or four 8-bit
    // samples.
    EXPECT_EQ(WavUtility::Convert16BitByteArrayToAudioClipData(img, 40, 1000).size(), 2u);
    EXPECT_EQ(WavUtility::Convert8BitByteArrayToAudioClipData(img, 40, 0).size(), 4u);
}

TEST(WavReader, FormatCodeNamesAndTheWarningForOthers) {
    // The warnings are read from stderr, so the test begins with a reset platform and not with
    // settings left by another test.
    tonvale::resetPlatform();
    const std::pair<std::uint16_t, const char*> names[] = {
        {1, "PCM"}, {2, "ADPCM"}, {3, "IEEE"}, {7, "μ-law"}, {65534, "WaveFormatExtensable"}};
    for (const auto& [code, name] : names) {
        // GoogleTest allows one stderr capture at a time; each must be ended by GetCapturedStderr
        // before the next begins.
        testing::internal::CaptureStderr();
        EXPECT_EQ(WavUtility::FormatCode(code), name);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(WavUtility::FormatCode(85), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unknown wav code format:85\n");

    // Decoding continues by bit depth after the warning.
    WavFixture f;
    f.code = 85;
    f.samples = hexBytes("FF 7F");
    testing::internal::CaptureStderr();
    const auto sample = WavUtility::ToAudioClip(f.build(), 0, "x");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Unknown wav code format:85"),
              std::string::npos);
    ASSERT_EQ(sample->frames(), 1u);
    EXPECT_EQ(sample->data()[0], 1.0f);
}

TEST_F(WavFolders, ReadsPathsOnlyUnderTheDataFolders) {
    const std::vector<float> values{0.5f, -0.5f};
    const Bytes img = image(values);
    fs::create_directories(data_ / "Records");
    writeFile(data_ / "Records" / "a.wav", img);
    writeFile(installed_ / "b.wav", img);
    // "data2" begins with the data folder's own name, so a plain string prefix test would let it
    // in. The refused files all exist and hold a valid image, so only their location can be the
    // reason for the refusal.
    fs::create_directories(root_ / "data2");
    writeFile(root_ / "data2" / "c.wav", img);
    writeFile(root_ / "d.wav", img);

    for (const fs::path& inside : {data_ / "Records" / "a.wav", installed_ / "b.wav"}) {
        const auto sample = WavUtility::ToAudioClip(inside.string());
        ASSERT_TRUE(sample) << inside;
        // A clip loaded by path is named "wav" whichever file it came from.
        EXPECT_EQ(sample->name(), "wav");
        EXPECT_EQ(sample->frames(), 2u);
    }
    // A sibling folder sharing the name's prefix, a climb out with "..", and a plain outsider.
    for (const std::string& outside : {(root_ / "data2" / "c.wav").string(),
                                       data_.string() + "/../d.wav", (root_ / "d.wav").string()}) {
        // A refused path gives a null clip and a message on stderr, not an exception, unlike
        // malformed bytes.
        testing::internal::CaptureStderr();
        EXPECT_EQ(WavUtility::ToAudioClip(outside), nullptr) << outside;
        EXPECT_NE(testing::internal::GetCapturedStderr(), "") << outside;
    }
}

TEST_F(WavFolders, AFolderInsideTheDataFolderMayBeALinkToAnotherDisk) {
    // The recordings folder is a symbolic link to a folder outside the data folder: what is
    // saved through it reads back. ".." still climbs by the path as written, not by the link.
    fs::create_directories(root_ / "otherdisk");
    fs::create_directory_symlink(root_ / "otherdisk", data_ / "Records");
    const std::vector<float> values{0.25f, -0.25f, 0.5f};
    std::optional<std::string> saved;
    WavUtility::FromMonoAudioClip(values, 44100, saved, true, "Records", std::nullopt,
                                  std::nullopt);
    ASSERT_TRUE(saved);
    // Shows that the save really went through the link, so the read below tests a file whose
    // actual location is outside the data folder.
    ASSERT_TRUE(fs::exists(root_ / "otherdisk" / fs::path(*saved).filename()));
    const auto sample = WavUtility::ToAudioClip(*saved);
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->frames(), 3u);
    EXPECT_EQ(sample->data()[0], 8192.0f / 32767.0f);

    writeFile(root_ / "d.wav", image(values));
    writeFile(root_ / "otherdisk" / "e.wav", image(values));
    // Taken as written, the first path climbs from data/Records to root_/d.wav, which is outside.
    // The second names the link's target directly: the same folder is readable through the data
    // folder but not by its own path.
    for (const std::string& outside : {(data_ / "Records" / ".." / ".." / "d.wav").string(),
                                       (root_ / "otherdisk" / "e.wav").string()}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(WavUtility::ToAudioClip(outside), nullptr) << outside;
        EXPECT_NE(testing::internal::GetCapturedStderr(), "") << outside;
    }
}

TEST_F(WavFolders, ReadsFilesWrittenBySoxAndPythonWave) {
    // sox writes 24-bit audio as an extensible "fmt " chunk of 40 bytes followed by a "fact"
    // chunk; Python writes the plain 44-byte layout.
    const fs::path sox24 = data_ / "sox24.wav";
    // 0.01 seconds at 8000 Hz are 80 frames, exactly one cycle of the 100 Hz tone. -D turns
    // dithering off. A missing sox gives a non-zero status and ends the test here.
    ASSERT_EQ(std::system(("sox -D -n -b 24 -r 8000 -c 1 '" + sox24.string() +
                           "' synth 0.01 sine 100 vol 0.9 2>/dev/null")
                              .c_str()),
              0);
    const auto s24 = WavUtility::ToAudioClip(sox24.string());
    ASSERT_TRUE(s24);
    EXPECT_EQ(s24->rate(), 8000);
    ASSERT_EQ(s24->frames(), 80u);
    // sox's own decoding of the same file, as 32-bit integers.
    const std::string raw = run("sox '" + sox24.string() + "' -t s32 -e signed -L - 2>/dev/null");
    ASSERT_EQ(raw.size(), 4u * 80);
    float peak = 0;
    for (std::size_t i = 0; i < 80; ++i) {
        std::int32_t theirs;
        // Copied bytewise because the string's buffer is not an int32 array. -L asked sox for
        // little-endian output, so this expects a little-endian host.
        std::memcpy(&theirs, raw.data() + 4 * i, 4);
        EXPECT_EQ(s24->data()[i], float(theirs) * 0x1p-31f) << i;
        EXPECT_EQ(theirs & 0xFF, 0); // 24-bit steps: 2^-23 of full scale
        peak = std::max(peak, std::fabs(s24->data()[i]));
    }
    // One full cycle includes the crest, so the peak must be near the requested volume. This rules
    // out a match between two silent decodings.
    EXPECT_NEAR(peak, 0.9f, 0.01f);

    const fs::path py = data_ / "py.wav";
    run("/usr/bin/python3 -c \"import sys, wave, struct\n"
        "w = wave.open(sys.argv[1], 'wb'); w.setnchannels(2); w.setsampwidth(2)\n"
        "w.setframerate(11025); w.writeframes(struct.pack('<6h', 1, -1, 32767, -32767, 0, 5))\n"
        "w.close()\" '" +
        py.string() + "'");
    const auto s16 = WavUtility::ToAudioClip(py.string());
    ASSERT_TRUE(s16);
    EXPECT_EQ(s16->channels(), 2);
    EXPECT_EQ(s16->rate(), 11025);
    EXPECT_EQ(s16->frames(), 3u);
    // Samples are interleaved: index 2 is the first channel of the second frame (32767), index 5
    // the second channel of the third (5).
    EXPECT_EQ(s16->data()[2], 1.0f);
    EXPECT_EQ(s16->data()[5], 5.0f / 32767.0f);
}
