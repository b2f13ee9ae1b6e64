#pragma once
// Component: a part attached to a SceneObject (a picture, a widget, a behaviour, or any class
// of another layer). The set is open: any subclass can be added with
// SceneObject::addComponent<T>(). Components belong to their object and die with it.
//
// Cloning: SceneObject::clone() copies every component through clone(); the default copies the
// most-derived type with its copy constructor (recorded by addComponent<T>), so a copyable
// subclass needs nothing more. After the whole subtree is copied, each copy's onCloned() gets
// the clone map to re-point references into the subtree.

#include "platform/scene/PointerEvent.h"

#include <memory>

namespace tonvale::scene {

class SceneObject;
class Scene;
class CloneMap;

class Component {
  public:
    virtual ~Component();

    // The object this component is attached to.
    SceneObject& gameObject() const { return *owner_; }
    // Null until the component is attached.
    SceneObject* gameObjectOrNull() const { return owner_; }
    Scene& scene() const;

    // A disabled component stays attached but does nothing (a disabled picture draws nothing,
    // a disabled behaviour gets no update). Changes fire onEnable()/onDisable() when the object
    // is active in the hierarchy.
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // Enabled and its object active in the hierarchy.
    bool isActiveAndEnabled() const;

    // A copy of this component, not yet attached. Override only for types that are not
    // copy-constructible or need special copying.
    virtual std::unique_ptr<Component> clone() const;
    // Called on the copy once the whole subtree has been cloned.
    virtual void onCloned(const CloneMap& map) {}

    // Called when the component becomes / stops being active and enabled (object activated or
    // deactivated in the hierarchy, component enabled or disabled, attached, destroyed).
    virtual void onEnable() {}
    virtual void onDisable() {}

    // --- pointer handling of widgets (the scene calls these; see Scene for the routing) ---
    // True when this component takes presses (buttons, toggles, fields, ...).
    virtual bool handlesPress() const { return false; }
    // True when this component takes drags (sliders, scroll bars, list views).
    virtual bool handlesDrag() const { return false; }
    virtual void onPointerDown(const PointerEvent& e) {}
    // The pointer that pressed this component was released; `over` tells whether the release
    // point hits this component's object or one of its descendants (a click).
    virtual void onPointerUp(const PointerEvent& e, bool over) {}
    // The press was taken over by a drag of another component: no click follows.
    virtual void onPointerCancel(const PointerEvent& e) {}
    virtual void onBeginDrag(const PointerEvent& e) {}
    virtual void onDrag(const PointerEvent& e) {}
    virtual void onEndDrag(const PointerEvent& e) {}

    // Per-frame step of built-in components that move by themselves (animations, particles,
    // list inertia); only called when wantsTick() is true and the component is active and
    // enabled. dt in seconds.
    virtual void tick(float dt) {}
    bool wantsTick() const { return wantsTick_; }

    bool isBehaviour() const { return traits_ & BEHAVIOUR; }
    bool isGraphic() const { return traits_ & GRAPHIC; }

    // A token that expires when this component is destroyed (for weak references to it).
    std::weak_ptr<void> lifeToken() const;

  protected:
    Component() = default;
    // Copies the settings, not the attachment: the copy belongs to no object yet.
    Component(const Component& other);
    Component& operator=(const Component&) = delete;
    void setWantsTick(bool wants) { wantsTick_ = wants; }

  private:
    friend class SceneObject;
    friend class Scene;
    using Cloner = std::unique_ptr<Component> (*)(const Component&);

    SceneObject* owner_ = nullptr;
    Cloner cloner_ = nullptr;
    bool enabled_ = true;
    bool wantsTick_ = false;
    bool live_ = false;      // onEnable() delivered and onDisable() not yet
    bool destroyed_ = false; // removal requested
    mutable std::shared_ptr<int> life_;

  protected:
    // Kinds the scene's frame walk looks for without a dynamic_cast.
    enum Trait : unsigned char { BEHAVIOUR = 1, GRAPHIC = 2 };
    void addTrait(Trait t) { traits_ |= t; }

  private:
    unsigned char traits_ = 0;
};

} // namespace tonvale::scene
