/*
 * Writes the clock into the Text beside it on each update, and does nothing when there is none.
 */
#include "DemoTimeLabel.h"

#include "platform/scene/SceneObject.h"
#include "platform/scene/Text.h"

#include <cstdio>

namespace tonvale::app {

void DemoTimeLabel::update() {
    if (auto* text = gameObject().getComponent<scene::Text>()) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.3f", time());
        text->setText(buffer);
    }
}

} // namespace tonvale::app
