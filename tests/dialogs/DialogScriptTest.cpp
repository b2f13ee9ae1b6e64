// The running app, headless: the song menu's entries, and the exit dialog that Escape opens,
// whose Cancel goes back to the instrument and whose Exit ends the run.
#include "ScriptFixture.h"

#include <gtest/gtest.h>

namespace {

class DialogScript : public ScriptFixture {};

TEST_F(DialogScript, SongMenuAndExitDialog) {
#define MENU "UICanvas/PanelMenu/SongView/SongList/"
    const std::string script = "frames 45\n"
                               "tap UICanvas/PanelTrain/Card/ButtonOk\n"
                               "tap UICanvas/ToggleMenu\n"
                               "frames 1\n"
                               "expect " MENU "#0 text FreePlay\n"
                               "expect " MENU "#3 text Canon in D - Pachelbel\n"
                               "expect " MENU "#10 text More songs...\n"
                               "tap " MENU "#0\n"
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
                               // Reached only if Exit did not end the run: the dialog is closed.
                               "expect UICanvas/PanelGeneral active true\n";
#undef MENU
    RunResult r = run(script, {"--headless", "--size", "1280x720"});
    EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
    EXPECT_EQ(r.err, "");
}

} // namespace
