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

namespace {
// The track's ends, in from the screen's sides (layout units).
constexpr float TRACK_LEFT = 140.0f;
constexpr float TRACK_RIGHT = 24.0f;
} // namespace

void buildPassageCanvas(Scene& scene) {
    SceneObject& canvas = scene.createRoot("PassageCanvas", 5);
    canvas.rectTransform().pivot = {0.5f, 1.0f};
    canvas.rectTransform().anchoredPosition = {0.0f, HALF_HEIGHT};
    canvas.rectTransform().sizeDelta = {SCENE_CANVAS_WIDTH, 100.0f};
    auto& strip = canvas.addComponent<PassageStrip>();

    // 0: the song's whole length, 14 units high across the screen's top. It starts right of
    // the catalogue's round button (72 units wide, 36 in), whose top reaches into the strip's
    // row, so that A's letter at the song's start stays clear of it.
    SceneObject& track = place(canvas, "Track", TOP, TOP, {0, -4}, {0, 14});
    track.rectTransform().anchorMin = {0.0f, 1.0f};
    track.rectTransform().anchorMax = {1.0f, 1.0f};
    track.rectTransform().sizeDelta = {-(TRACK_LEFT + TRACK_RIGHT), 14.0f};
    track.rectTransform().anchoredPosition = {(TRACK_LEFT - TRACK_RIGHT) / 2.0f, -4.0f};
    picture(track, "", Color{0.0f, 0.0f, 0.0f, 0.5f});
    // Children of the track, placed along it by the behaviour through their x anchors.
    SceneObject& played = stretched(track, "Played");
    picture(played, "", TEXT_DIM.withAlpha(0.6f));
    played.rectTransform().anchorMax = {0.0f, 1.0f};
    SceneObject& passage = stretched(track, "Passage");
    picture(passage, "", ACCENT.withAlpha(0.55f));
    // A flag hanging from the track; its letter stands on the track's row, outside the passage
    // (A's on the left, B's on the right), so that the two letters never cover each other and
    // stay above the song's name and the buttons of the row below.
    auto marker = [&track](const std::string& name, const std::string& letter,
                           float side) -> SceneObject& {
        // 20 high: below the track it stops short of the song's name underneath.
        SceneObject& m = place(track, name, {0, 0.5f}, {0.5f, 1.0f}, {0, 7}, {8, 20});
        picture(m, "", ACCENT);
        const float outer = side < 0.0f ? 0.0f : 1.0f;
        SceneObject& text =
            place(m, "Label", {outer, 1.0f}, {1.0f - outer, 0.5f}, {side * 3.0f, -7.0f}, {16, 20});
        label(text, letter, 18,
              side < 0.0f ? scene::TextAlignment::MiddleRight : scene::TextAlignment::MiddleLeft,
              ACCENT);
        m.setActive(false);
        return m;
    };
    SceneObject& markerA = marker("MarkerA", "A", -1.0f);
    SceneObject& markerB = marker("MarkerB", "B", 1.0f);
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
