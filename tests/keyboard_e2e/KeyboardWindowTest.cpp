// The same walk through the instrument in a real window (run under Xvfb; skipped without a
// display). The window's clock and audio device are real, so only the strikes' count is
// checked, not their frames.
#include "KeyboardScript.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace keyboard_e2e;

TEST_F(KeyboardScript, WindowedWalkThroughTheInstrument) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "no display (run under Xvfb)";
    const Layout l{16.0f / 9.0f};
    RunResult r =
        run(walkScript(l, file("silent.wav"), file("played.wav"), file("window.png")),
            {"--size", "1280x720"}, {{"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", "dummy"}});
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    expectSoundWhereStruck(file("silent.wav"), file("played.wav"), false);
    expectMarimbaOnScreen(file("window.png"), 1280, 720, 0.0f);
}

} // namespace
