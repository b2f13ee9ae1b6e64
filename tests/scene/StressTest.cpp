// Random tree edits from outside and from inside the frame (behaviours, routines, pointer
// callbacks), with fingers moving all the while. Run under the sanitizers this finds dangling
// objects, components and routines; the checks here are the tree's own invariants.

#include "SceneFixture.h"

#include "platform/scene/Button.h"
#include "platform/scene/RoutineScheduler.h"
#include "platform/scene/Toggle.h"
#include "platform/scene/ToggleGroup.h"

#include <functional>
#include <random>

namespace tonvale::scene::test {
namespace {

// Applies random edits to one scene tree, both between frames from the test's own loop and during
// them from update, pointer, routine and click callbacks. All of these go through the same edit
// method on one shared Chaos, so they draw from a single random sequence. After each step's frame
// the tree is walked, its parent links and active flags are checked and its size is compared with
// the scene's count; then a draw list is built.
struct Chaos {
    std::mt19937 rng;
    Scene* scene = nullptr;
    // An integer distribution needs its lower bound no higher than its upper, so n of 0 or 1
    // returns 0 without drawing a number.
    int pick(int n) { return n <= 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(rng); }
    bool chance(int percent) { return pick(100) < percent; }
    // Any live object of the scene, or null.
    SceneObject* anyObject() {
        if (scene->rootCount() == 0)
            return nullptr;
        SceneObject* o = &scene->root(pick(scene->rootCount()));
        // Each level is entered with a 70 % chance, so a grandchild is reached about 49 % of the
        // time when every level has children.
        while (o->childCount() > 0 && chance(70))
            o = &o->child(pick(o->childCount()));
        return o->isDestroyed() ? nullptr : o;
    }
    void edit();
};

// Edits the tree from inside the frame, and from a routine.
class Gremlin : public Behaviour {
  public:
    explicit Gremlin(Chaos* chaos) : chaos_(chaos) {}
    void start() override { startRoutine(meddle(chaos_)); }
    void update() override {
        if (chaos_->chance(20))
            chaos_->edit();
    }
    void onPointerEnter(const PointerEvent&) override {
        if (chaos_->chance(30))
            chaos_->edit();
    }
    void onPointerExit(const PointerEvent&) override {
        if (chaos_->chance(30))
            chaos_->edit();
    }

  private:
    static Routine meddle(Chaos* chaos) {
        for (int i = 0; i < 50; ++i) {
            co_await nextFrame();
            if (chaos->chance(30))
                chaos->edit();
        }
    }
    Chaos* chaos_;
};

void Chaos::edit() {
    SceneObject* a = anyObject();
    // Drawn independently of a, so b may be null, a itself, or one of its ancestors or
    // descendants.
    SceneObject* b = anyObject();
    if (!a)
        return;
    switch (pick(9)) {
    case 0: {
        SceneObject& c = a->addChild("n");
        c.rectTransform().sizeDelta = {float(50 + pick(200)), float(50 + pick(200))};
        c.rectTransform().anchoredPosition = {float(pick(400) - 200), float(pick(400) - 200)};
        c.addComponent<Image>();
        if (chance(40))
            c.addComponent<Gremlin>(this);
        if (chance(20))
            c.addComponent<Button>().onClick.connect([this] { edit(); });
        break;
    }
    case 1:
        // The last root is spared: with no roots anyObject finds nothing and every later edit
        // would do nothing.
        if (!a->isRoot() || scene->rootCount() > 1)
            a->destroy();
        break;
    case 2:
        a->setActive(!a->activeSelf());
        break;
    case 3:
        // Putting an object under its own descendant would close a loop in the tree.
        if (b && !b->isChildOf(*a))
            a->setParent(b, chance(50));
        break;
    case 4:
        // Tested before the copy, and case 0 has no such limit, so the count can still pass 400.
        if (scene->objectCount() < 400)
            a->clone(b);
        break;
    case 5:
        a->setSiblingIndex(pick(5));
        break;
    case 6:
        // The Gremlin found may be the one whose callback is making this edit, so a component can
        // be removed while its own code runs.
        if (auto* g = a->getComponent<Gremlin>())
            a->removeComponent(*g);
        break;
    case 7:
        a->rectTransform().rotation = float(pick(360));
        break;
    case 8:
        if (auto* g = a->getComponent<Gremlin>())
            g->stopAllRoutines();
        break;
    }
}

// Counts objects by walking the tree; must match the scene's own count once freed.
std::size_t countTree(const SceneObject& o) {
    std::size_t n = 1;
    for (int i = 0; i < o.childCount(); ++i) {
        const SceneObject& c = o.child(i);
        EXPECT_EQ(c.parent(), &o);
        // A destroyed child that is still linked must read as inactive even if its own flag is on.
        EXPECT_EQ(c.activeInHierarchy(),
                  o.activeInHierarchy() && c.activeSelf() && !c.isDestroyed());
        n += countTree(c);
    }
    return n;
}

class StressTest : public SceneTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(StressTest, RandomEditsInsideAndOutsideTheFrameKeepTheTreeSound) {
    Chaos chaos;
    chaos.rng.seed(GetParam());
    chaos.scene = &scene;
    SceneObject& root = scene.createRoot("Root");
    root.rectTransform().sizeDelta = {1000, 1000};
    for (int i = 0; i < 20; ++i)
        chaos.edit();
    for (int step = 0; step < 400; ++step) {
        for (int e = 0; e < 3; ++e)
            chaos.edit();
        // Events are not paired: a finger may go down twice or come up without having been down.
        int finger = chaos.pick(3);
        Vec2 p{float(chaos.pick(600) - 300), float(chaos.pick(600) - 300)};
        switch (chaos.pick(3)) {
        case 0:
            scene.pointerDown(finger, p);
            break;
        case 1:
            scene.pointerMove(finger, p);
            break;
        case 2:
            scene.pointerUp(finger, p);
            break;
        }
        frame();
        std::size_t walked = 0;
        for (int r = 0; r < scene.rootCount(); ++r)
            walked += countTree(scene.root(r));
        // Compared only after the frame, since objects destroyed by edits may stay linked until
        // then.
        ASSERT_EQ(walked, scene.objectCount()) << "step " << step;
        DrawList list;
        scene.buildDrawList(list);
    }
    // Lifts all three fingers whatever state the loop left them in, with a frame after each round
    // to handle the releases.
    for (int f = 0; f < 3; ++f) {
        scene.pointerUp(0, {});
        scene.pointerUp(1, {});
        scene.pointerUp(2, {});
        frame();
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, StressTest, ::testing::Values(1u, 12345u, 987654u));

} // namespace
} // namespace tonvale::scene::test
