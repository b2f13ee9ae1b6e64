/*
 * Turns live scene objects into text that a script can print or compare, without changing the
 * scene. properties() is the base: it gathers name and value pairs, formatted by the small helpers
 * below, and dump() prints them behind the path from pathOf(). dumpTree() visits the scene from
 * its roots and writes the path, active flag and component kinds of each object. matches() goes
 * the other way, pulling the numbers back out of two strings so that spacing and rounding
 * differences don't count. The functions keep no state between calls, so they can be called in any
 * order.
 */
#include "SceneInspector.h"

#include "platform/scene/Animator.h"
#include "platform/scene/Button.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Dropdown.h"
#include "platform/scene/Graphic.h"
#include "platform/scene/Image.h"
#include "platform/scene/InputField.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Scrollbar.h"
#include "platform/scene/Selectable.h"
#include "platform/scene/Slider.h"
#include "platform/scene/Text.h"
#include "platform/scene/Toggle.h"

#include <cxxabi.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>

namespace tonvale::app {

namespace {

using scene::SceneObject;

// Six significant digits, so 1234567 becomes 1.23457e+06. The rounding error is at most 5 parts in
// a million, far below the 1e-3 that matches() allows. to_chars ignores the locale, so the decimal
// mark is a point that shapeOf() can read back.
std::string number(double v) {
    if (std::fabs(v) < 5e-7)
        v = 0.0; // no "-0" or "1e-08" from rounding noise
    char buffer[32];
    auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 6);
    return std::string(buffer, ec == std::errc() ? end : buffer);
}

std::string boolean(bool b) {
    return b ? "true" : "false";
}

std::string colour(const scene::Color& c) {
    return number(c.r) + " " + number(c.g) + " " + number(c.b) + " " + number(c.a);
}

// Backslash is escaped along with the quote, since otherwise a text ending in a backslash would
// seem to escape its closing quote. A newline becomes the two characters \n, so a multi-line label
// doesn't split the dump line.
std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

std::string demangled(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle returns a malloc'ed buffer, hence free as the deleter. On failure it returns
    // null and the raw type name is used instead.
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string s = status == 0 && name ? name.get() : type.name();
    // Only the class's own name: "tonvale::scene::Image" -> "Image".
    auto colon = s.rfind("::");
    return colon == std::string::npos ? s : s.substr(colon + 2);
}

// Splits a value into its numbers and the text around them.
struct Shape {
    std::string skeleton; // text with each number replaced by '#', blanks, commas, brackets removed
    std::vector<double> numbers;
};

// Reads "(0.5, 1 -2)" as the skeleton "###" with the numbers 0.5, 1 and -2, the same as "0.5 1
// -2". Digits inside words count too: "a1" gives "a#". A sign or point that starts no number stays
// in the skeleton.
Shape shapeOf(const std::string& s) {
    Shape shape;
    std::size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        bool startsNumber = std::isdigit((unsigned char)c) ||
                            ((c == '-' || c == '+' || c == '.') && i + 1 < s.size() &&
                             (std::isdigit((unsigned char)s[i + 1]) || s[i + 1] == '.'));
        if (startsNumber) {
            // from_chars refuses a leading plus, so it is stepped over; a minus is left for it to
            // read.
            const char* begin = s.data() + i + (c == '+' ? 1 : 0);
            double v = 0.0;
            auto [end, ec] = std::from_chars(begin, s.data() + s.size(), v);
            if (ec == std::errc() && end != begin) {
                shape.numbers.push_back(v);
                shape.skeleton += '#';
                // Continues after the whole number, exponent included, so 1e-3 is one number and
                // not 1 and -3.
                i = std::size_t(end - s.data());
                continue;
            }
        }
        if (c != ' ' && c != '\t' && c != '(' && c != ')' && c != ',')
            shape.skeleton += c;
        ++i;
    }
    return shape;
}

} // namespace

std::vector<SceneInspector::Property> SceneInspector::properties(const SceneObject& o) {
    std::vector<Property> out;
    // The order of the add() calls decides the output order and, for a name added twice, which
    // value survives. The object's own values go in first, so no component can replace them.
    auto add = [&](std::string name, std::string value, bool isText = false) {
        for (const auto& p : out)
            if (p.name == name)
                return; // the first component that has a property owns it
        out.push_back({std::move(name), std::move(value), isText});
    };
    add("name", o.name(), true);
    add("active", boolean(o.activeInHierarchy()));
    add("activeSelf", boolean(o.activeSelf()));
    // Position and size describe the world-space box around the transformed rectangle, so rotation
    // changes them: a 10 by 10 square turned by 45 degrees has a width and height of about 14.14.
    const auto [lo, hi] = scene::bounds(o.localToWorld(), o.rect());
    add("x", number(lo.x));
    add("y", number(lo.y));
    add("width", number(hi.x - lo.x));
    add("height", number(hi.y - lo.y));
    add("rotation", number(o.localToWorld().rotationDegrees()));
    add("childCount", std::to_string(o.childCount()));

    // The casts are separate ifs, not an else chain, because a component may be several of these
    // types through inheritance and then supplies properties for each. When two components offer
    // the same name, the lower index wins.
    for (int i = 0; i < o.componentCount(); ++i) {
        const scene::Component& c = o.component(i);
        if (auto* text = dynamic_cast<const scene::Text*>(&c)) {
            add("text", text->text(), true);
            add("fontSize", number(text->fontSize()));
        }
        if (auto* image = dynamic_cast<const scene::Image*>(&c))
            add("image", image->imageKey(), true);
        if (auto* graphic = dynamic_cast<const scene::Graphic*>(&c))
            add("color", colour(graphic->color()));
        if (auto* field = dynamic_cast<const scene::InputField*>(&c))
            add("text", field->text(), true);
        if (auto* slider = dynamic_cast<const scene::Slider*>(&c)) {
            add("value", number(slider->value()));
            add("minValue", number(slider->minValue()));
            add("maxValue", number(slider->maxValue()));
        }
        if (auto* bar = dynamic_cast<const scene::Scrollbar*>(&c)) {
            add("value", number(bar->value()));
            add("size", number(bar->size()));
        }
        if (auto* toggle = dynamic_cast<const scene::Toggle*>(&c)) {
            add("value", boolean(toggle->isOn()));
            add("isOn", boolean(toggle->isOn()));
        }
        if (auto* dropdown = dynamic_cast<const scene::Dropdown*>(&c)) {
            add("value", std::to_string(dropdown->value()));
            const auto& options = dropdown->options();
            // An index outside the option list gives an empty option instead of reading past the
            // vector.
            int v = dropdown->value();
            add("option", v >= 0 && v < int(options.size()) ? options[std::size_t(v)] : "", true);
        }
        if (auto* selectable = dynamic_cast<const scene::Selectable*>(&c))
            add("interactable", boolean(selectable->interactable()));
        if (auto* animator = dynamic_cast<const scene::Animator*>(&c))
            add("state", animator->currentState(), true);
        if (auto* camera = dynamic_cast<const scene::Camera*>(&c)) {
            add("orthographicSize", number(camera->orthographicSize()));
            add("aspect", number(camera->aspect()));
        }
    }
    // A button's caption usually lives on a child: "text" falls back to the first label below.
    if (std::none_of(out.begin(), out.end(), [](const Property& p) { return p.name == "text"; })) {
        // Only the string comes from the descendant; its fontSize is not added.
        if (auto* text = o.getComponentInChildren<scene::Text>())
            add("text", text->text(), true);
    }
    return out;
}

std::vector<std::string> SceneInspector::componentKinds(const SceneObject& o) {
    std::vector<std::string> kinds;
    for (int i = 0; i < o.componentCount(); ++i) {
        const scene::Component& c = o.component(i);
        // typeid on a reference to a polymorphic object gives its dynamic type, so a derived
        // component shows under its own class name. Repeated kinds are kept, one entry per
        // component.
        kinds.push_back(demangled(typeid(c)));
    }
    return kinds;
}

// Climbs from the object to its root, collecting elements bottom up, then joins them in reverse.
// With two children called Key under Panel, the first becomes Panel/Key and the second Panel/#
// followed by its sibling index. An indexed element depends on the current order of the children,
// so it goes stale when they are reordered.
std::string SceneInspector::pathOf(const SceneObject& o) {
    std::vector<std::string> parts;
    for (const SceneObject* at = &o; at; at = at->parent()) {
        const SceneObject* parent = at->parent();
        std::string element = at->name();
        if (parent) {
            // The path finds the first child of a name; later namesakes and names the syntax
            // cannot carry are addressed by index.
            bool plain =
                !element.empty() && element.find('/') == std::string::npos && element[0] != '#';
            if (!plain || parent->findChild(element) != at) {
                element.assign(1, '#');
                element += std::to_string(at->siblingIndex());
            }
        }
        parts.push_back(std::move(element));
    }
    std::string path;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        if (!path.empty())
            path += '/';
        path += *it;
    }
    return path;
}

// A value holding a blank is bracketed, such as color=(1 0 0 1), so that it reads as one value
// among the blank-separated properties. shapeOf() drops brackets, so the bracketed form still
// matches the plain one.
std::string SceneInspector::dump(const SceneObject& o) {
    std::string line = pathOf(o);
    for (const Property& p : properties(o)) {
        line += ' ';
        line += p.name;
        line += '=';
        line += p.isText ? quoted(p.value)
                         : (p.value.find(' ') != std::string::npos ? "(" + p.value + ")" : p.value);
    }
    return line;
}

std::string SceneInspector::dumpTree(const scene::Scene& scene) {
    std::string out;
    // Writes a parent before its children, inactive subtrees included. std::function gives the
    // lambda a name through which it can call itself.
    std::function<void(const SceneObject&)> walk = [&](const SceneObject& o) {
        out += pathOf(o);
        out += o.activeInHierarchy() ? " active" : " inactive";
        auto kinds = componentKinds(o);
        if (!kinds.empty()) {
            out += ' ';
            for (std::size_t i = 0; i < kinds.size(); ++i)
                out += (i ? "," : "") + kinds[i];
        }
        out += '\n';
        for (int i = 0; i < o.childCount(); ++i)
            walk(o.child(i));
    };
    for (int i = 0; i < scene.rootCount(); ++i)
        walk(scene.root(i));
    return out;
}

bool SceneInspector::matches(const std::string& actual, const std::string& expected, bool isText) {
    if (actual == expected)
        return true;
    if (isText)
        return false;
    Shape a = shapeOf(actual), e = shapeOf(expected);
    // A value without numbers, such as true, can match only exactly, so it stops here. Numbers are
    // compared in pairs only once the text around them agrees.
    if (a.numbers.empty() || a.skeleton != e.skeleton || a.numbers.size() != e.numbers.size())
        return false;
    for (std::size_t i = 0; i < a.numbers.size(); ++i) {
        // For an expected 200 the margin is 0.2, so 200.15 passes and 200.3 fails; for an expected
        // 0.5 it stays at 0.001. The margin follows the expected value, so the two arguments are
        // not interchangeable near the limit.
        double tolerance = 1e-3 * std::max(1.0, std::fabs(e.numbers[i]));
        if (!(std::fabs(a.numbers[i] - e.numbers[i]) <= tolerance))
            return false;
    }
    return true;
}

} // namespace tonvale::app
