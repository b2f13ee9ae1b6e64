#pragma once
// SceneObject: a node of the scene tree. It has a name, an ordered list of children it owns, an
// active flag, a layout rectangle and components. Objects are made through Scene::createRoot(),
// addChild() or clone(), always inside one Scene, and go away with destroy() (deferred to the
// end of the frame) or with the scene.
//
// Index: naming and children | activity | layout and world geometry | components | cloning.

#include "platform/scene/Component.h"
#include "platform/scene/Geometry.h"
#include "platform/scene/RectTransform.h"
#include "platform/scene/SceneError.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace tonvale::scene {

class Scene;

class SceneObject {
  public:
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    // ---- naming and children ----
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    Scene& scene() const { return *scene_; }
    // Null for a root object.
    SceneObject* parent() const { return parent_; }
    bool isRoot() const { return parent_ == nullptr; }
    // Child count and child by index (0-based; throws SceneError when out of range).
    int childCount() const { return static_cast<int>(children_.size()); }
    SceneObject& child(int index) const;
    // The first child with this name, or null.
    SceneObject* findChild(std::string_view name) const;
    // A '/'-separated path below this object; an element "#N" is the child at index N.
    // find() throws SceneError naming the path and the failing element; tryFind() returns null.
    SceneObject& find(std::string_view path) const;
    SceneObject* tryFind(std::string_view path) const;
    // The path from the root, e.g. "UICanvas/Panel/Label".
    std::string path() const;
    // A new active child, appended last.
    SceneObject& addChild(std::string name);
    // Position among the parent's children (among the roots for a root).
    int siblingIndex() const;
    void setSiblingIndex(int index); // clamped to the valid range
    void setAsFirstSibling() { setSiblingIndex(0); }
    void setAsLastSibling() { setSiblingIndex(1 << 30); }
    // Moves this object under newParent (null: becomes a root of its scene), appended last;
    // nothing happens when newParent is already the parent.
    // keepWorldPosition true keeps its world position, rotation and scale (changing the
    // anchored position); false keeps the layout values as they are. Refuses (SceneError) to
    // move an object under itself or its own descendant.
    void setParent(SceneObject* newParent, bool keepWorldPosition = true);
    // Draw order of a root among the roots: lower first, equal ones in sibling order.
    int sortOrder() const { return sortOrder_; }
    void setSortOrder(int order);
    // True when `other` is this object or one of its ancestors.
    bool isChildOf(const SceneObject& other) const;

    // ---- activity ----
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Shows or hides the object; the components of the subtree whose activity in the
    // hierarchy changes get onEnable()/onDisable(); deactivation stops their routines.
    void setActive(bool active);
    // Removes the object and its subtree: at once it is hidden (onDisable), its routines stop
    // and lookups no longer find it; the memory is freed at the end of the current or next
    // Scene::update(), so pointers to it stay valid until then.
    void destroy();
    bool isDestroyed() const { return destroyed_; }

    // ---- layout and world geometry ----
    RectTransform& rectTransform() { return rt_; }
    const RectTransform& rectTransform() const { return rt_; }
    // The local rectangle, relative to the pivot (x = -pivot.x * width ...).
    Rect rect() const;
    Vec2 size() const { return rect().size(); }
    // Sets sizeDelta so that the rectangle has this size with the current anchors.
    void setSize(Vec2 size);
    Vec2 anchoredPosition() const { return rt_.anchoredPosition; }
    void setAnchoredPosition(Vec2 p) { rt_.anchoredPosition = p; }
    // The pivot's position in the parent's space.
    Vec2 localPosition() const;
    // Local space (pivot at origin) to the parent's space, and to world space.
    Affine2 localTransform() const;
    Affine2 localToWorld() const;
    Affine2 worldToLocal() const { return localToWorld().inverse(); }
    // World position of the pivot; setting it changes the anchored position.
    Vec2 worldPosition() const { return localToWorld().origin(); }
    void setWorldPosition(Vec2 world);
    // Corners of rect() in world space: lower-left, upper-left, upper-right, lower-right.
    std::array<Vec2, 4> worldCorners() const { return corners(localToWorld(), rect()); }
    Vec2 transformPoint(Vec2 local) const { return localToWorld().apply(local); }
    Vec2 inverseTransformPoint(Vec2 world) const { return worldToLocal().apply(world); }
    // Group alpha 0..1, multiplied into the colour of everything drawn in the subtree.
    float alpha() const { return alpha_; }
    void setAlpha(float a) { alpha_ = a; }
    // Clips drawing and hit testing of the descendants to this object's rectangle.
    bool clipsChildren() const { return clipsChildren_; }
    void setClipsChildren(bool clips) { clipsChildren_ = clips; }

    // ---- components ----
    // Attaches a new T built from args. Its onEnable() runs at once when the object is active.
    template <class T, class... Args> T& addComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        if constexpr (std::is_copy_constructible_v<T>) {
            if (!c->cloner_) {
                c->cloner_ = [](const Component& src) -> std::unique_ptr<Component> {
                    return std::make_unique<T>(static_cast<const T&>(src));
                };
            }
        }
        T& ref = *c;
        attach(std::move(c));
        return ref;
    }
    // The first component of type T (or derived), or null. Removed components are skipped.
    template <class T> T* getComponent() const {
        for (auto& c : components_) {
            if (c->destroyed_)
                continue;
            if (auto* t = dynamic_cast<T*>(c.get()))
                return t;
        }
        return nullptr;
    }
    // Like getComponent() but throws SceneError naming the object and the type.
    template <class T> T& requireComponent() const {
        if (auto* t = getComponent<T>())
            return *t;
        missingComponent(typeid(T).name());
    }
    template <class T> std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_) {
            if (c->destroyed_)
                continue;
            if (auto* t = dynamic_cast<T*>(c.get()))
                out.push_back(t);
        }
        return out;
    }
    // This object's component T, else the nearest ancestor's.
    template <class T> T* getComponentInParent() const {
        for (const SceneObject* o = this; o; o = o->parent_) {
            if (auto* t = o->getComponent<T>())
                return t;
        }
        return nullptr;
    }
    // This object's component T, else the first in the subtree (depth first, in child order).
    template <class T> T* getComponentInChildren() const {
        if (auto* t = getComponent<T>())
            return t;
        for (auto& ch : children_) {
            if (auto* t = ch->getComponentInChildren<T>())
                return t;
        }
        return nullptr;
    }
    // Every component, in the order attached.
    int componentCount() const { return static_cast<int>(components_.size()); }
    Component& component(int index) const { return *components_.at(index); }
    // Detaches and destroys a component at the end of the frame (disabled at once).
    void removeComponent(Component& c);

    // ---- cloning ----
    // A deep copy of this object's subtree (every component copied, behaviours included) under
    // `parent` (null: a new root), appended last, with the same activity flags. References that
    // components hold into the subtree are re-pointed at the copies through their onCloned().
    // The copy's behaviours start on the next frame.
    SceneObject& clone(SceneObject* parent) const;

    // Unique id within the scene (never reused).
    std::uint64_t id() const { return id_; }
    // A token that expires when this object is freed (see ObjectRef).
    std::weak_ptr<void> lifeToken() const {
        if (!life_)
            life_ = std::make_shared<int>(0);
        return life_;
    }

  private:
    friend class Scene;
    SceneObject(Scene& scene, std::string name);
    void attach(std::unique_ptr<Component> c);
    [[noreturn]] void missingComponent(const char* type) const;
    void refreshActivity(bool parentActive);
    // Delivers onEnable()/onDisable() when c's active-and-enabled state changed.
    void refreshComponent(Component& c);
    friend class Component;
    // Frees a removed component (the scene's deferred removal).
    void eraseComponent(Component& c);
    void cloneInto(SceneObject& copy, class CloneMap& map) const;
    Rect parentRect() const;

    Scene* scene_;
    SceneObject* parent_ = nullptr;
    std::string name_;
    std::vector<std::unique_ptr<SceneObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    RectTransform rt_;
    float alpha_ = 1.0f;
    int sortOrder_ = 0;
    std::uint64_t id_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool clipsChildren_ = false;
    bool destroyed_ = false;
    bool freeing_ = false; // inside the destructor: no more queueing
    mutable std::shared_ptr<int> life_;
};

} // namespace tonvale::scene
