#pragma once
// DemoScene: the small demonstration scene of `tonvale --demo`, used to check the desktop
// backend by eye and by the end-to-end tests: a title, two tinted SVG icons, a rotated bar
// picture, a button that counts its taps and a slider with its value.
//
//   "Demo Camera"   camera, half-height 360 (the screen is 720 units high)
//   "Demo"          1280 x 720 around the origin
//     "Background"  plain dark rectangle over the whole of "Demo"
//     "Title"       text "Tonvale demonstration"
//     "Star"        art/icon_star tinted STAR_TINT
//     "Play"        art/icon_play tinted PLAY_TINT
//     "Rotated"     art/bar_wood turned by ROTATED_DEGREES
//     "Button"      art/button with a Button; "Label" below it reads "Tap me", then "Tapped N"
//     "Slider"      Slider 0..10, whole numbers, starting at 3: "Track", "Fill", "Handle"
//     "Value"       text "Value 3", following the slider
//     "Time"        the scene clock's time since start, "0.000"

#include "platform/scene/Color.h"

namespace tonvale::scene {
class Scene;
}

namespace tonvale::app {

struct DemoScene {
    static constexpr scene::Color STAR_TINT{1.0f, 0.55f, 0.1f, 1.0f};
    static constexpr scene::Color PLAY_TINT{0.2f, 0.85f, 0.3f, 1.0f};
    static constexpr scene::Color BACKGROUND{0.10f, 0.12f, 0.18f, 1.0f};
    static constexpr float ROTATED_DEGREES = 30.0f;

    static void build(scene::Scene& scene);
};

} // namespace tonvale::app
