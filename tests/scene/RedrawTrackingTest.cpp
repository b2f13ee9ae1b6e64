// The scene tells when a frame would look different: each kind of change asks for a redraw,
// a frame where nothing changed does not, and drawing the frame settles it.

#include "SceneFixture.h"

#include "platform/scene/Animator.h"
#include "platform/scene/Text.h"

#include <functional>

namespace tonvale::scene::test {
namespace {

// Changes a small scene with a picture and a label and checks whether needsRedraw() notices.
// Building the draw list through drawn() is what settles the scene, so the answer is relative to
// the frame last built. A test therefore draws first, makes its change, asks, and draws again
// before the next question. Changes with no visible effect, and the frames of a running animation,
// are checked the same way.
struct RedrawTrackingTest : SceneTest {
    SceneObject* canvas = nullptr;
    SceneObject* picture = nullptr;
    SceneObject* label = nullptr;
    DrawList list;

    void SetUp() override {
        canvas = &scene.createRoot("Canvas");
        canvas->rectTransform().sizeDelta = {400, 300};
        picture = &box(*canvas, "Picture", {0, 0}, {100, 50});
        label = &canvas->addChild("Label");
        label->addComponent<Text>("hello", 20.0f);
        // Draws the fresh scene once, so that the tests begin with no redraw pending from the
        // set-up.
        drawn();
    }
    void drawn() { scene.buildDrawList(list); }
};

TEST_F(RedrawTrackingTest, EveryVisibleChangeAsksForARedrawAndDrawingSettlesIt) {
    // The entries run in order on one scene and build on each other: "shown again" needs the
    // picture hidden by the entry before it. The texts "hello", "world" and "words" all have five
    // letters, so comparing lengths would not tell them apart.
    const struct {
        const char* what;
        std::function<void(RedrawTrackingTest&)> change;
    } changes[] = {
        {"moved",
         [](RedrawTrackingTest& t) {
             t.picture->rectTransform().anchoredPosition = {5, 0};
         }},
        {"resized",
         [](RedrawTrackingTest& t) {
             t.picture->rectTransform().sizeDelta = {120, 50};
         }},
        {"turned", [](RedrawTrackingTest& t) { t.picture->rectTransform().rotation = 10.0f; }},
        {"scaled",
         [](RedrawTrackingTest& t) {
             t.picture->rectTransform().localScale = {0.5f, 1.0f};
         }},
        {"hidden", [](RedrawTrackingTest& t) { t.picture->setActive(false); }},
        {"shown again", [](RedrawTrackingTest& t) { t.picture->setActive(true); }},
        {"recoloured",
         [](RedrawTrackingTest& t) {
             t.picture->getComponent<Image>()->setColor(Color(1, 0, 0, 1));
         }},
        {"faded", [](RedrawTrackingTest& t) { t.picture->setAlpha(0.5f); }},
        {"new picture",
         [](RedrawTrackingTest& t) { t.picture->getComponent<Image>()->setImageKey("art/b"); }},
        {"new text",
         [](RedrawTrackingTest& t) { t.label->getComponent<Text>()->setText("world"); }},
        {"same length, other letters",
         [](RedrawTrackingTest& t) { t.label->getComponent<Text>()->setText("words"); }},
        {"font size",
         [](RedrawTrackingTest& t) { t.label->getComponent<Text>()->setFontSize(22.0f); }},
        {"order of siblings", [](RedrawTrackingTest& t) { t.label->setSiblingIndex(0); }},
        {"a child added",
         [](RedrawTrackingTest& t) {
             // Made with box(), so the new child has a picture to draw.
             t.box(*t.canvas, "Extra", {50, 50}, {10, 10});
         }},
    };
    for (const auto& c : changes) {
        c.change(*this);
        EXPECT_TRUE(scene.needsRedraw()) << c.what;
        // Without this the next entry would find the redraw still pending and pass even if its own
        // change went unnoticed.
        drawn();
        EXPECT_FALSE(scene.needsRedraw()) << c.what << ", once drawn";
    }
}

TEST_F(RedrawTrackingTest, FramesThatChangeNothingNeedNoRedraw) {
    frame(5);
    EXPECT_FALSE(scene.needsRedraw());
    // A change undone before anyone looked leaves the frame as it was.
    picture->rectTransform().anchoredPosition = {30, 0};
    // Back at the position from SetUp(), which is what was last drawn. The answer thus depends on
    // how the frame would look, not on whether something was assigned.
    picture->rectTransform().anchoredPosition = {0, 0};
    EXPECT_FALSE(scene.needsRedraw());
    // Hidden things may change freely.
    picture->setActive(false);
    // Hiding the picture is itself a visible change and has to be drawn before the checks on the
    // hidden object mean anything.
    drawn();
    picture->rectTransform().anchoredPosition = {30, 0};
    picture->getComponent<Image>()->setColor(Color(0, 1, 0, 1));
    EXPECT_FALSE(scene.needsRedraw());
}

TEST_F(RedrawTrackingTest, AnAnimationAsksForRedrawsWhileItRunsAndStopsAsking) {
    AnimationClip rest;
    rest.scale = {{0.0f, {1.0f, 1.0f}}};
    AnimationClip tap;
    tap.duration = 0.1f;
    // Jumps to 0.9 of the size and grows back to full size in 0.1 s, ending at the scale where the
    // resting clip holds it.
    tap.scale = {{0.0f, {0.9f, 0.9f}}, {0.1f, {1.0f, 1.0f}}};
    auto& animator = picture->addComponent<Animator>();
    animator.addState("NormalState", rest);
    animator.addState("TapState", tap);
    // Lets the animator run once and draws the result, so the count below starts from a still
    // picture.
    frame();
    drawn();
    EXPECT_FALSE(scene.needsRedraw());
    animator.play("TapState");
    int redraws = 0;
    // Twelve frames are 0.2 s, twice the clip's length, so the loop also covers frames after the
    // movement, which must not add to the count.
    for (int i = 0; i < 12; ++i) {
        frame();
        if (scene.needsRedraw()) {
            ++redraws;
            drawn();
        }
    }
    // 0.1 s at 60 frames a second: about six frames of movement, then rest.
    EXPECT_GE(redraws, 5);
    EXPECT_LE(redraws, 8);
    frame(3);
    EXPECT_FALSE(scene.needsRedraw());
}

} // namespace
} // namespace tonvale::scene::test
