#include "platform/scene/Toggle.h"

#include "platform/scene/CloneMap.h"
#include "platform/scene/Graphic.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/ToggleGroup.h"

namespace tonvale::scene {

Toggle::Toggle(const Toggle& o)
    : Selectable(o), onValueChanged(o.onValueChanged), isOn_(o.isOn_), group_(nullptr),
      graphic_(o.graphic_) {
    // the group is joined in onCloned(), once the copy knows which group it belongs to
    pendingGroup_ = o.group_;
}

Toggle::~Toggle() {
    if (group_)
        group_->unregisterToggle(*this);
}

void Toggle::setIsOn(bool on) {
    apply(on, true);
}

void Toggle::setIsOnWithoutNotify(bool on) {
    isOn_ = on;
    showGraphic();
}

void Toggle::apply(bool on, bool notify) {
    if (isOn_ == on)
        return;
    // A group that may not be empty keeps its last member on.
    if (!on && group_ && !group_->allowSwitchOff()) {
        bool otherOn = false;
        for (Toggle* t : group_->toggles())
            otherOn = otherOn || (t != this && t->isOn());
        if (!otherOn)
            return;
    }
    isOn_ = on;
    showGraphic();
    // Switch the others off first, so listeners of this toggle see the group settled.
    if (on && group_)
        group_->notifyToggleOn(*this);
    if (notify)
        onValueChanged.emit(on);
}

void Toggle::setGroup(ToggleGroup* group) {
    if (group_ == group)
        return;
    if (group_)
        group_->unregisterToggle(*this);
    group_ = group;
    if (group_) {
        group_->registerToggle(*this);
        if (isOn_)
            group_->notifyToggleOn(*this);
    }
}

void Toggle::setGraphic(SceneObject* g) {
    graphic_ = g;
    showGraphic();
}

void Toggle::showGraphic() {
    if (!graphic_)
        return;
    // The check mark is hidden by turning its drawing off, so the object keeps its layout.
    for (int i = 0; i < graphic_->componentCount(); ++i) {
        Component& c = graphic_->component(i);
        if (c.isGraphic())
            c.setEnabled(isOn_);
    }
}

void Toggle::onPointerUp(const PointerEvent& e, bool over) {
    bool click = isPressed() && over && interactable();
    Selectable::onPointerUp(e, over);
    if (!click)
        return;
    if (isOn_ && group_ && !group_->allowSwitchOff())
        return;
    setIsOn(!isOn_);
}

void Toggle::onCloned(const CloneMap& map) {
    Selectable::onCloned(map);
    onValueChanged.remap(map);
    graphic_ = map.map(graphic_.get());
    ToggleGroup* g = map.map(pendingGroup_);
    pendingGroup_ = nullptr;
    if (g) {
        group_ = g;
        g->registerToggle(*this);
    }
}

} // namespace tonvale::scene
