/*
 * Lends objects out and takes them back by re-parenting them. Being a child of the pooler is the
 * sole mark of a free object, so anything else placed under it would be handed out too. Init is
 * optional, as an empty pool clones on demand.
 */
#include "keyboard/ObjectPooler.h"

#include "platform/scene/CloneMap.h"
#include "platform/scene/SceneError.h"
#include "platform/scene/SceneObject.h"

using tonvale::scene::SceneObject;

namespace {
// A missing template throws here, at the first clone, not at construction.
SceneObject& makeClone(SceneObject* templateObject, SceneObject& pool) {
    if (!templateObject)
        throw tonvale::scene::SceneError("ObjectPooler on " + pool.path() + " has no template");
    SceneObject& copy = templateObject->clone(&pool);
    copy.setActive(false);
    return copy;
}
} // namespace

void ObjectPooler::Init() {
    for (int i = 0; i < InitCount; ++i)
        makeClone(pooledObject, gameObject());
}

SceneObject& ObjectPooler::GetPooledObject(SceneObject* parent) {
    SceneObject& pool = gameObject();
    SceneObject& obj = pool.childCount() > 0 ? pool.child(0) : makeClone(pooledObject, pool);
    // Re-parent first and show after, so the object starts its animation in its new place.
    obj.setParent(parent, false);
    obj.setActive(true);
    return obj;
}

void ObjectPooler::Delete(SceneObject& obj) {
    obj.setActive(false);
    obj.setParent(&gameObject(), false);
}

// Passes the template pointer through the map, so a cloned pooler uses the object the map gives.
void ObjectPooler::onCloned(const tonvale::scene::CloneMap& map) {
    pooledObject = map.map(pooledObject);
}
