#pragma once
// Slider: a value in minValue..maxValue (rounded to whole numbers when asked), shown by a fill
// rectangle and a handle whose anchors follow the value along the slider's direction, and set by
// pressing and dragging. Setting the range re-clamps the value (firing the event if it changes).

#include "platform/scene/ObjectRef.h"
#include "platform/scene/Selectable.h"
#include "platform/scene/Signal.h"

namespace tonvale::scene {

class SceneObject;

class Slider : public Selectable {
  public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    Slider() = default;
    Slider(float minValue, float maxValue, float value = 0.0f, bool wholeNumbers = false);
    Slider(const Slider& o) = default;

    float minValue() const { return min_; }
    float maxValue() const { return max_; }
    void setMinValue(float v);
    void setMaxValue(float v);
    bool wholeNumbers() const { return whole_; }
    void setWholeNumbers(bool on);

    float value() const { return value_; }
    // Clamps (and rounds) then fires onValueChanged if the stored value changes.
    void setValue(float v);
    void setValueWithoutNotify(float v);
    // The value as a fraction 0..1 of the range.
    float normalizedValue() const;
    void setNormalizedValue(float t);
    Signal<float> onValueChanged;

    Direction direction() const { return direction_; }
    void setDirection(Direction d);
    // The fill's anchors span from the start to the value; the handle's anchors sit at the value.
    SceneObject* fillRect() const { return fill_.get(); }
    void setFillRect(SceneObject* o);
    SceneObject* handleRect() const { return handle_.get(); }
    void setHandleRect(SceneObject* o);

    bool handlesDrag() const override { return interactable(); }
    void onPointerDown(const PointerEvent& e) override;
    void onDrag(const PointerEvent& e) override;
    void onCloned(const CloneMap& map) override;

  private:
    float clampValue(float v) const;
    void set(float v, bool notify);
    void updateVisuals();
    float valueAt(Vec2 world) const;

    float min_ = 0.0f;
    float max_ = 1.0f;
    float value_ = 0.0f;
    bool whole_ = false;
    Direction direction_ = Direction::LeftToRight;
    ObjectRef fill_;
    ObjectRef handle_;
    float grabOffset_ = 0.0f; // fraction between the press point and the handle, kept in a drag
};

} // namespace tonvale::scene
