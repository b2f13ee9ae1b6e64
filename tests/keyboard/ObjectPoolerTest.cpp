// The pool: clones made up front, handed out and returned, and grown when empty.
#include "KeyboardRig.h"

#include "keyboard/ObjectPooler.h"

#include <gtest/gtest.h>

namespace {

using tonvale::scene::SceneObject;

TEST(ObjectPoolerTest, HandsOutReturnsAndGrowsWhenEmpty) {
    tonvale::test::KeyboardRig rig;
    SceneObject& templates = rig.scene->createRoot("Templates");
    SceneObject& item = templates.addChild("Item");
    item.addChild("Ring");
    SceneObject& poolObject = rig.scene->createRoot("Pool");
    auto& pool = poolObject.addComponent<ObjectPooler>(&item, 2);
    SceneObject& holder = rig.scene->createRoot("Holder");

    pool.Init();
    ASSERT_EQ(poolObject.childCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(poolObject.child(i).activeSelf());
        EXPECT_EQ(poolObject.child(i).childCount(), 1); // deep clone
    }

    SceneObject& a = pool.GetPooledObject(&holder);
    SceneObject& b = pool.GetPooledObject(&holder);
    EXPECT_EQ(poolObject.childCount(), 0);
    SceneObject& c = pool.GetPooledObject(&holder); // empty: a fresh clone
    for (SceneObject* o : {&a, &b, &c}) {
        EXPECT_TRUE(o->activeSelf());
        EXPECT_EQ(o->parent(), &holder);
    }
    EXPECT_NE(&c, &a);
    EXPECT_NE(&c, &b);
    EXPECT_NE(&c, &item);

    pool.Delete(b);
    EXPECT_FALSE(b.activeSelf());
    EXPECT_EQ(b.parent(), &poolObject);
    EXPECT_EQ(&pool.GetPooledObject(nullptr), &b); // the free one is used again
    EXPECT_TRUE(b.isRoot());
}

} // namespace
