/*
 * Checks that integer settings stored in a JSON file survive a reload, a damaged file and a failed
 * write. Most tests write through one FileSettings and read through another on the same path, so
 * the value must have gone through the disk. The rest look at the file itself or at the value held
 * in memory.
 */
#include "platform/desktop/FileSettings.h"

#include "platform/Files.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using tonvale::desktop::FileSettings;

namespace {

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(FileSettings, ValuesSurviveAReload) {
    TempFolder dir;
    const std::string path = dir / FileSettings::FILE_NAME;
    {
        FileSettings settings(path);
        EXPECT_EQ(settings.getInt("TrainValue", 0), 0);
        settings.setInt("TrainValue", 5);
        // The smallest int is written as a subtraction because 2147483648 does not fit an int, so
        // negating it would not be an int expression.
        settings.setInt("Other", -2147483647 - 1);
        EXPECT_TRUE(settings.lastWriteSucceeded());
    }
    FileSettings reloaded(path);
    EXPECT_EQ(reloaded.getInt("TrainValue", 0), 5);
    EXPECT_EQ(reloaded.getInt("Other", 0), -2147483647 - 1);
    EXPECT_EQ(reloaded.getInt("Missing", 42), 42);
    // The settings file must be alone in the folder: a leftover temporary file would show up in
    // this list.
    EXPECT_EQ(tonvale::files::listFiles(dir.path()),
              std::vector<std::string>{FileSettings::FILE_NAME});
}

TEST(FileSettings, ReplacesTheFileInsteadOfRewritingItInPlace) {
    TempFolder dir;
    const std::string path = dir / FileSettings::FILE_NAME;
    FileSettings settings(path);
    settings.setInt("TrainValue", 1);
    const std::string before = readText(path);

    // A reader holding the old file keeps seeing all of it: the new content arrives by rename.
    std::ifstream oldReader(path);
    // The reader above was opened before this write. A rename leaves its open file intact, whereas
    // truncating in place would have changed what it reads next.
    settings.setInt("TrainValue", 5);
    std::stringstream seenByOldReader;
    seenByOldReader << oldReader.rdbuf();
    EXPECT_EQ(seenByOldReader.str(), before);
    EXPECT_NE(readText(path), before);
}

TEST(FileSettings, DamagedFilesGiveDefaultsAndAreReplaced) {
    const char* damaged[] = {
        "",
        "{\"TrainValue\": 5",            // cut short
        "[1, 2, 3]",                     // not an object
        "{\"TrainValue\": \"5\"}",       // wrong type
        "{\"TrainValue\": 99999999999}", // out of range
        "{\"TrainValue\": 2.5}",         // not whole
        "\xff\xfe garbage",
    };
    for (const char* content : damaged) {
        TempFolder dir;
        const std::string path = dir / FileSettings::FILE_NAME;
        std::ofstream(path, std::ios::binary) << content;
        FileSettings settings(path);
        EXPECT_EQ(settings.getInt("TrainValue", 0), 0) << content;
        settings.setInt("TrainValue", 3);
        // A fresh object reads the file again, so the 3 must have replaced the damaged content on
        // disk and not just in memory.
        EXPECT_EQ(FileSettings(path).getInt("TrainValue", 0), 3) << content;
    }
}

TEST(FileSettings, AFailedWriteKeepsTheValueForThisRun) {
    TempFolder dir;
    // The parent folder does not exist and setInt() does not create it, so the write has to fail.
    FileSettings settings(dir / "no-such-folder/settings.json");
    settings.setInt("TrainValue", 5);
    EXPECT_FALSE(settings.lastWriteSucceeded());
    EXPECT_EQ(settings.getInt("TrainValue", 0), 5);
}
