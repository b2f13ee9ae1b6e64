#pragma once
// ObjectRef / ComponentRef<T>: weak references to a scene object or a component. They read as
// null once the target has been freed, so a widget whose fill, handle or label was destroyed by
// the content skips it instead of touching freed memory.

#include "platform/scene/Component.h"
#include "platform/scene/SceneObject.h"

#include <memory>

namespace tonvale::scene {

class ObjectRef {
  public:
    ObjectRef() = default;
    ObjectRef(SceneObject* o) : ptr_(o), alive_(o ? o->lifeToken() : std::weak_ptr<void>{}) {}

    // The object, or null when none was set or it has been freed.
    SceneObject* get() const { return ptr_ && !alive_.expired() ? ptr_ : nullptr; }
    SceneObject* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

  private:
    SceneObject* ptr_ = nullptr;
    std::weak_ptr<void> alive_;
};

template <class T> class ComponentRef {
  public:
    ComponentRef() = default;
    ComponentRef(T* c)
        : ptr_(c),
          alive_(c ? static_cast<const Component*>(c)->lifeToken() : std::weak_ptr<void>{}) {}

    T* get() const { return ptr_ && !alive_.expired() ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

  private:
    T* ptr_ = nullptr;
    std::weak_ptr<void> alive_;
};

} // namespace tonvale::scene
