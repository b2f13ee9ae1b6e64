// Deep clones of templates: every component copied, references inside the subtree re-pointed,
// no state shared with the template.

#include "SceneFixture.h"

#include "platform/scene/Animator.h"
#include "platform/scene/Button.h"
#include "platform/scene/CloneMap.h"
#include "platform/scene/Slider.h"
#include "platform/scene/Text.h"
#include "platform/scene/Toggle.h"
#include "platform/scene/ToggleGroup.h"

namespace tonvale::scene::test {
namespace {

// A cell behaviour holding references the way the system classes do.
class Cell : public Recorder {
  public:
    using Recorder::Recorder;
    // In a copy this must become the copy's own label.
    SceneObject* label = nullptr;   // inside the template
    // Not part of the cloned subtree, so a copy must keep the same pointer.
    SceneObject* outside = nullptr; // elsewhere in the scene
    int clicks = 0;
    void _on_pressed() { ++clicks; }
    // The map gives the counterpart for an object inside the cloned subtree and returns an outside
    // object unchanged, so both fields can go through it alike. Without this step a copy's label
    // would not lead to the copy's own child.
    void onCloned(const CloneMap& map) override {
        label = map.map(label);
        outside = map.map(outside);
    }
};

// Builds a template with one of each kind of link a clone has to re-point: a behaviour's raw
// pointers, a button's click connection, toggles in a group and a slider's fill.
struct CloneTest : SceneTest {
    SceneObject* canvas = nullptr;
    SceneObject* tmpl = nullptr;
    SceneObject* elsewhere = nullptr;
    Cell* cell = nullptr;
    void SetUp() override {
        canvas = &scene.createRoot("Canvas");
        elsewhere = &canvas->addChild("Main Camera");
        tmpl = &canvas->addChild("ButtonSong");
        // Hidden before its components are added, so a clone starts hidden too and its Cell is
        // enabled only when a test shows it.
        tmpl->setActive(false);
        tmpl->addComponent<Image>("art/button", Color{0.2f, 0.4f, 0.6f, 1});
        cell = &tmpl->addComponent<Cell>(&log, "cell");
        Button& b = tmpl->addComponent<Button>();
        // Bound to the template's cell; a copy's button has to call the copy's cell instead.
        b.onClick.connect(cell, &Cell::_on_pressed);
        SceneObject& label = tmpl->addChild("Label");
        label.addComponent<Text>("Song");
        cell->label = &label;
        cell->outside = elsewhere;

        SceneObject& modes = tmpl->addChild("Modes");
        auto& group = modes.addComponent<ToggleGroup>();
        // Mode0 starts on and Mode1 off, which gives the group a selection that a test can move.
        for (int i = 0; i < 2; ++i) {
            auto& t = box(modes, "Mode" + std::to_string(i), {i * 50.0f, 0}, {40, 40})
                          .addComponent<Toggle>(i == 0);
            t.setGroup(&group);
        }
        SceneObject& sliderObj = tmpl->addChild("Slider");
        SceneObject& fill = sliderObj.addChild("Fill");
        sliderObj.addComponent<Slider>(0.0f, 10.0f, 5.0f).setFillRect(&fill);

        AnimationClip normal;
        AnimationClip tap;
        tap.duration = 1.0f;
        tap.scale = {{0.0f, {1, 1}}, {1.0f, {2, 2}}};
        auto& anim = label.addComponent<Animator>();
        // Added first, so it is the state a shown copy starts in.
        anim.addState("NormalState", normal);
        anim.addState("TapState", tap);
        // Empties the log, so the tests see only entries made after the set-up.
        take();
    }
};

TEST_F(CloneTest, CopiesTheWholeSubtreeWithRemappedReferences) {
    SceneObject& pool = canvas->addChild("Pool");
    SceneObject& copy = tmpl->clone(&pool);
    EXPECT_EQ(copy.parent(), &pool);
    EXPECT_FALSE(copy.activeSelf()); // activity flags are copied
    EXPECT_EQ(copy.find("Label").getComponent<Text>()->text(), "Song");
    // "#1" picks a child by its index from zero, here the second one.
    EXPECT_EQ(copy.find("Modes/#1").name(), "Mode1");

    Cell* c = copy.getComponent<Cell>();
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, cell);
    // Label was the template's first child, and the copy keeps the order.
    EXPECT_EQ(c->label, &copy.child(0));
    EXPECT_EQ(c->outside, elsewhere);
    EXPECT_EQ(copy.find("Slider").getComponent<Slider>()->fillRect(), &copy.find("Slider/Fill"));
    EXPECT_FLOAT_EQ(copy.find("Slider").getComponent<Slider>()->value(), 5.0f);

    copy.setActive(true);
    // Only the enable is logged: cloning the hidden template added no entry, and start waits for
    // the first frame.
    EXPECT_EQ(take(), (Log{"cell:enable"}));
    frame();
    EXPECT_EQ(take(), (Log{"cell:start", "cell:update"}));
}

TEST_F(CloneTest, CopiesShareNoState) {
    SceneObject& a = tmpl->clone(canvas);
    SceneObject& b = tmpl->clone(canvas);
    a.setActive(true);
    b.setActive(true);
    // Moves one copy away from the other, which stays at the template's position.
    a.rectTransform().anchoredPosition = {300, 0};

    a.getComponent<Image>()->setColor(Color::black());
    a.find("Label").getComponent<Text>()->setText("Changed");
    // 9 instead of the template's 5, so a shared slider value would show in b.
    a.find("Slider").getComponent<Slider>()->setValue(9);
    EXPECT_EQ(tmpl->getComponent<Image>()->color(), (Color{0.2f, 0.4f, 0.6f, 1}));
    EXPECT_EQ(b.find("Label").getComponent<Text>()->text(), "Song");
    EXPECT_FLOAT_EQ(b.find("Slider").getComponent<Slider>()->value(), 5.0f);

    // the click reaches the copy's own behaviour
    a.getComponent<Button>()->click();
    // One click must raise just this count; a connection still bound to the template would raise
    // cell->clicks instead.
    EXPECT_EQ(a.getComponent<Cell>()->clicks, 1);
    EXPECT_EQ(b.getComponent<Cell>()->clicks, 0);
    EXPECT_EQ(cell->clicks, 0);

    // each copy has its own exclusive group
    auto* groupA = a.find("Modes").getComponent<ToggleGroup>();
    // Exactly two: the copied toggles have joined the copied group, with none left out or added
    // twice.
    ASSERT_EQ(groupA->toggles().size(), 2u);
    EXPECT_EQ(&groupA->toggles()[1]->gameObject(), &a.find("Modes/Mode1"));
    // Switching Mode1 on turns Mode0 off within this group alone. If the copies shared a group,
    // Mode0 would also go off in b or in the template.
    a.find("Modes/Mode1").getComponent<Toggle>()->setIsOn(true);
    EXPECT_FALSE(a.find("Modes/Mode0").getComponent<Toggle>()->isOn());
    EXPECT_TRUE(b.find("Modes/Mode0").getComponent<Toggle>()->isOn());
    EXPECT_TRUE(tmpl->find("Modes/Mode0").getComponent<Toggle>()->isOn());

    // animation state is per copy
    auto* animA = a.find("Label").getComponent<Animator>();
    // Only a's animator is told to play, so b must still be in its first state.
    animA->play("TapState");
    EXPECT_EQ(animA->currentState(), "TapState");
    EXPECT_EQ(b.find("Label").getComponent<Animator>()->currentState(), "NormalState");

    // destroying one copy leaves the template and the other intact
    a.destroy();
    // Runs a frame after the destruction, so that b is tried in a scene that has moved on without
    // a.
    frame();
    b.getComponent<Button>()->click();
    // This is b's first click, as the earlier one went to a.
    EXPECT_EQ(b.getComponent<Cell>()->clicks, 1);
}

TEST_F(CloneTest, ACloneWithoutParentBecomesARoot) {
    SceneObject& root = tmpl->clone(nullptr);
    EXPECT_TRUE(root.isRoot());
    // The template has the same name but is a child of the canvas, so the search among roots finds
    // the copy, although the copy is still hidden.
    EXPECT_EQ(scene.findRoot("ButtonSong"), &root);
    // A new root goes to the end of the list, behind the canvas.
    EXPECT_EQ(&scene.root(scene.rootCount() - 1), &root);
}

} // namespace
} // namespace tonvale::scene::test
