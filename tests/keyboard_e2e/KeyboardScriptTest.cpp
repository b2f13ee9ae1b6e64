// The instrument as a new user meets it, driven by tonvale --script --headless: bars tapped by
// path and by coordinates, a finger sliding across bars, every instrument chosen and back,
// zoom; the captured output sounds where bars were struck and is silent where none were;
// screenshots at 16:9 and 4:3 show the instrument, its labels and the overview strip.
#include "KeyboardScript.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace keyboard_e2e;

TEST_F(KeyboardScript, HeadlessWalkThroughTheInstrument) {
    const Layout l{16.0f / 9.0f};
    RunResult r = run(walkScript(l, file("silent.wav"), file("played.wav"), file("shot169.png")),
                      {"--headless", "--size", "1280x720"});
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    expectSoundWhereStruck(file("silent.wav"), file("played.wav"), true);
    expectMarimbaOnScreen(file("shot169.png"), 1280, 720, 0.0f);
}

TEST_F(KeyboardScript, NarrowScreenShowsTheWholeToolbarAndStrip) {
    // 4:3: the position scroll bar moves 20 units left, every toolbar control stays inside.
    std::ostringstream s;
    s << "frames 45\n"
      << "tap UICanvas/PanelTrain/Card/ButtonOk\n"
      << "expect UICanvas/PositionScrollBar x -244\n"
      << "tap MarimbaCanvas/MarimbaScrollView/Content/Bar07\nframes 5\n"
      << "screenshot " << file("shot43.png") << "\nquit\n";
    RunResult r = run(s.str(), {"--headless", "--size", "1024x768"});
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    expectMarimbaOnScreen(file("shot43.png"), 1024, 768, -20.0f);
}

} // namespace
