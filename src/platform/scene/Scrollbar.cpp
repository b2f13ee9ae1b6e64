#include "platform/scene/Scrollbar.h"

#include "platform/scene/CloneMap.h"
#include "platform/scene/SceneObject.h"

#include <algorithm>

namespace tonvale::scene {

void Scrollbar::setValue(float v) {
    set(v, true);
}

void Scrollbar::setValueWithoutNotify(float v) {
    set(v, false);
}

void Scrollbar::set(float v, bool notify) {
    v = std::clamp(v, 0.0f, 1.0f);
    if (v == value_)
        return;
    value_ = v;
    updateVisuals();
    if (notify)
        onValueChanged.emit(value_);
}

void Scrollbar::setSize(float s) {
    size_ = std::clamp(s, 0.0f, 1.0f);
    updateVisuals();
}

void Scrollbar::setDirection(Direction d) {
    direction_ = d;
    updateVisuals();
}

void Scrollbar::setHandleRect(SceneObject* o) {
    handle_ = o;
    updateVisuals();
}

void Scrollbar::updateVisuals() {
    if (!handle_)
        return;
    RectTransform& rt = handle_->rectTransform();
    float lo = value_ * (1.0f - size_);
    float hi = lo + size_;
    if (direction_ == Direction::LeftToRight) {
        rt.anchorMin.x = lo;
        rt.anchorMax.x = hi;
    } else {
        rt.anchorMin.y = lo;
        rt.anchorMax.y = hi;
    }
}

float Scrollbar::trackFraction(Vec2 world) const {
    const SceneObject* track = handle_ && handle_->parent() ? handle_->parent() : &gameObject();
    Rect r = track->rect();
    Vec2 local = track->inverseTransformPoint(world);
    if (direction_ == Direction::LeftToRight) {
        return r.width > 0 ? (local.x - r.x) / r.width : 0.0f;
    }
    return r.height > 0 ? (local.y - r.y) / r.height : 0.0f;
}

void Scrollbar::onPointerDown(const PointerEvent& e) {
    Selectable::onPointerDown(e);
    const float t = trackFraction(e.position);
    const float lo = value_ * (1.0f - size_);
    // The handle is grabbed wherever it is pressed, also through whatever is drawn over the
    // track (an overview strip, say), so its span along the track decides, not the object hit.
    const bool onHandle = (handle_ && e.target && e.target->isChildOf(*handle_.get())) ||
                          (t >= lo && t <= lo + size_);
    if (onHandle) {
        grabOffset_ = t - lo;
        return;
    }
    // A press on the track centres the handle there (as far as the ends allow); the drag goes
    // on from where the handle really is, so it follows the finger from its first unit.
    if (size_ < 1.0f)
        setValue((t - size_ * 0.5f) / (1.0f - size_));
    grabOffset_ = t - value_ * (1.0f - size_);
}

void Scrollbar::onDrag(const PointerEvent& e) {
    if (!interactable() || size_ >= 1.0f)
        return;
    setValue((trackFraction(e.position) - grabOffset_) / (1.0f - size_));
}

void Scrollbar::onCloned(const CloneMap& map) {
    Selectable::onCloned(map);
    onValueChanged.remap(map);
    handle_ = map.map(handle_.get());
}

} // namespace tonvale::scene
