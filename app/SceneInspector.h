#pragma once
// SceneInspector: what a script's dump, dump-tree and expect see of the scene.
//
// Properties of an object (expect PATH PROPERTY VALUE; dump prints them all):
//   name, active (in the hierarchy), activeSelf, childCount,
//   x, y, width, height (its rectangle's bounding box in world units), rotation (degrees, world),
//   text (its Text, else its InputField, else the first Text below it), fontSize,
//   color (its first picture or label: "r g b a"), image (its picture key),
//   value (Slider, Scrollbar: number; Toggle: true/false; Dropdown: index),
//   isOn, minValue, maxValue, size (Scrollbar), option (Dropdown's chosen text),
//   interactable (its first widget), state (Animator), orthographicSize, aspect (Camera).
// Numbers compare with a tolerance of 1e-3 (relative above 1); texts and names exactly.

#include <string>
#include <utility>
#include <vector>

namespace tonvale::scene {
class Scene;
class SceneObject;
} // namespace tonvale::scene

namespace tonvale::app {

class SceneInspector {
  public:
    struct Property {
        std::string name;
        std::string value;
        bool isText = false; // printed in quotes by dump
    };

    // Every property the object has, in a stable order.
    static std::vector<Property> properties(const scene::SceneObject& object);
    // One line: the object's path followed by its properties.
    static std::string dump(const scene::SceneObject& object);
    // The whole scene, one object a line: path, "active" or "inactive", component kinds.
    static std::string dumpTree(const scene::Scene& scene);
    // A path that finds this object again (an element is "#N" where a name repeats among
    // siblings or would not survive the path syntax).
    static std::string pathOf(const scene::SceneObject& object);
    // The component kinds of an object ("Image", "Button", "MarimbaBar", ...).
    static std::vector<std::string> componentKinds(const scene::SceneObject& object);
    // True when `actual` matches `expected`: texts exactly, other values with their numbers
    // within tolerance.
    static bool matches(const std::string& actual, const std::string& expected, bool isText);
};

} // namespace tonvale::app
