// The scene tree: lookup, activity and its callbacks, re-parenting, deferred destruction.

#include "SceneFixture.h"

#include "platform/scene/SceneError.h"
#include "platform/scene/Text.h"

namespace tonvale::scene::test {
namespace {

// Edits a small canvas with one panel and checks lookups, the callbacks sent to behaviours, and
// when destroyed objects really go. Recorders write the callbacks to the shared log, and take()
// empties it between steps so that the expected order is exact. Changes of activity are reported
// during the call that causes them, whereas start and update wait for a frame. Destruction is
// split in two: the object is switched off and no longer found at once, but is freed and uncounted
// only at the end of the frame.
struct TreeTest : SceneTest {
    SceneObject* canvas = nullptr;
    SceneObject* panel = nullptr;
    void SetUp() override {
        canvas = &scene.createRoot("UICanvas");
        panel = &canvas->addChild("Panel");
        panel->addChild("Title");
        panel->addChild("Message");
        panel->addChild("Button").addChild("Label");
    }
};

TEST_F(TreeTest, PathsResolveNamesAndIndices) {
    EXPECT_EQ(&scene.find("UICanvas"), canvas);
    // Counts from zero: #2 is the panel's third child, Button, and #0 its Label.
    EXPECT_EQ(scene.find("UICanvas/Panel/#2/#0").name(), "Label");
    // path() is put together from names, even when the lookup used an index.
    EXPECT_EQ(scene.find("UICanvas/#0/Message").path(), "UICanvas/Panel/Message");
    EXPECT_EQ(&panel->find("Button/Label"), &panel->child(2).child(0));
    EXPECT_EQ(panel->child(1).siblingIndex(), 1);
}

TEST_F(TreeTest, FailedLookupNamesPathAndElement) {
    struct Case {
        const char* path;
        const char* element;
        const char* messagePart;
    };
    // The reported element is the first one that fails: in "UICanvas/Panel/Missing/Label" it is
    // Missing, and Label is not reached. Doubled and trailing slashes count as empty elements and
    // are refused, not skipped.
    const Case cases[] = {
        {"Nowhere/Panel", "Nowhere", "no root object 'Nowhere'"},
        {"UICanvas/Panel/Missing/Label", "Missing", "no child 'Missing' under 'UICanvas/Panel'"},
        {"UICanvas/Panel/#7", "#7", "no child #7 under 'UICanvas/Panel' (it has 3 children)"},
        {"UICanvas/Panel/#x", "#x", "bad child index '#x'"},
        {"UICanvas//Panel", "", "empty element"},
        {"UICanvas/Panel/", "", "empty element"},
        {"UICanvas/", "", "empty element"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            scene.find(c.path);
            // Reached only if find() returned instead of throwing.
            ADD_FAILURE() << "no error";
        } catch (const SceneError& e) {
            EXPECT_EQ(e.path(), c.path);
            EXPECT_EQ(e.element(), c.element);
            EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos) << e.what();
        }
        // The same paths, malformed ones included, give null here and no exception.
        EXPECT_EQ(scene.tryFind(c.path), nullptr);
    }
    // The panel has three children, so 3 is the first index out of range.
    EXPECT_THROW(panel->child(3), SceneError);
}

TEST_F(TreeTest, ActivityFollowsAncestorsAndFiresOnlyOnChange) {
    SceneObject& button = panel->find("Button");
    SceneObject& label = button.child(0);
    button.addComponent<Recorder>(&log, "button");
    label.addComponent<Recorder>(&log, "label");
    EXPECT_EQ(take(), (Log{"button:enable", "label:enable"}));

    label.setActive(false);
    EXPECT_EQ(take(), (Log{"label:disable"}));
    panel->setActive(false);
    EXPECT_FALSE(button.activeInHierarchy());
    EXPECT_TRUE(button.activeSelf());
    // the label was already inactive: it hears nothing
    EXPECT_EQ(take(), (Log{"button:disable"}));
    // The panel is already hidden, so this changes nothing. Switching the label on below sets only
    // its own flag, as the panel still hides it; both steps must stay silent.
    panel->setActive(false);
    label.setActive(true);
    EXPECT_FALSE(label.activeInHierarchy());
    EXPECT_EQ(take(), Log{});
    panel->setActive(true);
    // The label was switched on while hidden, so showing the panel now enables it as well, after
    // its parent.
    EXPECT_EQ(take(), (Log{"button:enable", "label:enable"}));
}

TEST_F(TreeTest, FrameStartsOnceThenUpdatesActiveBehaviours) {
    auto& a = panel->addComponent<Recorder>(&log, "a");
    SceneObject& other = canvas->addChild("Other");
    other.setActive(false);
    // Added to a hidden object, so b is neither enabled nor started until the object is shown
    // further down.
    other.addComponent<Recorder>(&log, "b");
    take();
    frame();
    EXPECT_EQ(take(), (Log{"a:start", "a:update"}));
    frame();
    EXPECT_EQ(take(), (Log{"a:update"}));
    a.setEnabled(false);
    other.setActive(true);
    frame();
    // The disable and enable events come from the two calls before the frame. In the frame b gets
    // its one start and its first update, and a gets nothing.
    EXPECT_EQ(take(), (Log{"a:disable", "b:enable", "b:start", "b:update"}));
}

// Adds, hides and destroys objects from inside update(): nothing crashes and the changes take
// effect in the documented order.
class Meddler : public Behaviour {
  public:
    Meddler(SceneObject* victim, int* updates) : victim_(victim), updates_(updates) {}
    // Runs while the scene is going through its behaviours, so adding a sibling, hiding a later
    // object and destroying its own object all touch the tree being visited. destroy() comes last,
    // though the object would live on until the frame's end.
    void update() override {
        ++*updates_;
        SceneObject& made = gameObject().parent()->addChild("Made");
        made.addComponent<Recorder>(nullptr, "made");
        victim_->setActive(false);
        gameObject().destroy();
    }

  private:
    SceneObject* victim_;
    int* updates_;
};

TEST_F(TreeTest, TreeEditsDuringTheFrameAreSafe) {
    SceneObject& victim = canvas->addChild("Victim");
    victim.addComponent<Recorder>(&log, "victim");
    SceneObject& meddlerObj = canvas->addChild("Meddler");
    int updates = 0;
    meddlerObj.addComponent<Meddler>(&victim, &updates);
    // the victim comes after the meddler in tree order, so it has been collected for this frame
    victim.setSiblingIndex(5);
    take();
    frame();
    EXPECT_EQ(updates, 1);
    // the victim was hidden before its update; the destroyed meddler is gone at the frame's end
    EXPECT_EQ(take(), (Log{"victim:start", "victim:disable"}));
    EXPECT_EQ(canvas->findChild("Meddler"), nullptr);
    EXPECT_NE(canvas->findChild("Made"), nullptr);
    // A second frame runs the object made during the first one, with the meddler already freed.
    frame();
}

TEST_F(TreeTest, DestroyDisablesAtOnceAndFreesAtFrameEnd) {
    SceneObject& button = panel->find("Button");
    button.child(0).addComponent<Recorder>(&log, "label");
    take();
    std::size_t before = scene.objectCount();
    button.destroy();
    EXPECT_EQ(take(), (Log{"label:disable"}));
    EXPECT_TRUE(button.isDestroyed());
    EXPECT_EQ(panel->findChild("Button"), nullptr);
    // The count has not changed, although the panel no longer finds the button: the object is
    // marked, not yet freed.
    EXPECT_EQ(scene.objectCount(), before);
    frame();
    // Two fewer, as the label goes with the button that holds it.
    EXPECT_EQ(scene.objectCount(), before - 2);
    EXPECT_EQ(panel->childCount(), 2);
}

// Cleans up other objects from its destructor, as a drop-down closes its list.
class Janitor : public Behaviour {
  public:
    Janitor(std::vector<SceneObject*> others, Component* extra) : others_(others), extra_(extra) {}
    Janitor(const Janitor&) = default;
    // Runs while the scene is freeing the owner, and so asks for more destruction from inside
    // destruction. The raw pointers must still be valid at that moment, so the listed objects may
    // not be freed before the Janitor.
    ~Janitor() override {
        for (SceneObject* o : others_)
            o->destroy();
        if (extra_)
            extra_->gameObject().removeComponent(*extra_);
    }

  private:
    std::vector<SceneObject*> others_;
    Component* extra_;
};

TEST_F(TreeTest, DestructorsThatDestroyMoreAreFreedInTheSameFrame) {
    SceneObject& a = scene.createRoot("A");
    SceneObject& b = scene.createRoot("B");
    SceneObject& c = scene.createRoot("C");
    c.addChild("Inside");
    SceneObject& d = scene.createRoot("D");
    auto& spare = d.addComponent<Recorder>(&log, "spare");
    // The list names C and also C's own child, so the child is destroyed twice over, once through
    // its parent and once directly, and that must do no harm.
    a.addComponent<Janitor>(std::vector<SceneObject*>{&c, &c.child(0)}, &spare);
    std::size_t before = scene.objectCount();
    a.destroy();
    b.destroy();
    frame();
    // A, B, C and Inside are gone, four in all. C and Inside were only condemned when A's Janitor
    // was destroyed, yet they went in the same frame. D stays and loses just its recorder.
    EXPECT_EQ(scene.objectCount(), before - 4);
    EXPECT_EQ(scene.findRoot("C"), nullptr);
    EXPECT_EQ(d.getComponent<Recorder>(), nullptr);
    frame();
}

TEST_F(TreeTest, SetParentRefusesCyclesAndMovesBetweenRoots) {
    // Label lies below the panel, so accepting it as the parent would close a loop cut off from
    // the roots.
    EXPECT_THROW(panel->setParent(&panel->find("Button/Label")), SceneError);
    SceneObject& other = scene.createRoot("Other");
    panel->setParent(&other, false);
    EXPECT_EQ(scene.find("Other/Panel/Title").path(), "Other/Panel/Title");
    EXPECT_EQ(canvas->childCount(), 0);
    // A null parent turns the panel into a root of its own, which makes three with UICanvas and
    // Other.
    panel->setParent(nullptr);
    EXPECT_EQ(scene.findRoot("Panel"), panel);
    EXPECT_EQ(scene.rootCount(), 3);
}

TEST_F(TreeTest, ReparentingIntoHiddenParentDisables) {
    panel->addComponent<Recorder>(&log, "panel");
    SceneObject& hidden = scene.createRoot("Hidden");
    hidden.setActive(false);
    take();
    // The panel's own flag stays on; it is the hidden parent that disables it, so moving it back
    // to the canvas is enough to enable it again.
    panel->setParent(&hidden);
    EXPECT_EQ(take(), (Log{"panel:disable"}));
    panel->setParent(canvas);
    EXPECT_EQ(take(), (Log{"panel:enable"}));
}

TEST_F(TreeTest, RootsDrawInSortOrderThenCreationOrder) {
    SceneObject& top = scene.createRoot("Top", 10);
    SceneObject& second = scene.createRoot("Second");
    // Top was created before Second but has the higher order, so it comes last; the canvas and
    // Second share the default order and keep the order of creation.
    EXPECT_EQ(&scene.root(0), canvas);
    EXPECT_EQ(&scene.root(1), &second);
    EXPECT_EQ(&scene.root(2), &top);
    // Raising the canvas from the default to 20 takes it past Top's 10, and the new order holds at
    // once, without a frame.
    canvas->setSortOrder(20);
    EXPECT_EQ(&scene.root(2), canvas);
}

} // namespace
} // namespace tonvale::scene::test
