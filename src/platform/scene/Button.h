#pragma once
// Button: onClick fires when a pointer presses and releases on it (or its children), unless the
// press turned into a drag of something else.

#include "platform/scene/Selectable.h"
#include "platform/scene/Signal.h"

namespace tonvale::scene {

class Button : public Selectable {
  public:
    Signal<> onClick;

    // Fires onClick as a click would (interactable or not).
    void click() { onClick.emit(); }

    void onPointerUp(const PointerEvent& e, bool over) override;
    void onCloned(const CloneMap& map) override {
        Selectable::onCloned(map);
        onClick.remap(map);
    }
};

} // namespace tonvale::scene
