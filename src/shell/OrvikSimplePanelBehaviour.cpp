/*
 * Fills a panel's labels and buttons by child position, then shows it. The panel's own active flag
 * is the only record of whether a dialog is up. A press hides the panel before calling the stored
 * callback, so a dialog opened from that callback stays on screen.
 */
#include "shell/OrvikSimplePanelBehaviour.h"

#include "platform/scene/SceneObject.h"
#include "platform/scene/Text.h"

using tonvale::scene::SceneObject;

namespace {
void setLabel(SceneObject& o, const std::string& text) {
    o.requireComponent<tonvale::scene::Text>().setText(text);
}
} // namespace

void OrvikSimplePanelBehaviour::init(const std::string& title, const std::string& text,
                                     const std::optional<std::string>& buttonLeft,
                                     const std::optional<std::string>& buttonCenter,
                                     const std::optional<std::string>& buttonRight,
                                     std::function<void(int)> callback) {
    SceneObject& panel = gameObject();
    setLabel(panel.child(0).child(0), title);
    setLabel(panel.child(1), text);
    const std::optional<std::string>* labels[] = {&buttonLeft, &buttonCenter, &buttonRight};
    for (int i = 0; i < 3; ++i) {
        // Children 2, 3 and 4 pair with labels[0] to labels[2]: i = 1 takes child 3 and
        // buttonCenter.
        SceneObject& button = panel.child(2 + i);
        const std::optional<std::string>& label = *labels[i];
        // Set both ways on every init, since the previous dialog may have hidden this button.
        button.setActive(label.has_value());
        if (label)
            setLabel(button.child(0), *label);
    }
    this->callback = std::move(callback);
    panel.setActive(true);
}

void OrvikSimplePanelBehaviour::hide() {
    gameObject().setActive(false);
}

bool OrvikSimplePanelBehaviour::isShowing() const {
    return gameObject().activeSelf();
}

void OrvikSimplePanelBehaviour::press(int id) {
    hide();
    // The answer may open the next dialog on this panel, replacing the callback being called.
    if (auto answer = callback)
        answer(id);
}
