/*
 * Keeps a value inside a range and converts it both ways: updateVisuals() writes its fraction into
 * the anchors of the fill and handle, and valueAt() turns a pointer position back into a fraction.
 * Presses and drags go through setNormalizedValue() to set(), the path shared with code that sets
 * the value. There the value is clamped, stored, shown and only then announced, so listeners find
 * the slider already up to date.
 */
#include "platform/scene/Slider.h"

#include "platform/scene/CloneMap.h"
#include "platform/scene/SceneObject.h"

#include <algorithm>
#include <cmath>

namespace tonvale::scene {

namespace {
bool horizontal(Slider::Direction d) {
    return d == Slider::Direction::LeftToRight || d == Slider::Direction::RightToLeft;
}
bool reversed(Slider::Direction d) {
    return d == Slider::Direction::RightToLeft || d == Slider::Direction::TopToBottom;
}
// Returns a reference so that callers can assign the chosen anchor coordinate through it.
float& axisOf(Vec2& v, bool x) {
    return x ? v.x : v.y;
}
} // namespace

Slider::Slider(float minValue, float maxValue, float value, bool wholeNumbers)
    : min_(minValue), max_(maxValue), whole_(wholeNumbers) {
    // Runs in the body because clampValue() reads the range and the rounding flag, which must be
    // set first.
    value_ = clampValue(value);
}

float Slider::clampValue(float v) const {
    // The minimum wins when the range is inverted, as the engine's clamp does.
    if (v < min_) {
        v = min_;
    } else if (v > max_) {
        v = max_;
    }
    // Halves round to the even neighbour (2.5 -> 2, 3.5 -> 4).
    if (whole_)
        v = std::nearbyint(v);
    return v;
}

void Slider::setMinValue(float v) {
    if (min_ == v)
        return;
    min_ = v;
    set(value_, true);
    updateVisuals();
}

void Slider::setMaxValue(float v) {
    if (max_ == v)
        return;
    max_ = v;
    set(value_, true);
    // set() returns early when the value survives the new range, yet its fraction still moves: 5
    // sits at 0.5 in 0..10 but at 0.25 in 0..20.
    updateVisuals();
}

void Slider::setWholeNumbers(bool on) {
    if (whole_ == on)
        return;
    whole_ = on;
    set(value_, true);
    updateVisuals();
}

void Slider::setValue(float v) {
    set(v, true);
}

void Slider::setValueWithoutNotify(float v) {
    set(v, false);
}

void Slider::set(float v, bool notify) {
    float c = clampValue(v);
    // Compared after clamping and rounding, so dragging on past an end, or within one whole-number
    // step, emits nothing.
    if (c == value_)
        return;
    value_ = c;
    updateVisuals();
    if (notify)
        onValueChanged.emit(value_);
}

float Slider::normalizedValue() const {
    // An empty range would divide by zero.
    if (max_ == min_)
        return 0.0f;
    return std::clamp((value_ - min_) / (max_ - min_), 0.0f, 1.0f);
}

void Slider::setNormalizedValue(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    // In the range 10..20, t = 0.25 gives 12.5, which whole numbers then round to 12.
    setValue(min_ + (max_ - min_) * t);
}

void Slider::setDirection(Direction d) {
    direction_ = d;
    updateVisuals();
}

void Slider::setFillRect(SceneObject* o) {
    fill_ = o;
    updateVisuals();
}

void Slider::setHandleRect(SceneObject* o) {
    handle_ = o;
    updateVisuals();
}

void Slider::updateVisuals() {
    bool x = horizontal(direction_);
    float t = normalizedValue();
    if (fill_) {
        RectTransform& rt = fill_->rectTransform();
        if (reversed(direction_)) {
            // A reversed fill grows from the far end: t = 0.25 spans 0.75..1.
            axisOf(rt.anchorMin, x) = 1.0f - t;
            axisOf(rt.anchorMax, x) = 1.0f;
        } else {
            axisOf(rt.anchorMin, x) = 0.0f;
            axisOf(rt.anchorMax, x) = t;
        }
    }
    if (handle_) {
        RectTransform& rt = handle_->rectTransform();
        float at = reversed(direction_) ? 1.0f - t : t;
        axisOf(rt.anchorMin, x) = at;
        axisOf(rt.anchorMax, x) = at;
    }
}

float Slider::valueAt(Vec2 world) const {
    // The handle and the fill move within their parents (the slide areas); without them the
    // slider's own rectangle is the track.
    const SceneObject* track = &gameObject();
    if (handle_ && handle_->parent()) {
        track = handle_->parent();
    } else if (fill_ && fill_->parent()) {
        track = fill_->parent();
    }
    Rect r = track->rect();
    Vec2 local = track->inverseTransformPoint(world);
    bool x = horizontal(direction_);
    float len = x ? r.width : r.height;
    // A track without length yields 0 in the reversed directions too, since this returns before
    // the flip.
    if (len <= 0.0f)
        return 0.0f;
    float t = x ? (local.x - r.x) / len : (local.y - r.y) / len;
    // Not clamped: a point beyond the track gives a fraction below 0 or above 1, which
    // setNormalizedValue() limits.
    return reversed(direction_) ? 1.0f - t : t;
}

void Slider::onPointerDown(const PointerEvent& e) {
    Selectable::onPointerDown(e);
    float t = valueAt(e.position);
    // Pressing the handle keeps it where it is under the finger; pressing the track jumps.
    if (handle_ && e.target && e.target->isChildOf(*handle_.get())) {
        // With the handle at 0.5 and a press at 0.53 the offset is 0.03, so dragging to 0.63 puts
        // the handle at 0.6.
        grabOffset_ = t - normalizedValue();
    } else {
        grabOffset_ = 0.0f;
        setNormalizedValue(t);
    }
}

void Slider::onDrag(const PointerEvent& e) {
    if (!interactable())
        return;
    setNormalizedValue(valueAt(e.position) - grabOffset_);
}

void Slider::onCloned(const CloneMap& map) {
    Selectable::onCloned(map);
    onValueChanged.remap(map);
    fill_ = map.map(fill_.get());
    handle_ = map.map(handle_.get());
}

} // namespace tonvale::scene
