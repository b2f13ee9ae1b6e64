// Layout rectangles, world geometry, the camera's mapping, hit testing and the draw list.

#include "SceneFixture.h"

#include "platform/scene/Camera.h"
#include "platform/scene/Graphic.h"
#include "platform/scene/Text.h"

namespace tonvale::scene::test {
namespace {

// Checks how layout values turn into rectangles, world positions, screen pixels, hits and draw
// items. The tests share one canvas of 400 by 200 units centred on the origin, so the expected
// numbers can be worked out by hand. Each test places objects on it, then asks an object for its
// geometry or the scene for a hit or a draw list. Computed positions go through this comparison
// with a small tolerance, because rotation and scaling leave rounding errors.
void expectNear(Vec2 a, Vec2 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
}

struct LayoutTest : SceneTest {
    SceneObject* canvas = nullptr;
    void SetUp() override {
        canvas = &scene.createRoot("Canvas");
        canvas->rectTransform().sizeDelta = {400, 200}; // spans -200..200 x -100..100
    }
};

TEST_F(LayoutTest, AnchorsPivotAndSizeDeltaGiveTheRectangle) {
    // The first five vectors are the input; `rect` and `localPosition` are what the layout must
    // make of them.
    struct Case {
        const char* what;
        Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
        Rect rect;          // local, relative to the pivot
        Vec2 localPosition; // pivot in the parent's space
    };
    // The size is the anchor span times the parent's size plus sizeDelta, so "stretched with
    // margins" gives 400 - 20 = 380 by 200 - 10 = 190. The rectangle starts at minus pivot times
    // size, here (-190, -95). The position is the anchor point plus anchoredPosition: the top-left
    // anchor (-200, 100) plus (5, -5) gives (-195, 95).
    const Case cases[] = {
        {"centred",
         {.5f, .5f},
         {.5f, .5f},
         {.5f, .5f},
         {10, 20},
         {100, 50},
         {-50, -25, 100, 50},
         {10, 20}},
        {"stretched with margins",
         {0, 0},
         {1, 1},
         {.5f, .5f},
         {5, 0},
         {-20, -10},
         {-190, -95, 380, 190},
         {5, 0}},
        {"top-left corner",
         {0, 1},
         {0, 1},
         {0, 1},
         {5, -5},
         {50, 50},
         {0, -50, 50, 50},
         {-195, 95}},
        {"horizontal stretch on the middle line, pivot at bottom",
         {0, .5f},
         {1, .5f},
         {.5f, 0},
         {0, 0},
         {0, 30},
         {-200, 0, 400, 30},
         {0, 0}},
        {"bottom-right pivot",
         {1, 0},
         {1, 0},
         {1, 0},
         {-10, 10},
         {40, 20},
         {-40, 0, 40, 20},
         {190, -90}},
        {"anchors spanning the right half",
         {.5f, 0},
         {1, 1},
         {0, 0},
         {0, 0},
         {0, 0},
         {0, 0, 200, 200},
         {0, -100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SceneObject& o = canvas->addChild(c.what);
        RectTransform& rt = o.rectTransform();
        rt.anchorMin = c.anchorMin;
        rt.anchorMax = c.anchorMax;
        rt.pivot = c.pivot;
        rt.anchoredPosition = c.anchoredPosition;
        rt.sizeDelta = c.sizeDelta;
        EXPECT_EQ(o.rect(), c.rect);
        expectNear(o.localPosition(), c.localPosition);
        // Corner 0 is the lower left. The canvas is unturned, unscaled and at the origin, so its
        // space equals world space.
        expectNear(o.worldCorners()[0], c.localPosition + c.rect.min());
        // setSize keeps the anchors and gives the size asked for
        o.setSize({123, 45});
        // On a stretched axis sizeDelta has to make up the difference: for a 400-wide span, a
        // width of 123 needs 123 - 400 = -277.
        expectNear(o.size(), {123, 45});
    }
}

TEST_F(LayoutTest, RotationAndScaleTurnAboutThePivot) {
    SceneObject& parent = canvas->addChild("Parent");
    parent.rectTransform().anchoredPosition = {100, 0};
    parent.rectTransform().rotation = 90;
    parent.rectTransform().localScale = {2, 2};
    SceneObject& child = parent.addChild("Child");
    child.rectTransform().anchoredPosition = {10, 0};
    child.rectTransform().sizeDelta = {20, 10};
    // 10 units along the parent's x axis, which points up and is doubled
    expectNear(child.worldPosition(), {100, 20});
    auto c = child.worldCorners();
    expectNear(c[0], {110, 0}); // local (-10,-5) -> rotated (5,-10) -> x2 (10,-20) + (100,20)
    // The opposite corner: (10, 5) is (20, 5) in the parent, (-5, 20) when turned, (-10, 40) when
    // doubled, and (90, 40) after adding the parent's (100, 0).
    expectNear(c[2], {90, 40});
    // the box around the turned rectangle spans its corners' extremes, whatever their order
    auto [lo, hi] = bounds(child.localToWorld(), child.rect());
    expectNear(lo, {90, 0});
    expectNear(hi, {110, 40});
    // The two transforms must undo each other through the parent's turn and scale.
    expectNear(child.inverseTransformPoint(child.transformPoint({3, -4})), {3, -4});

    // The parent's turn and scale have to be undone to store this: the offset (-50, 50) from the
    // parent becomes (25, 25) in its space.
    child.setWorldPosition({50, 50});
    expectNear(child.worldPosition(), {50, 50});
}

TEST_F(LayoutTest, ReparentKeepsWorldPlaceOrLocalValues) {
    SceneObject& a = canvas->addChild("A");
    a.rectTransform().anchoredPosition = {-50, 0};
    SceneObject& b = canvas->addChild("B");
    b.rectTransform().anchoredPosition = {100, 30};
    b.rectTransform().rotation = 30;
    b.rectTransform().localScale = {2, 2};
    SceneObject& item = a.addChild("Item");
    item.rectTransform().anchoredPosition = {20, 10};
    item.rectTransform().sizeDelta = {40, 20};
    item.rectTransform().rotation = 10;
    auto before = item.worldCorners();

    // With true, the corners stay where they are in the world and the local values are recomputed.
    item.setParent(&b, true);
    auto after = item.worldCorners();
    for (int i = 0; i < 4; ++i)
        expectNear(after[i], before[i], 0.01f);
    // 10 degrees in the world less the new parent's 30.
    EXPECT_NEAR(item.rectTransform().rotation, -20.0f, 1e-3f);
    // The new parent doubles sizes, so half the scale keeps the size.
    expectNear(item.rectTransform().localScale, {0.5f, 0.5f});

    item.setParent(&a, false);
    Vec2 kept = item.anchoredPosition();
    // With false, the local values stay as they are, so the item lands elsewhere in the world.
    item.setParent(&b, false);
    EXPECT_EQ(item.anchoredPosition(), kept);
}

TEST_F(LayoutTest, CameraMapsScreenPixelsToTheWorldRectangleItShows) {
    SceneObject& camObj = scene.createRoot("Main Camera");
    camObj.rectTransform().anchoredPosition = {50, 0};
    // 100 is half the visible height and 2 the ratio of width to height, so the view is 400 by 200
    // around (50, 0).
    Camera& cam = camObj.addComponent<Camera>(100.0f, 2.0f);
    EXPECT_EQ(scene.mainCamera(), &cam);
    EXPECT_EQ(cam.viewRect(), (Rect{-150, -100, 400, 200}));
    // Same 2:1 shape as the view, at two pixels per unit.
    Vec2 screen{800, 400};
    // Screen y counts downwards, so the upper-left corner of the view is pixel (0, 0).
    expectNear(cam.worldToScreen({-150, 100}, screen), {0, 0});
    expectNear(cam.worldToScreen({250, -100}, screen), {800, 400});
    expectNear(cam.screenToWorld({400, 200}, screen), {50, 0});
    expectNear(cam.screenToWorld({0, 400}, screen), {-150, -100});
}

TEST_F(LayoutTest, HitTestHonoursRotationAndScale) {
    SceneObject& bar = box(*canvas, "Bar", {0, 0}, {100, 20});
    bar.rectTransform().rotation = 90; // now 20 wide and 100 high
    SceneObject& squashed = box(*canvas, "Squashed", {150, 0}, {100, 100});
    squashed.rectTransform().localScale = {0.5f, 2.0f}; // 50 wide, 200 high
    SceneObject& group = canvas->addChild("Group");
    group.rectTransform().anchoredPosition = {-150, 0};
    group.rectTransform().localScale = {2, 2};
    // The group's scale doubles the offset as well as the size: -150 + 2 * 20 = -110.
    SceneObject& small = box(group, "Small", {20, 0}, {10, 10}); // world centre (-110, 0), 20x20

    struct Case {
        Vec2 point;
        SceneObject* expected;
    };
    // Each object has points just inside its edge and one outside. (45, 0) would hit the bar if
    // its turn were ignored, and (176, 0) would hit the squashed box if its scale were, as its
    // right edge is at 150 + 25 = 175.
    const Case cases[] = {
        {{0, 45}, &bar},       {{45, 0}, nullptr},  {{9, -49}, &bar},
        {{174, 0}, &squashed}, {{176, 0}, nullptr}, {{150, 99}, &squashed},
        {{-101, 9}, &small},   {{-99, 0}, nullptr}, {{-119, -9}, &small},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
        EXPECT_EQ(scene.hitTest(c.point), c.expected);
    }
}

TEST_F(LayoutTest, HitTestTakesTheTopMostTargetInDrawOrder) {
    SceneObject& under = box(*canvas, "Under", {0, 0}, {100, 100});
    SceneObject& over = box(*canvas, "Over", {20, 0}, {100, 100});
    SceneObject& child = box(under, "Child", {-40, 0}, {10, 10});
    EXPECT_EQ(scene.hitTest({30, 0}), &over);   // later sibling on top
    EXPECT_EQ(scene.hitTest({-40, 0}), &child); // child over its parent
    // Right of the child, which ends at -35, and left of "Over", which starts at -30.
    EXPECT_EQ(scene.hitTest({-33, 0}), &under);

    SceneObject& overlay = scene.createRoot("Overlay");
    overlay.rectTransform().sizeDelta = {1000, 1000};
    SceneObject& catcher = overlay.addChild("Catcher");
    catcher.addComponent<TouchArea>();
    EXPECT_EQ(scene.hitTest({30, 0}), &catcher); // later root on top; draws nothing
    catcher.getComponent<TouchArea>()->setRaycastTarget(false);
    EXPECT_EQ(scene.hitTest({30, 0}), &over);
    // A disabled image no longer takes hits, although its object is still active.
    over.getComponent<Image>()->setEnabled(false);
    EXPECT_EQ(scene.hitTest({30, 0}), &under);
    under.setActive(false);
    // The point lies on the child, which is hidden along with its parent.
    EXPECT_EQ(scene.hitTest({-40, 0}), nullptr);
}

TEST_F(LayoutTest, ClippingLimitsHitsAndBracketsDrawing) {
    SceneObject& view = box(*canvas, "View", {0, 0}, {100, 100});
    view.setClipsChildren(true);
    // Spans y 40 to 80, while the view ends at 50.
    SceneObject& inside = box(view, "Row", {0, 60}, {80, 40}); // sticks out at the top
    EXPECT_EQ(scene.hitTest({0, 45}), &inside);
    // Within the row's own rectangle but above the view's edge, so clipping removes the hit.
    EXPECT_EQ(scene.hitTest({0, 70}), nullptr);

    DrawList list;
    scene.buildDrawList(list);
    // The view's own quad, the start of the clip, the row and the end of the clip.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].kind, DrawItem::Kind::Quad);
    EXPECT_EQ(list[1].kind, DrawItem::Kind::PushClip);
    EXPECT_EQ(list[1].rect, view.rect());
    EXPECT_EQ(list[2].kind, DrawItem::Kind::Quad);
    // The clip must close after the children, or it would also cut whatever is drawn next.
    EXPECT_EQ(list[3].kind, DrawItem::Kind::PopClip);
}

TEST_F(LayoutTest, DrawListFollowsDrawOrderWithGroupAlpha) {
    SceneObject& back = box(*canvas, "Back", {0, 0}, {100, 100});
    back.getComponent<Image>()->setImageKey("art/bar_wood");
    back.getComponent<Image>()->setColor({1, 0, 0, 0.5f});
    // Applies to the object and everything below it, multiplied into each colour's own alpha.
    back.setAlpha(0.5f);
    SceneObject& label = back.addChild("Label");
    label.addComponent<Text>("C3", 30.0f, TextAlignment::LowerCenter);
    SceneObject& hidden = box(*canvas, "Hidden", {0, 0}, {10, 10});
    hidden.setActive(false);
    SceneObject& front = box(*canvas, "Front", {0, 0}, {10, 10});
    front.rectTransform().rotation = 45;

    DrawList list;
    scene.buildDrawList(list);
    // Back, its label and Front; the hidden box adds no item.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(*list[0].imageKey, "art/bar_wood");
    // The image's 0.5 times the group's 0.5. The label below starts from 1 and ends at 0.5.
    EXPECT_FLOAT_EQ(list[0].color.a, 0.25f);
    EXPECT_EQ(list[1].kind, DrawItem::Kind::Text);
    EXPECT_EQ(*list[1].text, "C3");
    EXPECT_FLOAT_EQ(list[1].color.a, 0.5f);
    EXPECT_EQ(list[1].alignment, static_cast<int>(TextAlignment::LowerCenter));
    auto c = corners(list[2].transform, list[2].rect);
    // The lower-left corner (-5, -5) turned by 45 degrees points straight down, 5 times the square
    // root of 2 from the centre.
    expectNear(c[0], {0, -7.0711f});
}

} // namespace
} // namespace tonvale::scene::test
