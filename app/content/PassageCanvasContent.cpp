#include "content/SceneRoots.h"

#include "content/ContentKit.h"
#include "content/ScreenLayout.h"
#include "platform/scene/Scene.h"
#include "song/PassageStrip.h"

// "PassageCanvas": the thin strip along the top of the screen while a song plays, with the A-B
// button that sets the passage to practise. A root of its own between the keyboard and the
// toolbar's canvas, so that the dialog and the panels of "UICanvas" cover it.

namespace tonvale::content {

using tonvale::scene::Scene;

void buildPassageCanvas(Scene& scene) {
    SceneObject& canvas = scene.createRoot("PassageCanvas", 5);
    canvas.rectTransform().pivot = {0.5f, 1.0f};
    canvas.rectTransform().anchoredPosition = {0.0f, HALF_HEIGHT};
    canvas.rectTransform().sizeDelta = {SCENE_CANVAS_WIDTH, 100.0f};
    auto& strip = canvas.addComponent<PassageStrip>();

    // 0: the song's whole length, 14 units high across the screen's top.
    SceneObject& track = place(canvas, "Track", TOP, TOP, {0, -4}, {0, 14});
    track.rectTransform().anchorMin = {0.0f, 1.0f};
    track.rectTransform().anchorMax = {1.0f, 1.0f};
    track.rectTransform().sizeDelta = {-40.0f, 14.0f};
    picture(track, "", Color{0.0f, 0.0f, 0.0f, 0.5f});
    // Children of the track, placed along it by the behaviour through their x anchors.
    SceneObject& played = stretched(track, "Played");
    picture(played, "", TEXT_DIM.withAlpha(0.6f));
    played.rectTransform().anchorMax = {0.0f, 1.0f};
    SceneObject& passage = stretched(track, "Passage");
    picture(passage, "", ACCENT.withAlpha(0.55f));
    auto marker = [&track](const std::string& name, const std::string& letter) -> SceneObject& {
        SceneObject& m = place(track, name, {0, 0.5f}, {0.5f, 1.0f}, {0, 7}, {8, 28});
        picture(m, "", ACCENT);
        SceneObject& text = place(m, "Label", {0.5f, 0}, {0.5f, 1.0f}, {0, 0}, {40, 24});
        label(text, letter, 20, scene::TextAlignment::MiddleCenter, ACCENT);
        m.setActive(false);
        return m;
    };
    SceneObject& markerA = marker("MarkerA", "A");
    SceneObject& markerB = marker("MarkerB", "B");
    passage.setActive(false);

    // 1: the A-B button, left of the zoom controls at the screen's top right.
    scene::Button& button = textButton(canvas, "ButtonLoop", PassageStrip::LABEL_SET_A, {1, 1},
                                       {-340, -56}, {220, 64}, 26);
    button.onClick.connect(&strip, &PassageStrip::_on_ButtonLoop_pressed);

    strip.track = &track;
    strip.played = &played;
    strip.passage = &passage;
    strip.markerA = &markerA;
    strip.markerB = &markerB;
    strip.buttonLoop = &button.gameObject();
    strip.buttonLabel = button.gameObject().child(0).getComponent<scene::Text>();
}

} // namespace tonvale::content
