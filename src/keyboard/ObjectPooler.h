#pragma once
// ObjectPooler: a pool of reusable scene objects cloned from a template. Idle objects are the
// pooler object's own children, hidden; an object in use is a child of whatever it was handed
// to. The pool has no upper bound: it clones when empty and never destroys. Main thread only.

#include "platform/scene/Behaviour.h"

namespace tonvale::scene {
class SceneObject;
}

class ObjectPooler : public tonvale::scene::Behaviour {
  public:
    // template: the object to clone (set in the scene, usually kept hidden elsewhere).
    explicit ObjectPooler(tonvale::scene::SceneObject* templateObject = nullptr, int initCount = 0)
        : pooledObject(templateObject), InitCount(initCount) {}

    tonvale::scene::SceneObject* pooledObject; // the template
    int InitCount;                             // clones made up front by Init

    // Makes InitCount clones, hidden, as children of the pooler object.
    void Init();
    // A free object (a new clone when none is free), shown and made a child of parent (null:
    // a root). The caller positions it.
    tonvale::scene::SceneObject& GetPooledObject(tonvale::scene::SceneObject* parent);
    // Hides obj and gives it back to the pool.
    void Delete(tonvale::scene::SceneObject& obj);

    void onCloned(const tonvale::scene::CloneMap& map) override;
};
