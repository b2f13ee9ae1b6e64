// The recycling list view: few cells for many rows, reload positions, drag with inertia.

#include "SceneFixture.h"

#include "platform/scene/ListViewDataSource.h"
#include "platform/scene/RecyclingListView.h"
#include "platform/scene/Text.h"

#include <cmath>

namespace tonvale::scene::test {
namespace {

// Rows "row N", 50 units high (row 3 is 150 high to check uneven sizes).
class Rows : public Behaviour, public ListViewDataSource {
  public:
    Rows(SceneObject* tmpl, int count) : template_(tmpl), count_(count) {}
    int GetNumberOfCells(RecyclingListView&) override { return count_; }
    // Row 3 takes 100 units more than the others, so the rows after it start 100 units lower than
    // index * 50.
    float GetCellViewSize(RecyclingListView&, int i) override { return i == 3 ? 150.0f : 50.0f; }
    // Asks the list for a cell made from the template, which may be one that showed another row
    // before, so the text has to be set on each call. child(0) is the TextRecordName object that
    // make() puts under the template.
    SceneObject* GetCellView(RecyclingListView& v, int i, int) override {
        SceneObject& cell = v.getCellView(*template_);
        cell.child(0).getComponent<Text>()->setText("row " + std::to_string(i));
        ++binds;
        return &cell;
    }
    void setCount(int n) { count_ = n; }
    int binds = 0;

  private:
    SceneObject* template_;
    int count_;
};

struct ListViewTest : SceneTest {
    SceneObject* listObj = nullptr;
    RecyclingListView* list = nullptr;
    Rows* rows = nullptr;
    static constexpr float VIEW = 400.0f;

    // Builds a canvas, a cell template and a list 400 units high, then loads the rows from the
    // top. The data source has to be set before reloadData(), which needs its count and sizes. The
    // tests call this first, since the pointers stay null until then.
    void make(int count) {
        SceneObject& canvas = scene.createRoot("Canvas");
        canvas.rectTransform().sizeDelta = {1000, 1000};
        SceneObject& tmpl = box(canvas, "ButtonRecord", {0, 0}, {300, 50});
        // The template serves as a pattern for cells. Left active, it would show in the middle of
        // the canvas, where the list sits too.
        tmpl.setActive(false);
        tmpl.addChild("TextRecordName").addComponent<Text>();
        listObj = &box(canvas, "RecordList", {0, 0}, {300, VIEW}); // spans y -200..200
        rows = &listObj->addComponent<Rows>(&tmpl, count);
        list = &listObj->addComponent<RecyclingListView>();
        list->setDataSource(rows);
        list->reloadData(0.0f);
    }
    // Every row with a cell shows its own text and sits where its offset puts it.
    void expectCellsMatchRows() {
        for (int r = list->firstActiveIndex(); r <= list->lastActiveIndex(); ++r) {
            SceneObject* cell = list->cellAtDataIndex(r);
            // A fatal assertion leaves just this helper; the calling test carries on after it.
            ASSERT_NE(cell, nullptr) << r;
            EXPECT_EQ(cell->child(0).getComponent<Text>()->text(), "row " + std::to_string(r));
            // The viewport's top edge is at y = 200, and scrolling moves the rows up. Unscrolled,
            // row 3 starts at 200 - 150 = 50 and row 4 at 200 - (4 * 50 + 100) = -100, which is
            // 150 units lower, the height of row 3.
            float top = 200.0f + list->scrollPosition() - (r <= 3 ? r * 50.0f : r * 50.0f + 100);
            EXPECT_NEAR(cell->worldCorners()[1].y, top, 1e-2f) << r;
        }
    }
};

TEST_F(ListViewTest, TenThousandRowsNeedOnlyTheCellsThatFit) {
    make(10000);
    EXPECT_EQ(list->numberOfCells(), 10000);
    EXPECT_FLOAT_EQ(list->contentHeight(), 9999 * 50.0f + 150.0f);
    // 400 / 50 + 1 = 9 rows: seven whole ones and a part of one at both ends. The taller row 3 can
    // only lower this number.
    const int fit = static_cast<int>(VIEW / 50.0f) + 1; // a partly shown row at each end
    const int bound = fit + 2 * list->lookAhead;
    EXPECT_LE(list->createdCellCount(), bound);
    expectCellsMatchRows();

    // A step of 0.0137 jumps about 6800 units through 500100 units of content, far beyond the 400
    // in view, so the cells must be handed to other rows again and again. The last value reached
    // is about 0.986, so the very end is set separately below.
    for (float t = 0.0f; t <= 1.0f; t += 0.0137f) {
        list->setNormalizedScrollPosition(t);
        ASSERT_LE(list->activeCellCount(), bound);
    }
    list->setNormalizedScrollPosition(1.0f);
    EXPECT_EQ(list->lastActiveIndex(), 9999);
    expectCellsMatchRows();
    EXPECT_LE(list->createdCellCount(), bound);
    // the look-ahead row above the viewport catches no touches there
    SceneObject* above = list->cellAtDataIndex(list->firstActiveIndex());
    float aboveTop = above->worldCorners()[1].y;
    ASSERT_GT(aboveTop, 201.0f);
    // The point lies half a unit inside the look-ahead cell but above y = 200, so the hit must be
    // refused because of the viewport, not because the cell ends there.
    EXPECT_EQ(scene.hitTest({0, aboveTop - 0.5f}), nullptr);
    SceneObject* inside = scene.hitTest({0, 190});
    ASSERT_NE(inside, nullptr);
    // The hit may be the cell or something inside it, so the test asks for a descendant of the
    // content.
    EXPECT_TRUE(inside->isChildOf(list->content()));
}

TEST_F(ListViewTest, ReloadKeepsARelativePositionAndRebinds) {
    make(100);
    list->setNormalizedScrollPosition(0.5f);
    float before = list->scrollPosition();
    rows->setCount(100);
    // With the same number of rows the content height is unchanged, so the normalized position
    // must lead back to the same offset.
    list->reloadData(list->normalizedScrollPosition());
    EXPECT_FLOAT_EQ(list->scrollPosition(), before);
    expectCellsMatchRows();
    // fewer rows than fit: nothing to scroll
    rows->setCount(2);
    // Two rows take 100 of the 400 units, so 0.7 of an empty scroll range is still 0 and the first
    // row stays at the top.
    list->reloadData(0.7f);
    EXPECT_FLOAT_EQ(list->scrollSize(), 0.0f);
    EXPECT_EQ(list->activeCellCount(), 2);
    EXPECT_EQ(list->firstActiveIndex(), 0);
    rows->setCount(0);
    list->reloadData(0.0f);
    EXPECT_EQ(list->activeCellCount(), 0);
    // recycled cells are hidden, not destroyed
    EXPECT_EQ(list->content().childCount(), list->createdCellCount());
}

TEST_F(ListViewTest, DragScrollsThenCoastsToAStopWithinBounds) {
    make(200);
    // drag upwards 20 units a frame for 10 frames
    scene.pointerDown(1, {0, -150});
    frame();
    for (int i = 1; i <= 10; ++i) {
        scene.pointerMove(1, {0, -150 + 20.0f * i});
        frame();
    }
    float atRelease = list->scrollPosition();
    // Ten moves of 20 units arrive in full: the distance covered before the press counted as a
    // drag is not lost.
    EXPECT_NEAR(atRelease, 200.0f, 1e-3f);
    scene.pointerUp(1, {0, 50});
    frame();
    // The finger moved 20 units in 1/60 s, about 1200 units a second, so 100 is a loose lower
    // limit.
    EXPECT_GT(list->velocity(), 100.0f);
    frame(30);
    float coasted = list->scrollPosition();
    EXPECT_GT(coasted, atRelease + 50.0f);
    frame(600);
    // Compared with exact zero: the velocity has to reach 0 within these ten seconds, not just
    // shrink towards it. The position may then no longer change at all.
    EXPECT_EQ(list->velocity(), 0.0f);
    float rest = list->scrollPosition();
    frame(5);
    EXPECT_EQ(list->scrollPosition(), rest);
    expectCellsMatchRows();

    // a fling towards the top stops at the top
    scene.pointerDown(1, {0, 100});
    frame();
    for (int i = 1; i <= 10; ++i) {
        // Pulls down 200 units a frame, 2000 in total, so the list runs into its upper end and
        // must stop at exactly 0 with no speed left.
        scene.pointerMove(1, {0, 100 - 200.0f * i});
        frame();
    }
    scene.pointerUp(1, {0, -1900});
    frame(120);
    EXPECT_EQ(list->scrollPosition(), 0.0f);
    EXPECT_EQ(list->velocity(), 0.0f);
}

} // namespace
} // namespace tonvale::scene::test
