#pragma once
// CloneMap: originals to copies for one SceneObject::clone(). Components' onCloned() hooks use
// it to point references into the cloned subtree at the copies; references to anything outside
// the subtree map to themselves.

#include <unordered_map>

namespace tonvale::scene {

class SceneObject;
class Component;

class CloneMap {
  public:
    // The copy of `original`, or `original` itself when it lies outside the cloned subtree.
    SceneObject* map(SceneObject* original) const;
    Component* map(Component* original) const;
    // Typed component lookup (T derives from Component).
    template <class T> T* map(T* original) const {
        if constexpr (std::is_base_of_v<SceneObject, T>) {
            return static_cast<T*>(map(static_cast<SceneObject*>(original)));
        } else {
            return static_cast<T*>(map(static_cast<Component*>(original)));
        }
    }
    // True when `original` is part of the cloned subtree.
    bool contains(const SceneObject* original) const { return objects_.count(original) != 0; }
    bool contains(const Component* original) const { return components_.count(original) != 0; }

    void add(const SceneObject* original, SceneObject* copy) { objects_[original] = copy; }
    void add(const Component* original, Component* copy) { components_[original] = copy; }

  private:
    std::unordered_map<const SceneObject*, SceneObject*> objects_;
    std::unordered_map<const Component*, Component*> components_;
};

} // namespace tonvale::scene
