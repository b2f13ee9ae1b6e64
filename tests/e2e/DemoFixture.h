#pragma once
// The demonstration scene as the end-to-end tests see it: a fixture that writes a script and
// runs tonvale on it, and the checks of a screenshot of the scene.

#include "PngPixels.h"
#include "ScriptFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace demo_e2e {

// The demo's camera shows 720 units around the origin: at 1280 x 720 pixels one unit is one
// pixel and pixel (640, 360) is world (0, 0); y points up in the world.
struct Screen {
    int width = 1280;
    int height = 720;
    float scale() const { return height / 720.0f; }
};
inline Screen screen;
inline int px(float worldX) {
    return int(std::lround(screen.width / 2.0f + worldX * screen.scale()));
}
inline int py(float worldY) {
    return int(std::lround(screen.height / 2.0f - worldY * screen.scale()));
}
inline float units(float n) {
    return n * screen.scale() * screen.scale();
} // an area in pixels

const Rgb BACKGROUND{26, 31, 46}; // DemoScene::BACKGROUND
const Rgb STAR{255, 140, 26};     // DemoScene::STAR_TINT over a white picture
const Rgb PLAY{51, 217, 77};      // DemoScene::PLAY_TINT

class DemoScript : public ScriptFixture {
  protected:
    RunResult run(const std::string& script,
                  std::vector<std::string> args = {"--headless", "--demo"},
                  std::map<std::string, std::string> env = {}) {
        return ScriptFixture::run(script, std::move(args), std::move(env));
    }
};

inline void expectDemoPicture(const std::string& png, int width = 1280, int height = 720) {
    PngPixels shot(png);
    ASSERT_TRUE(shot.ok()) << png;
    ASSERT_EQ(shot.width(), width);
    ASSERT_EQ(shot.height(), height);
    screen = {width, height};

    EXPECT_TRUE(near(shot.at(px(0), py(-320)), BACKGROUND, 3)) << "background";
    // Tinted SVG pictures: white drawings take the tint's colour.
    EXPECT_TRUE(near(shot.at(px(-440), py(60)), STAR, 4)) << "star centre";
    EXPECT_GT(shot.count(px(-540), py(160), px(-340), py(-40), STAR, 6), units(8000))
        << "star area";
    EXPECT_TRUE(near(shot.at(px(-205), py(60)), PLAY, 4)) << "play centre";

    // The bar turned 30 degrees: its upper end lies up and to the left of its centre, and the
    // place where an upright bar's end would be shows the background.
    Rgb centre = shot.at(px(60), py(60));
    EXPECT_GT(centre.r, centre.g + 20) << "wood is tinted brown";
    EXPECT_GT(centre.g, centre.b);
    Rgb upperEnd = shot.at(px(60 - 0.5f * 130), py(60 + 0.866f * 130));
    EXPECT_TRUE(near(upperEnd, centre, 40))
        << "rotated end " << upperEnd.r << "," << upperEnd.g << "," << upperEnd.b;
    EXPECT_TRUE(near(shot.at(px(60), py(60 + 140)), BACKGROUND, 3)) << "no upright bar";

    // The title's letters: many near-white pixels in its band, none of them outside it above.
    EXPECT_GT(shot.count(px(-500), py(320), px(500), py(240), Rgb{255, 255, 255}, 30), units(1500))
        << "title text";
    EXPECT_EQ(shot.count(px(-500), py(360), px(500), py(330), Rgb{255, 255, 255}, 30), 0);
}

} // namespace demo_e2e

using namespace demo_e2e;
