#pragma once
// Toggle: an on/off switch flipped by a click. In a ToggleGroup at most one member is on;
// unless the group allows switching off, clicking the member that is on leaves it on.
// `graphic` (optional) is the object shown while on (a check mark).

#include "platform/scene/ObjectRef.h"
#include "platform/scene/Selectable.h"
#include "platform/scene/Signal.h"

namespace tonvale::scene {

class ToggleGroup;
class SceneObject;

class Toggle : public Selectable {
  public:
    Toggle() = default;
    explicit Toggle(bool isOn) : isOn_(isOn) {}
    Toggle(const Toggle& o);
    ~Toggle() override;

    bool isOn() const { return isOn_; }
    // Fires onValueChanged when the value changes; turning on switches the group's other
    // members off (each firing its own event).
    void setIsOn(bool on);
    // Changes the value (and the check mark) without any event and without touching the group.
    void setIsOnWithoutNotify(bool on);
    Signal<bool> onValueChanged;

    ToggleGroup* group() const { return group_; }
    // Joins a group (null: leaves it). Joining while on switches the group's other members off.
    void setGroup(ToggleGroup* group);

    SceneObject* graphic() const { return graphic_.get(); }
    void setGraphic(SceneObject* g);

    void onPointerUp(const PointerEvent& e, bool over) override;
    void onCloned(const CloneMap& map) override;

  private:
    friend class ToggleGroup;
    void forgetGroup() { group_ = nullptr; }
    void apply(bool on, bool notify);
    void showGraphic();

    bool isOn_ = false;
    ToggleGroup* group_ = nullptr;
    ObjectRef graphic_;
    ToggleGroup* pendingGroup_ = nullptr; // a copy's group until its clone hook runs
};

} // namespace tonvale::scene
