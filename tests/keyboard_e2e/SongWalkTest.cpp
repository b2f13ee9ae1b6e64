// A new user's first song, headless and in a window under Xvfb (skipped without a display):
// close the welcome card, choose "Ode to Joy" from the song
// menu, press Play, strike the bars as they light, speed up and transpose while it plays, press
// Stop. The melody opens E5 E5 F5 G5 G5; bars 14..19 of the binding table are C5 D5 E5 F5 G5 A5.
#include "KeyboardScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

using namespace keyboard_e2e;

class FirstSong : public KeyboardScript, public ::testing::WithParamInterface<bool> {};

TEST_P(FirstSong, IsChosenPlayedSpedUpTransposedAndStopped) {
    const bool windowed = GetParam();
    if (windowed && (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")))
        GTEST_SKIP() << "no display (run under Xvfb)";
    const std::string b = BARS;
    const auto lit = [&](int bar) {
        return "expect " + b + "Bar" + std::to_string(bar) + "/#0/#1 active true\n";
    };
    const auto strike = [&](int bar) {
        return "tap " + b + "Bar" + std::to_string(bar) + "\nframes 30\n";
    };
    const std::string script =
        "frames 60\n"
        "tap UICanvas/PanelTrain/Card/ButtonOk\n"
        "frames 10\n"
        "tap UICanvas/ToggleMenu\n"
        "frames 10\n"
        "tap UICanvas/PanelMenu/SongView/SongList/#1\n"
        "frames 10\n"
        "expect UICanvas/PanelMenu active false\n"
        "expect UICanvas/#12 text Ode to Joy\n"
        "tap UICanvas/ButtonPlay\n"
        "capture-start\n"
        "frames 90\n" +
        lit(16) + strike(16) + lit(16) + strike(16) + lit(17) + strike(17) + lit(18) + strike(18) +
        // Faster, and two semitones up, while the fifth note (G5) waits: it becomes A5.
        "tap UICanvas/TogglePlayMode\n"
        "frames 5\n"
        "tap UICanvas/PanelPlayMode/ButtonSpeed2\n"
        "frames 5\n"
        "expect UICanvas/PanelPlayMode/ButtonSpeed2 text x1.25\n"
        "expect UICanvas/ButtonSpeed text x1.25\n"
        "tap UICanvas/PanelPlayMode/SliderTranspose\n"
        "frames 5\n"
        "expect UICanvas/PanelPlayMode/SliderTranspose text +2\n"
        "tap UICanvas/TogglePlayMode\n"
        "frames 5\n" +
        lit(19) + strike(19) + lit(18) + strike(18) + "screenshot " + file("song.png") + "\n" +
        "capture-save " + file("song.wav") +
        "\n"
        "tap UICanvas/ButtonStop\n"
        "frames 10\n"
        // The first stop of a run asks for a rating.
        "expect UICanvas/PanelGeneral active true\n"
        "expect UICanvas/PanelGeneral/Window/Title text Rating App\n"
        "expect UICanvas/ButtonPlay active true\n"
        "quit\n";
    RunResult r = windowed ? run(script, {"--size", "1280x720"},
                                 {{"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", "dummy"}})
                           : run(script, {"--headless", "--size", "1920x1080"});
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    // The strikes sounded: the capture from Play on is not silent.
    const Wav w = readWav(file("song.wav"));
    ASSERT_EQ(w.channels, 2);
    float loudest = 0.0f;
    for (float level : frameLevels(w))
        loudest = std::max(loudest, level);
    EXPECT_GT(loudest, 0.02f);
}

// The window's run loads the display's libraries, so it lives in the executable that has no
// sanitizer build.
#ifdef KEYBOARD_E2E_WINDOWED
INSTANTIATE_TEST_SUITE_P(Windowed, FirstSong, ::testing::Values(true));
#else
INSTANTIATE_TEST_SUITE_P(Headless, FirstSong, ::testing::Values(false));
#endif

} // namespace
