// Pointer enter/exit per finger, presses, clicks and drags routed to widgets.

#include "SceneFixture.h"

#include "platform/scene/Button.h"

namespace tonvale::scene::test {
namespace {

// Feeds finger presses, moves and releases to a row of four pictures and checks which objects are
// told, in which order. The pointer calls only queue input; processInput(), or a whole frame,
// applies it. Recorders on the row and its bars then write to the shared log, which take() reads
// and empties, so an expectation covers just what happened since the last take(). The click and
// drag tests add a Button to a bar and a drag handler to the row, and count the calls instead.
struct PointerTest : SceneTest {
    SceneObject* row = nullptr;
    std::vector<SceneObject*> bars;
    void SetUp() override {
        SceneObject& canvas = scene.createRoot("Canvas");
        canvas.rectTransform().sizeDelta = {1000, 400};
        row = &canvas.addChild("Row");
        row->addComponent<Recorder>(&log, "row");
        // four bars 90 wide at x = 0, 100, 200, 300; the 10-unit gaps hit nothing
        for (int i = 0; i < 4; ++i) {
            SceneObject& bar = box(*row, "Bar" + std::to_string(i), {i * 100.0f, 0}, {90, 200});
            bar.addComponent<Recorder>(&log, "bar" + std::to_string(i));
        }
        for (int i = 0; i < 4; ++i)
            bars.push_back(&row->child(i));
        // Adding the recorders has already logged their enable events; dropping them here lets the
        // tests start from an empty log.
        take();
    }
    Vec2 at(float x) { return {x, 0}; }
};

TEST_F(PointerTest, TwoFingersSlidingAcrossTheRowEnterAndExitPerFinger) {
    struct Step {
        char action; // d = down, m = move, u = up
        int finger;
        float x;
        Log expected;
    };
    // Bars are centred on their x and reach 45 to both sides: bar0 covers -45 to 45, so x = 20 is
    // still on it, while 250 falls between bar2 (to 245) and bar3 (from 255). The row has no
    // picture and is entered through its bars. Sliding from bar to bar therefore exits and enters
    // bars but leaves the row entered, and the two fingers are tracked apart even on the same bar.
    const Step steps[] = {
        {'d', 1, 0, {"bar0:enter1", "row:enter1"}},
        {'d', 2, 300, {"bar3:enter2", "row:enter2"}},
        {'m', 1, 20, {}},
        {'m', 1, 100, {"bar0:exit1", "bar1:enter1"}},
        {'m', 2, 200, {"bar3:exit2", "bar2:enter2"}},
        {'m', 1, 200, {"bar1:exit1", "bar2:enter1"}},
        {'m', 2, 250, {"bar2:exit2", "row:exit2"}}, // into a gap: nothing hit
        {'u', 1, 200, {"bar2:exit1", "row:exit1"}},
        {'m', 2, 0, {"bar0:enter2", "row:enter2"}},
        {'m', 1, 100, {}}, // a released finger is no pointer
        {'u', 2, 0, {"bar0:exit2", "row:exit2"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.action << s.finger << " at " << s.x);
        if (s.action == 'd')
            scene.pointerDown(s.finger, at(s.x));
        if (s.action == 'm')
            scene.pointerMove(s.finger, at(s.x));
        if (s.action == 'u')
            scene.pointerUp(s.finger, at(s.x));
        EXPECT_TRUE(take().empty()) << "events must wait for the frame";
        scene.processInput();
        EXPECT_EQ(take(), s.expected);
    }
    EXPECT_FALSE(scene.isPointerDown(1));
    EXPECT_FALSE(scene.isPointerDown(2));
}

TEST_F(PointerTest, InputIsAppliedAtTheStartOfTheFrame) {
    scene.pointerDown(1, at(0));
    frame();
    // Input comes first, then the starts, then the updates. Enter events go from the bar up to the
    // row, whereas start and update go from the row down to the bars.
    EXPECT_EQ(take(), (Log{"bar0:enter1", "row:enter1", "row:start", "bar0:start", "bar1:start",
                           "bar2:start", "bar3:start", "row:update", "bar0:update", "bar1:update",
                           "bar2:update", "bar3:update"}));
    EXPECT_EQ(scene.hoveredObject(1), bars[0]);
}

TEST_F(PointerTest, HiddenOrDestroyedObjectsLeaveThePointerSafely) {
    scene.pointerDown(1, at(100));
    scene.processInput();
    bars[1]->destroy();
    frame(); // freed here; the pointer must forget it
    take();
    scene.pointerMove(1, at(200));
    scene.processInput();
    // The row is entered anew although it still exists: losing the bar under the finger ended the
    // hover of its ancestors too.
    EXPECT_EQ(take(), (Log{"bar2:enter1", "row:enter1"}));
    // a press without a release closes the old press first
    scene.pointerDown(1, at(300));
    scene.processInput();
    // A move from bar2 to bar3 would keep the row entered. A new press does not, so the row gets
    // an exit and an enter here.
    EXPECT_EQ(take(), (Log{"bar2:exit1", "row:exit1", "bar3:enter1", "row:enter1"}));
}

// Takes drags, like a list view under its rows.
class DragCatcher : public Component {
  public:
    bool handlesDrag() const override { return true; }
    void onBeginDrag(const PointerEvent&) override { ++begins; }
    // Adds up the deltas, so the total is the distance dragged however many moves it was split
    // into.
    void onDrag(const PointerEvent& e) override { moved += e.delta; }
    void onEndDrag(const PointerEvent&) override { ++ends; }
    int begins = 0;
    int ends = 0;
    Vec2 moved;
};

// No object above the button handles drags in this test, so sliding 100 units away and back does
// not cost it the click.
TEST_F(PointerTest, ButtonClicksOnlyWhenReleasedOverIt) {
    Button& button = bars[1]->addComponent<Button>();
    int clicks = 0;
    button.onClick.connect([&] { ++clicks; });
    struct Case {
        const char* what;
        std::vector<float> path; // press, moves..., release
        int clicks;
    };
    const Case cases[] = {
        {"tap", {100, 100}, 1},
        {"slide off and release elsewhere", {100, 200, 200}, 0},
        {"slide off and back", {100, 200, 110, 110}, 1},
        {"press elsewhere, release on it", {200, 100, 100}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clicks = 0;
        scene.pointerDown(1, at(c.path.front()));
        // Skips the first and last entries, which are the press and the release. {100, 100} has no
        // moves, and {100, 200, 110, 110} moves to 200 and 110 before releasing at 110.
        for (std::size_t i = 1; i + 1 < c.path.size(); ++i)
            scene.pointerMove(1, at(c.path[i]));
        scene.pointerUp(1, at(c.path.back()));
        scene.processInput();
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_FALSE(button.isPressed());
    }
    // The last case left clicks at 0, so the count needs no reset before this check.
    button.setInteractable(false);
    scene.pointerDown(1, at(100));
    scene.pointerUp(1, at(100));
    scene.processInput();
    EXPECT_EQ(clicks, 0);
}

TEST_F(PointerTest, DragOfAnAncestorCancelsTheClick) {
    // The catcher sits on the row, the button's parent, so a drag that begins on the button is
    // offered to it.
    auto& catcher = row->addComponent<DragCatcher>();
    Button& button = bars[1]->addComponent<Button>();
    int clicks = 0;
    button.onClick.connect([&] { ++clicks; });

    // a small wobble stays a tap
    scene.pointerDown(1, {100, 0});
    // Half the threshold is too short for a drag, so the release still counts as a click.
    scene.pointerMove(1, {100, Scene::DRAG_THRESHOLD * 0.5f});
    scene.pointerUp(1, {100, Scene::DRAG_THRESHOLD * 0.5f});
    scene.processInput();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(catcher.begins, 0);

    scene.pointerDown(1, {100, 0});
    scene.pointerMove(1, {100, 30});
    scene.pointerMove(1, {100, 50});
    scene.pointerUp(1, {100, 50});
    scene.processInput();
    // Still 1 from the tap above: once the ancestor has taken the drag, releasing over the button
    // adds no click.
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(button.isPressed());
    EXPECT_EQ(catcher.begins, 1);
    EXPECT_EQ(catcher.ends, 1);
    // The whole 50 units from the press are reported, including those moved before the drag was
    // recognised, and two moves make a single begin.
    EXPECT_EQ(catcher.moved, (Vec2{0, 50}));
}

} // namespace
} // namespace tonvale::scene::test
