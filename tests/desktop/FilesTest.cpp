#include "platform/Files.h"
#include "platform/AtomicFile.h"
#include "platform/Platform.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

using namespace tonvale;

TEST(Files, PatternMatching) {
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    };
    const Case cases[] = {
        {"240315-142501-093.wav", "*.wav", true},
        {"a.wav.tmp", "*.wav", false},
        {"wav", "*.wav", false},
        {".wav", "*.wav", true},
        {"a.WAV", "*.wav", false},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"anything", "*", true},
        {"", "*", true},
        {"a.b.c", "*.*.c", true},
        {"aXbXc", "a*b*c", true},
        {"aXbX", "a*b*c", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(files::matchesPattern(c.name, c.pattern), c.matches)
            << c.name << " ~ " << c.pattern;
}

TEST(Files, WriteReadListDelete) {
    TempFolder dir;
    const std::string folder = dir / "Music/Tonvale";
    ASSERT_TRUE(files::createFolders(folder));
    ASSERT_TRUE(files::createFolders(folder)) << "an existing folder is no error";

    const std::vector<std::uint8_t> bytes{0, 1, 2, 255, 0, 7};
    ASSERT_TRUE(files::writeFileAtomic(folder + "/b.wav", bytes));
    ASSERT_TRUE(files::writeFileAtomic(folder + "/a.wav", std::string_view("first")));
    ASSERT_TRUE(files::writeFileAtomic(folder + "/a.wav", std::string_view("second")));
    ASSERT_TRUE(files::writeFileAtomic(folder + "/notes.txt", std::string_view("x")));
    files::createFolders(folder + "/sub.wav"); // a folder is not listed even when its name matches

    EXPECT_EQ(files::readWholeFile(folder + "/b.wav"), bytes);
    auto replaced = files::readWholeFile(folder + "/a.wav");
    ASSERT_TRUE(replaced);
    EXPECT_EQ(std::string(replaced->begin(), replaced->end()), "second");
    EXPECT_EQ(files::listFiles(folder, "*.wav"), (std::vector<std::string>{"a.wav", "b.wav"}))
        << "no temporary file may be left behind";

    EXPECT_TRUE(files::deleteFile(folder + "/a.wav"));
    EXPECT_FALSE(files::deleteFile(folder + "/a.wav"));
    EXPECT_FALSE(files::readWholeFile(folder + "/a.wav"));
    // A folder where a file is expected reads as nothing, without throwing.
    EXPECT_FALSE(files::readWholeFile(folder + "/sub.wav"));
    EXPECT_TRUE(files::listFiles(dir / "missing", "*").empty());
    EXPECT_FALSE(files::writeFileAtomic(dir / "missing/x.wav", std::string_view("x")));
}

TEST(Files, ReadsWholeFilesOfEveryKind) {
    TempFolder dir;
    // Several megabytes in one piece, with every byte value at every alignment.
    std::vector<std::uint8_t> big(3 * 1024 * 1024 + 13);
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = std::uint8_t(i * 7 + i / 251);
    ASSERT_TRUE(files::writeFileAtomic(dir / "big.px", big));
    EXPECT_TRUE(files::readWholeFile(dir / "big.px") == big);
    ASSERT_TRUE(files::writeFileAtomic(dir / "empty.px", std::string_view("")));
    EXPECT_EQ(files::readWholeFile(dir / "empty.px"), std::vector<std::uint8_t>{});
    // A file whose size the system reports as zero still reads to its end.
    const auto status = files::readWholeFile("/proc/self/status");
    ASSERT_TRUE(status);
    EXPECT_NE(std::string(status->begin(), status->end()).find("Name:"), std::string::npos);
}

TEST(Files, LocalTimeCanBePinnedAndLogRedirected) {
    resetPlatform();
    auto real = files::localNow();
    EXPECT_GE(real.year, 2024);
    EXPECT_TRUE(real.millisecond >= 0 && real.millisecond <= 999);

    platform().localNow = [] { return LocalDateTime{2024, 3, 15, 14, 25, 1, 93}; };
    auto pinned = files::localNow();
    EXPECT_EQ(pinned.day, 15);
    EXPECT_EQ(pinned.millisecond, 93);

    std::string logged;
    platform().debugLog = [&](std::string_view line) { logged += line; };
    files::debugLog("format code 3 is outside the table");
    EXPECT_EQ(logged, "format code 3 is outside the table");
    resetPlatform();
    EXPECT_FALSE(platform().localNow);
}

namespace {

// Bytes that differ from place to place, so a piece lost, doubled or moved shows.
std::vector<std::uint8_t> patterned(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t x = 12345;
    for (std::uint8_t& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = std::uint8_t(x >> 23);
    }
    return bytes;
}

// Writes `bytes` in pieces of uneven sizes, none a power of two, so the writer's megabyte marks
// fall inside pieces.
void writeUnevenly(files::AtomicFileWriter& writer, const std::vector<std::uint8_t>& bytes) {
    const std::size_t sizes[] = {44, 262139, 1000003, 3, 524301, 77777};
    std::size_t at = 0;
    for (std::size_t k = 0; at < bytes.size(); ++k) {
        const std::size_t n = std::min(sizes[k % std::size(sizes)], bytes.size() - at);
        ASSERT_TRUE(writer.write(bytes.data() + at, n));
        at += n;
    }
}

} // namespace

TEST(Files, ALongFileKeepsEveryByteAndReplacesTheOldOneOnlyAtCommit) {
    // 13 MB and a few bytes: past the marks where writeback starts and where the writer begins
    // flushing as it goes.
    TempFolder dir;
    const std::string path = dir / "song.wav";
    ASSERT_TRUE(files::writeFileAtomic(path, std::string_view("old")));
    const std::vector<std::uint8_t> bytes = patterned((std::size_t(13) << 20) + 7);
    {
        files::AtomicFileWriter writer(path);
        ASSERT_TRUE(writer.ok());
        writeUnevenly(writer, bytes);
        const auto before = files::readWholeFile(path);
        ASSERT_TRUE(before);
        EXPECT_EQ(std::string(before->begin(), before->end()), "old");
        ASSERT_TRUE(writer.commit());
    }
    const auto after = files::readWholeFile(path);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->size(), bytes.size());
    EXPECT_TRUE(*after == bytes) << "the file differs from what was written";
    EXPECT_EQ(files::listFiles(dir.path(), "*"), (std::vector<std::string>{"song.wav"}));

    // Dropped without its commit, after flushing began: the old file stays, nothing else.
    {
        files::AtomicFileWriter writer(path);
        writeUnevenly(writer, patterned(std::size_t(9) << 20));
    }
    EXPECT_TRUE(files::readWholeFile(path) == bytes);
    EXPECT_EQ(files::listFiles(dir.path(), "*"), (std::vector<std::string>{"song.wav"}));
}
