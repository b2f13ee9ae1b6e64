/*
 * Assembles the demonstration as two root objects, a camera and a 1280 by 720 area, with pictures,
 * texts, a button and a slider under the second. One call makes everything; afterwards the scene
 * changes through two callbacks, for taps and for the slider's value, and through the component
 * that rewrites the time. The callbacks keep references to texts of the same scene, so those texts
 * must live as long as the button and the slider can fire.
 */
#include "DemoScene.h"

#include "DemoTimeLabel.h"

#include "platform/scene/Button.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Image.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Slider.h"
#include "platform/scene/Text.h"

#include <string>

namespace tonvale::app {

namespace {

using namespace tonvale::scene;

// Returns the new child, so that a component can be added in the same statement.
SceneObject& place(SceneObject& parent, const char* name, Vec2 position, Vec2 size) {
    SceneObject& o = parent.addChild(name);
    o.setAnchoredPosition(position);
    o.setSize(size);
    return o;
}

} // namespace

void DemoScene::build(Scene& scene) {
    SceneObject& cameraObject = scene.createRoot("Demo Camera");
    cameraObject.addComponent<Camera>(360.0f);

    SceneObject& demo = scene.createRoot("Demo");
    demo.setSize({1280.0f, 720.0f});

    SceneObject& background = demo.addChild("Background");
    background.rectTransform().stretch();
    background.addComponent<Image>("", BACKGROUND).setRaycastTarget(false);

    SceneObject& title = place(demo, "Title", {0.0f, 280.0f}, {1000.0f, 80.0f});
    title.addComponent<Text>("Tonvale demonstration", 56.0f).setRaycastTarget(false);

    place(demo, "Star", {-440.0f, 60.0f}, {200.0f, 200.0f})
        .addComponent<Image>("art/icon_star", STAR_TINT);
    place(demo, "Play", {-200.0f, 60.0f}, {200.0f, 200.0f})
        .addComponent<Image>("art/icon_play", PLAY_TINT);

    SceneObject& rotated = place(demo, "Rotated", {60.0f, 60.0f}, {70.0f, 320.0f});
    rotated.rectTransform().rotation = ROTATED_DEGREES;
    rotated.addComponent<Image>("art/bar_wood", Color(0.78f, 0.48f, 0.26f, 1.0f));

    SceneObject& button = place(demo, "Button", {400.0f, 100.0f}, {320.0f, 100.0f});
    button.addComponent<Image>("art/button");
    SceneObject& label = button.addChild("Label");
    label.rectTransform().stretch();
    Text& caption = label.addComponent<Text>("Tap me", 40.0f);
    // The caption covers the whole button; out of raycasts, it leaves the taps to the button's own
    // image.
    caption.setRaycastTarget(false);
    // The handler shares ownership of the count, because a local int would be gone once build
    // returns.
    auto taps = std::make_shared<int>(0);
    button.addComponent<Button>().onClick.connect(
        [&caption, taps] { caption.setText("Tapped " + std::to_string(++*taps)); });

    SceneObject& sliderObject = place(demo, "Slider", {-100.0f, -220.0f}, {600.0f, 40.0f});
    SceneObject& track = sliderObject.addChild("Track");
    track.rectTransform().stretch();
    track.addComponent<Image>("art/slider_track");
    SceneObject& fill = sliderObject.addChild("Fill");
    fill.rectTransform().stretch();
    fill.addComponent<Image>("art/slider_fill", Color(0.3f, 0.6f, 1.0f, 1.0f))
        .setRaycastTarget(false);
    SceneObject& handle = sliderObject.addChild("Handle");
    // Both anchors have x = 0, so the handle starts out tied to the left edge, over the full
    // height of its parent.
    handle.rectTransform().anchorMin = {0.0f, 0.0f};
    handle.rectTransform().anchorMax = {0.0f, 1.0f};
    handle.rectTransform().sizeDelta = {48.0f, 24.0f};
    handle.addComponent<Image>("art/slider_handle");

    SceneObject& valueObject = place(demo, "Value", {360.0f, -220.0f}, {240.0f, 60.0f});
    Text& valueText = valueObject.addComponent<Text>("Value 3", 40.0f, TextAlignment::MiddleLeft);
    valueText.setRaycastTarget(false);

    SceneObject& time = place(demo, "Time", {520.0f, -320.0f}, {200.0f, 50.0f});
    // This text stands until the first update of DemoTimeLabel, which looks for a Text on its own
    // object.
    time.addComponent<Text>("0.000", 28.0f, TextAlignment::MiddleRight).setRaycastTarget(false);
    time.addComponent<DemoTimeLabel>();

    Slider& slider = sliderObject.addComponent<Slider>(0.0f, 10.0f, 3.0f, true);
    slider.setFillRect(&fill);
    slider.setHandleRect(&handle);
    // The listener hears changes only, so the label's first text, "Value 3", is written by hand
    // above and must match the slider's starting value.
    slider.onValueChanged.connect(
        [&valueText](float v) { valueText.setText("Value " + std::to_string(int(v))); });
}

} // namespace tonvale::app
