/*
 * Samples the click condition before the base handles the release, and emits last.
 */
#include "platform/scene/Button.h"

namespace tonvale::scene {

void Button::onPointerUp(const PointerEvent& e, bool over) {
    bool click = isPressed() && over && interactable();
    Selectable::onPointerUp(e, over);
    if (click)
        onClick.emit();
}

} // namespace tonvale::scene
