// The running app, headless: the song menu's entries, and the exit dialog that Escape opens,
// whose Cancel goes back to the instrument and whose Exit ends the run.
#include "ScriptFixture.h"

#include <gtest/gtest.h>

namespace {

class DialogScript : public ScriptFixture {};

TEST_F(DialogScript, SongMenuAndExitDialog) {
    const char* menu = "UICanvas/PanelMenu/SongView/SongList/";
    std::string script = std::string("frames 45\n") +
                         "tap UICanvas/PanelTrain/Card/ButtonOk\n"
                         "tap UICanvas/ToggleMenu\n"
                         "frames 1\n"
                         "expect " + menu + "#0 text FreePlay\n"
                         "expect " + menu + "#3 text Canon in D - Pachelbel\n"
                         "expect " + menu + "#10 text More songs...\n"
                         "tap " + menu + "#0\n"
                         "expect UICanvas/TextSong text FreePlay\n"
                         "expect UICanvas/PanelMenu active false\n"
                         "expect UICanvas/ButtonPlay active false\n"
                         "key Escape\n"
                         "expect UICanvas/PanelGeneral active true\n"
                         "expect UICanvas/PanelGeneral/Window/Title text Exit Game\n"
                         "expect UICanvas/PanelGeneral/Message text Do you want exit game?\n"
                         "expect UICanvas/PanelGeneral/ButtonCenter active false\n"
                         "tap UICanvas/PanelGeneral/ButtonLeft\n"
                         "expect UICanvas/PanelGeneral active false\n"
                         "key Escape\n"
                         "tap UICanvas/PanelGeneral/ButtonRight\n"
                         // Reached only if Exit did not end the run: the dialog is closed now.
                         "expect UICanvas/PanelGeneral active true\n";
    RunResult r = run(script, {"--headless", "--size", "1280x720"});
    EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_EQ(r.err, "");
}

} // namespace
