#pragma once
// Selectable: the base of the widgets a pointer presses. A widget that is not interactable
// ignores pointers; code can still set its value.

#include "platform/scene/Component.h"

namespace tonvale::scene {

class Selectable : public Component {
public:
    bool interactable() const { return interactable_; }
    void setInteractable(bool on) { interactable_ = on; }
    // True from a press on the widget until its release or cancel.
    bool isPressed() const { return pressedBy_ >= 0; }

    bool handlesPress() const override { return interactable_; }
    void onPointerDown(const PointerEvent& e) override { pressedBy_ = e.pointerId; }
    void onPointerUp(const PointerEvent& e, bool over) override { pressedBy_ = -1; }
    void onPointerCancel(const PointerEvent& e) override { pressedBy_ = -1; }
    void onDisable() override { pressedBy_ = -1; }

protected:
    Selectable() = default;
    Selectable(const Selectable& o) : Component(o), interactable_(o.interactable_) {}

    int pressedBy_ = -1;

private:
    bool interactable_ = true;
};

} // namespace tonvale::scene
