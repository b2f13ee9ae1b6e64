/*
 * Drives the canvas's children by index, looking them up at each call except for the slider, which
 * the constructor finds once and keeps.
 */
#include "shell/ProgressScreen.h"

#include "platform/scene/SceneObject.h"
#include "platform/scene/Slider.h"
#include "platform/scene/Text.h"

using tonvale::scene::SceneObject;

namespace {
void setText(SceneObject& o, const std::string& text) {
    if (auto* t = o.getComponent<tonvale::scene::Text>())
        t->setText(text);
}
} // namespace

ProgressScreen::ProgressScreen(SceneObject* canvas) : canvas_(canvas) {
    if (canvas_)
        slider_ = canvas_->child(1).getComponent<tonvale::scene::Slider>();
}

void ProgressScreen::show(const std::string& title, bool cancellable) {
    if (!canvas_)
        return;
    canvas_->setActive(true);
    // The same canvas serves every run, so the last run's progress and detail are cleared here.
    setProgress(0.0f);
    setText(canvas_->child(2), title);
    setDetail("");
    canvas_->child(4).setActive(cancellable);
}

void ProgressScreen::setProgress(float percent) {
    // slider_ stays null when there is no canvas, so this one check covers that case too.
    if (slider_)
        slider_->setValue(percent);
}

void ProgressScreen::setDetail(const std::string& detail) {
    if (canvas_)
        setText(canvas_->child(3), detail);
}

void ProgressScreen::hide() {
    if (canvas_)
        canvas_->setActive(false);
}

bool ProgressScreen::isShown() const {
    return canvas_ && canvas_->activeSelf();
}

SceneObject* ProgressScreen::cancelButton() const {
    return canvas_ ? &canvas_->child(4) : nullptr;
}
