#include "platform/Files.h"
#include "platform/Platform.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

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
