/*
 * Two pieces of state, the pressing pointer's id and the interactable flag, decide one tint on the
 * target graphic. The pointer and enable handlers and setInteractable() change that state first
 * and then call refreshTint(), which works the tint out from the current state alone.
 */
#include "platform/scene/Selectable.h"

#include "platform/scene/CloneMap.h"
#include "platform/scene/Graphic.h"
#include "platform/scene/SceneObject.h"

namespace tonvale::scene {

// The press is not copied, so a copy starts unpressed. Its target_ still refers to the source's
// graphic until onCloned() maps it.
Selectable::Selectable(const Selectable& o)
    : Component(o), transition(o.transition), normalColor(o.normalColor),
      pressedColor(o.pressedColor), disabledColor(o.disabledColor), interactable_(o.interactable_),
      target_(o.target_) {}

void Selectable::setInteractable(bool on) {
    if (interactable_ == on)
        return;
    interactable_ = on;
    if (!on)
        pressedBy_ = -1;
    refreshTint();
}

Graphic* Selectable::targetGraphic() const {
    if (Graphic* g = target_.get())
        return g;
    return gameObjectOrNull() ? gameObject().getComponent<Graphic>() : nullptr;
}

void Selectable::setTargetGraphic(Graphic* g) {
    // This runs before target_ changes, because targetGraphic() reads target_; otherwise the old
    // graphic would keep its last tint.
    if (Graphic* old = targetGraphic(); old && old != g && transition == Transition::ColorTint) {
        old->setTint(Color::white());
    }
    target_ = g;
    refreshTint();
}

void Selectable::refreshTint() {
    if (transition != Transition::ColorTint)
        return;
    Graphic* g = targetGraphic();
    if (!g)
        return;
    // Not interactable takes precedence over pressed.
    if (!interactable_) {
        g->setTint(disabledColor);
    } else if (pressedBy_ >= 0) {
        g->setTint(pressedColor);
    } else {
        g->setTint(normalColor);
    }
}

void Selectable::onPointerDown(const PointerEvent& e) {
    pressedBy_ = e.pointerId;
    refreshTint();
}

void Selectable::onPointerUp(const PointerEvent&, bool) {
    pressedBy_ = -1;
    refreshTint();
}

void Selectable::onPointerCancel(const PointerEvent&) {
    pressedBy_ = -1;
    refreshTint();
}

void Selectable::onDisable() {
    pressedBy_ = -1;
    refreshTint();
}

void Selectable::onCloned(const CloneMap& map) {
    if (target_)
        target_ = map.map(target_.get());
}

} // namespace tonvale::scene
