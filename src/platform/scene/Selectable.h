#pragma once
// Selectable: the base of the widgets a pointer presses. A widget that is not interactable
// ignores pointers; code can still set its value. With the colour-tint transition (the
// default) its target graphic (by default the Graphic on its own object) is tinted while
// pressed and while not interactable.

#include "platform/scene/Color.h"
#include "platform/scene/Component.h"
#include "platform/scene/ObjectRef.h"

namespace tonvale::scene {

class Graphic;

class Selectable : public Component {
  public:
    enum class Transition { None, ColorTint };

    bool interactable() const { return interactable_; }
    void setInteractable(bool on);
    // True from a press on the widget until its release or cancel.
    bool isPressed() const { return pressedBy_ >= 0; }

    // Set before the widget is pressed or made non-interactable.
    Transition transition = Transition::ColorTint;
    Color normalColor = Color::white();
    Color pressedColor{0.784f, 0.784f, 0.784f, 1.0f};
    Color disabledColor{0.784f, 0.784f, 0.784f, 0.5f};
    // The graphic that shows the state (null: the Graphic on this object, if any).
    Graphic* targetGraphic() const;
    void setTargetGraphic(Graphic* g);

    bool handlesPress() const override { return interactable_; }
    void onPointerDown(const PointerEvent& e) override;
    void onPointerUp(const PointerEvent& e, bool over) override;
    void onPointerCancel(const PointerEvent& e) override;
    void onEnable() override { refreshTint(); }
    void onDisable() override;
    void onCloned(const CloneMap& map) override;

  protected:
    Selectable() = default;
    Selectable(const Selectable& o);

    int pressedBy_ = -1;

  private:
    void refreshTint();

    bool interactable_ = true;
    ComponentRef<Graphic> target_;
};

} // namespace tonvale::scene
