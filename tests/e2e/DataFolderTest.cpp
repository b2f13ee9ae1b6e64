// A private data folder that cannot keep anything: the instrument still starts, says so on
// screen and on standard error, and saves nothing.

#include "ScriptFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

class DataFolderRun : public ScriptFixture {};

TEST_F(DataFolderRun, AFileWhereTheFolderShouldBeLeavesTheInstrumentPlayingWithSavingOff) {
    const std::string blocked = file("data-is-a-file");
    std::ofstream(blocked) << "not a folder";
    RunResult r = run("frames 50\n"
                      "expect NoticeCanvas activeSelf true\n"
                      "dump NoticeCanvas/Panel/Message\n"
                      // The notice keeps touches from the instrument until it is put away.
                      "tap NoticeCanvas/Panel/ButtonOk\n"
                      "expect NoticeCanvas activeSelf false\n"
                      // A setting change is kept for this run only.
                      "tap UICanvas/PanelTrain/Card/ButtonDontShowTrain\n"
                      "expect UICanvas/PanelTrain activeSelf false\n"
                      "screenshot " +
                          file("shot.png") + "\n",
                      {"--headless"}, {{"TONVALE_DATA_DIR", blocked}});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("tonvale: The private data folder " + blocked + " cannot be created"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find(blocked), std::string::npos) << "the message names the folder: " << r.out;
    EXPECT_NE(r.out.find("not saved"), std::string::npos) << r.out;
    // Nothing was written where the folder should have been, nor beside it (the run's own
    // output files and its picture cache aside).
    EXPECT_TRUE(std::filesystem::is_regular_file(blocked));
    EXPECT_EQ(std::filesystem::file_size(blocked), 12u);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "data-is-a-file" || name == "script.txt" || name == "shot.png" ||
                    name == "stdout.txt" || name == "stderr.txt" || name == "cache")
            << name;
    }
}

TEST_F(DataFolderRun, AWorkingFolderShowsNoNotice) {
    RunResult r = run("frames 2\nexpect NoticeCanvas activeSelf true\n", {"--headless"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("NoticeCanvas"), std::string::npos) << r.err;
    EXPECT_TRUE(std::filesystem::is_directory(file("data")));
}
