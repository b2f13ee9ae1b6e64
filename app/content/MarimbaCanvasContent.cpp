#include "content/SceneRoots.h"

#include "content/ContentKit.h"
#include "content/KeyboardContent.h"
#include "content/ScreenLayout.h"
#include "keyboard/ObjectPooler.h"
#include "platform/scene/Scene.h"
#include "shell/Main.h"

// "MarimbaCanvas": the backdrop, the scrolling keyboard with its frame and 42 bars, and the
// pools of circle markers, note sub-rectangles and mallets.

namespace tonvale::content {

using tonvale::scene::Button;
using tonvale::scene::Scene;
using tonvale::scene::TextAlignment;
using tonvale::scene::Toggle;

namespace {

// The keyboard stands this far in from the screen's left edge when scrolled to its start, so
// the mallet, which swings in from the left of a bar, stays on screen over the first bar.
constexpr float KEYBOARD_LEFT_MARGIN = 130.0f;
// The keyboard content holds the top bar at x = 3120 plus its width at the defaults, and the
// left margin, so that scrolled to its end the top bar ends 20 units before the screen's edge.
constexpr float CONTENT_WIDTH = 3120.0f + 120.0f + 20.0f + KEYBOARD_LEFT_MARGIN;
constexpr float CONTENT_HEIGHT = 1050.0f;
constexpr float KEYBOARD_FOOT = 30.0f; // content bottom above the toolbar's top

} // namespace

void buildMarimbaCanvas(Scene& scene, Main& main, const Templates& t) {
    SceneObject& canvas = scene.createRoot("MarimbaCanvas", 0);
    // 200 units taller than the screen, the extra below it, so the view modes may lower the
    // keyboard without uncovering anything.
    canvas.rectTransform().anchoredPosition = {0.0f, -100.0f};
    canvas.rectTransform().sizeDelta = {SCENE_CANVAS_WIDTH, 2.0f * HALF_HEIGHT + 200.0f};

    SceneObject& backdrop = stretched(canvas, "Background");
    picture(backdrop, "art/background");

    SceneObject& view = canvas.addChild("MarimbaScrollView");
    view.rectTransform().anchorMin = {0.0f, 0.0f};
    view.rectTransform().anchorMax = {1.0f, 0.0f};
    view.rectTransform().pivot = {0.5f, 0.0f};
    view.rectTransform().anchoredPosition = {KEYBOARD_LEFT_MARGIN, 200.0f + TOOLBAR_HEIGHT};
    view.rectTransform().sizeDelta = {0.0f, 2.0f * HALF_HEIGHT - TOOLBAR_HEIGHT};

    SceneObject& content =
        place(view, "Content", {0, 0}, {0, 0}, {0, KEYBOARD_FOOT}, {CONTENT_WIDTH, CONTENT_HEIGHT});

    // Frame pieces: 0 the front beam under the bar feet, 1 the rail under the accidentals,
    // 2 the rail that follows the line of the natural bars' feet (turned by the controller).
    // The controller sizes all three from the keyboard's extent at every layout.
    SceneObject& beam = place(content, "MarimbaBody1", {0, 0}, {0, 0.5f}, {0, -15}, {3280, 44});
    picture(beam, "art/frame_rail");
    SceneObject& upper = place(content, "MarimbaBody2", {0, 0}, {0, 0.5f}, {0, 880}, {3280, 34});
    picture(upper, "art/frame_rail");
    SceneObject& slanted =
        place(content, "MarimbaBody3", {0, 0}, {0.5f, 1.0f}, {0, 118}, {34, 3280});
    picture(slanted, "art/frame_rail_v");

    for (int i = 0; i < 42; ++i) {
        std::string name = "Bar" + std::string(i < 10 ? "0" : "") + std::to_string(i);
        addMarimbaBar(content, name);
    }

    SceneObject& markerPool = canvas.addChild("CircleMarkerPool");
    markerPool.addComponent<ObjectPooler>(t.circleMarker, 12);
    SceneObject& subRectPool = canvas.addChild("SubRectPool");
    subRectPool.addComponent<ObjectPooler>(t.subRect, 12);
    SceneObject& malletPool = canvas.addChild("MalletPool");
    malletPool.addComponent<ObjectPooler>(t.mallet, 6);

    main.marimbaScrollViewContentRectTransform = &content;
    main.marimbaBody3 = &slanted;
}

} // namespace tonvale::content
