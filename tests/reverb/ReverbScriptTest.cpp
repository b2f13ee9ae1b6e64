// A headless run of the instrument that reaches the reverb panel through the settings, turns the
// reverb on, scrolls the preset list to "Cave" and chooses it, and photographs the result.

#include "PngPixels.h"
#include "ScriptFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <string>

namespace {

// The dragged distance that brings "Cave" into the open list from "Custom" near its end:
// ten 60-unit steps, held still before the release so the list does not glide on.
std::string dragTheListDown() {
    // The press gets a frame of its own before the first move, so the two reach the list as
    // separate events.
    std::string s = "press 330 380\nframes 1\n";
    // The y values run from 320 at k = 1 down to -220 at k = 10, 600 units in all. A frame after
    // each move makes the list see ten small steps instead of one jump.
    for (int k = 1; k <= 10; ++k)
        s += "move 330 " + std::to_string(380 - 60 * k) + "\nframes 1\n";
    // The text ends in a newline, so the caller can splice it between two other script commands.
    return s + "frames 10\nrelease\nframes 30\n";
}

// The centre of a dumped object, in the screenshot's pixels: layout units with y up and the
// origin in the middle, 1280 units high on a 720-pixel image.
struct Pixel {
    // Also carries the "not found" answer of centreOf, which is {-1, -1}.
    int x, y;
};
// Reads only the first line of `out` that matches, so a caller with several dumps of one name must
// cut the text first. `name` goes into the pattern unescaped and must hold no regex
// metacharacters.
Pixel centreOf(const std::string& out, const std::string& name) {
    // The dot does not match a line break, so name, position and size come from one dumped line.
    // The four groups are x, y, width and height.
    const std::regex line("name=\"" + name +
                          "\".* x=([-0-9.]+) y=([-0-9.]+) width=([-0-9.]+) height=([-0-9.]+)");
    std::smatch m;
    if (!std::regex_search(out, m, line))
        return {-1, -1};
    // The dumped x and y are the lower-left corner, so half the size is added to reach the centre.
    const double x = std::stod(m[1]) + std::stod(m[3]) / 2,
                 y = std::stod(m[2]) + std::stod(m[4]) / 2;
    // 0.5625 pixels per layout unit, for both axes.
    const double scale = 720.0 / 1280.0;
    // 640 and 360 are the middle of a 1280 by 720 image, and y is subtracted because image rows
    // count downwards. A centre at (100, 200) gives 640 + 56.25, rounded to 696, and 360 - 112.5,
    // rounded to 248.
    return {int(std::lround(640 + x * scale)), int(std::lround(360 - y * scale))};
}

class ReverbScript : public ScriptFixture {};

// Texts, values and flags are checked by the expect lines while the script runs. The test itself
// then sees only the exit code, the printed dumps and the two pictures, from which it checks the
// drawn colour.
TEST_F(ReverbScript, TheSettingsOpenThePanelWhereCaveLocksTheRowsAtItsValues) {
    const std::string panel = "SettingCanvas/PanelReverb";
    // The order matters: the veil and the empty label are checked before the toggle is tapped, the
    // editable "Custom" rows after it, and the locked "Cave" rows last. Each dump stands directly
    // before its screenshot so that the printed position fits the picture. Paths with spaces are
    // quoted in expect lines, where more arguments follow, but not in tap or dump lines.
    const std::string script = "frames 60\n"
                               "tap UICanvas/PanelTrain/Card/ButtonOk\n"
                               "tap UICanvas/ToggleSetting\n"
                               "frames 2\n"
                               "tap SettingCanvas/PanelSetting/ButtonReverb\n"
                               "frames 2\n"
                               "expect " +
                               panel +
                               " activeSelf true\n"
                               "expect " +
                               panel +
                               "/DropdownPreset/Label text \"\"\n"
                               "expect " +
                               panel +
                               "/Veil activeSelf true\n"
                               "tap " +
                               panel +
                               "/ToggleEnable\n"
                               "frames 2\n"
                               "expect " +
                               panel +
                               "/Veil activeSelf false\n"
                               "expect " +
                               panel +
                               "/DropdownPreset/Label text Custom\n"
                               "expect " +
                               panel +
                               "/Settings/Row4 text Decay Time\n"
                               "expect " +
                               panel +
                               "/Settings/Row4/#1 text 1\n"
                               "expect " +
                               panel +
                               "/Settings/Row1/Slider interactable true\n"
                               "dump " +
                               panel +
                               "/Settings/Row1/Slider/Fill Area/Fill\n"
                               "screenshot " +
                               file("custom.png") +
                               "\n"
                               "tap " +
                               panel +
                               "/DropdownPreset\n"
                               "frames 2\n" +
                               dragTheListDown() +
                               "expect \"Dropdown List/Items/Content/Item 8\" text Cave\n"
                               "tap Dropdown List/Items/Content/Item 8\n"
                               "frames 2\n"
                               "expect " +
                               panel +
                               "/DropdownPreset/Label text Cave\n"
                               "expect " +
                               panel +
                               "/Settings/Row1 text Room\n"
                               "expect " +
                               panel +
                               "/Settings/Row1/#1 text -1000\n"
                               "expect " +
                               panel +
                               "/Settings/Row1/Slider value -1000\n"
                               "expect " +
                               panel +
                               "/Settings/Row1/Slider interactable false\n"
                               "expect " +
                               panel +
                               "/Settings/Row4/#1 text 2.91\n"
                               "expect " +
                               panel +
                               "/Settings/Row7/#1 text 0.015\n"
                               "expect \"" +
                               panel +
                               "/Settings/Row1/Slider/Fill Area/Fill\" color (0 0 0 1)\n"
                               "dump " +
                               panel +
                               "/Settings/Row1/Slider/Fill Area/Fill\n"
                               "screenshot " +
                               file("cave.png") + "\n";
    RunResult r = run(script, {"--headless"});
    // A fatal check, because the dumps and pictures read below mean nothing after a failed run.
    ASSERT_EQ(r.exitCode, 0) << r.err;

    // The Room row's fill, in the reddish editable colour and then black.
    const std::size_t second = r.out.find("name=\"Fill\"", r.out.find("name=\"Fill\"") + 1);
    // The first piece ends before the second dumped Fill and the other piece starts with it, so
    // each call finds its own dump. The centre is measured anew because the fill can change size
    // with the slider's value.
    const Pixel before = centreOf(r.out.substr(0, second), "Fill");
    const Pixel after = centreOf(r.out.substr(second), "Fill");
    // Stops before the {-1, -1} of a missing dump is used as a pixel position.
    ASSERT_GE(before.x, 0);
    ASSERT_GE(after.x, 0);
    PngPixels custom(file("custom.png")), cave(file("cave.png"));
    ASSERT_TRUE(custom.ok() && cave.ok());
    const Rgb on = custom.at(before.x, before.y), locked = cave.at(after.x, after.y);
    // Red must lead green and blue by more than 20, which a grey or black pixel cannot do.
    EXPECT_GT(on.r, on.g + 20) << on.r << " " << on.g << " " << on.b;
    EXPECT_GT(on.r, on.b + 20);
    // A negative red would help the sum below to pass, so it is ruled out first.
    EXPECT_GE(locked.r, 0);
    // A sum under 60 accepts a nearly black pixel, not just an exact zero.
    EXPECT_LT(locked.r + locked.g + locked.b, 60) << locked.r << " " << locked.g << " " << locked.b;
}

} // namespace
