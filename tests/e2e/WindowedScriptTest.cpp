// A windowed run of the demonstration scene under a real display (Xvfb in CI): taps, keys and
// a screenshot through the window's own renderer.
#include "DemoFixture.h"

#include <cstdlib>

TEST_F(DemoScript, WindowedRunTapsAndTakesAScreenshot) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "no display (run under Xvfb)";
    RunResult r = run("frames 3\n"
                      "tap Demo/Button\n"
                      "expect Demo/Button/Label text Tapped 1\n"
                      "screenshot " +
                          file("window.png") +
                          "\n"
                          // Fullscreen and back: taps still land where the objects are.
                          "key F11\n"
                          "frames 10\n"
                          "key F11\n"
                          "frames 10\n"
                          "tap Demo/Button\n"
                          "expect Demo/Button/Label text Tapped 2\n",
                      {"--demo", "--size", "1280x720"}, {{"SDL_VIDEODRIVER", "x11"}});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    expectDemoPicture(file("window.png"));
}
