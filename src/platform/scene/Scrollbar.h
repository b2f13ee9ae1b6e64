#pragma once
// Scrollbar: value 0..1 and handle size 0..1; the handle's anchors along the bar are
// [value * (1 - size), value * (1 - size) + size]. A press inside the handle's span grabs it
// where it was pressed (the value stays); a press on the track outside it centres the handle at
// the press point. Either way a drag then moves the handle by exactly the finger's motion.

#include "platform/scene/ObjectRef.h"
#include "platform/scene/Selectable.h"
#include "platform/scene/Signal.h"

namespace tonvale::scene {

class SceneObject;

class Scrollbar : public Selectable {
  public:
    enum class Direction { LeftToRight, BottomToTop };

    Scrollbar() = default;
    Scrollbar(const Scrollbar& o) = default;

    float value() const { return value_; }
    // Clamped to 0..1; fires onValueChanged when it changes.
    void setValue(float v);
    void setValueWithoutNotify(float v);
    float size() const { return size_; }
    // Clamped to 0..1; moves the handle, fires nothing.
    void setSize(float s);
    Signal<float> onValueChanged;

    Direction direction() const { return direction_; }
    void setDirection(Direction d);
    SceneObject* handleRect() const { return handle_.get(); }
    void setHandleRect(SceneObject* o);

    bool handlesDrag() const override { return interactable(); }
    void onPointerDown(const PointerEvent& e) override;
    void onDrag(const PointerEvent& e) override;
    void onCloned(const CloneMap& map) override;

  private:
    void set(float v, bool notify);
    void updateVisuals();
    float trackFraction(Vec2 world) const;

    float value_ = 0.0f;
    float size_ = 0.2f;
    Direction direction_ = Direction::LeftToRight;
    ObjectRef handle_;
    float grabOffset_ = 0.0f;
};

} // namespace tonvale::scene
