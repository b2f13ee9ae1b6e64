#include "shell/ComputerKeyboardPlayer.h"

#include "keyboard/Marimba.h"
#include "keyboard/MarimbaBar.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Scrollbar.h"
#include "shell/Main.h"

#include <algorithm>
#include <iterator>

using tonvale::scene::SceneObject;

void ComputerKeyboardPlayer::start() {
    main_ = gameObject().getComponent<Main>();
    scene().onKeyState.connect(this, &ComputerKeyboardPlayer::onKeyState);
    scene().onKey.connect(this, &ComputerKeyboardPlayer::onKey);
}

std::vector<MarimbaBar*> ComputerKeyboardPlayer::naturalsInView() const {
    std::vector<MarimbaBar*> out;
    const tonvale::scene::Camera* camera = scene().mainCamera();
    if (!camera)
        return out;
    // The part of the screen the keyboard's scroll view covers: it starts a margin in from the
    // screen's left edge, where the lowest bar stands when scrolled to the start, so that a
    // scroll by an octave moves the keys by an octave too.
    const tonvale::scene::Rect screen = camera->viewRect();
    float left = screen.xMin();
    float right = screen.xMax();
    const SceneObject* content =
        main_ ? main_->marimbaScrollViewContentRectTransform : nullptr;
    if (content && content->parent()) {
        const auto corners = content->parent()->worldCorners();
        left = std::max(left, corners[0].x);
        right = std::min(right, corners[2].x);
    }
    for (MarimbaBar* bar : Main::MarimbaBars) {
        if (!bar || Marimba::isBlackNote(bar->Midi) || !bar->gameObject().activeInHierarchy())
            continue;
        const auto corners = bar->gameObject().worldCorners();
        const float middle = (corners[0].x + corners[2].x) * 0.5f;
        if (middle >= left && middle <= right)
            out.push_back(bar);
    }
    // MarimbaBars is indexed by note, so the list is in order already.
    return out;
}

MarimbaBar* ComputerKeyboardPlayer::barForKey(std::string_view key) const {
    const auto natural = std::find(std::begin(NATURAL_KEYS), std::end(NATURAL_KEYS), key);
    const auto accidental = std::find(std::begin(ACCIDENTAL_KEYS), std::end(ACCIDENTAL_KEYS), key);
    if (natural == std::end(NATURAL_KEYS) && accidental == std::end(ACCIDENTAL_KEYS))
        return nullptr;
    const std::vector<MarimbaBar*> naturals = naturalsInView();
    if (natural != std::end(NATURAL_KEYS)) {
        const auto i = std::size_t(natural - std::begin(NATURAL_KEYS));
        return i < naturals.size() ? naturals[i] : nullptr;
    }
    const auto i = std::size_t(accidental - std::begin(ACCIDENTAL_KEYS));
    if (i + 1 >= naturals.size() || naturals[i + 1]->Midi - naturals[i]->Midi != 2)
        return nullptr;
    return Main::MarimbaBars[std::size_t(naturals[i]->Midi + 1 - MarimbaBar::MIDI_C3)];
}

void ComputerKeyboardPlayer::onKeyState(const std::string& key, bool down) {
    const auto held = std::find_if(held_.begin(), held_.end(),
                                   [&](const auto& entry) { return entry.first == key; });
    if (!down) {
        // The bar the key struck, wherever the view has gone since.
        if (held != held_.end()) {
            MarimbaBar* bar = held->second;
            held_.erase(held);
            bar->release();
        }
        return;
    }
    MarimbaBar* bar = barForKey(key);
    // A dialog or the loading screen over the bar keeps the key from it, as it would a finger.
    if (!bar || !bar->isOpenToFingers())
        return;
    if (held == held_.end())
        held_.emplace_back(key, bar);
    else
        held->second = bar; // its release was lost (the window lost focus while it was down)
    bar->tap(1.0f);
}

void ComputerKeyboardPlayer::onKey(const std::string& key) {
    // Under a dialog or the loading screen no finger reaches the overview strip either.
    if ((key == "PageUp" || key == "PageDown") && !isScrollBarOpenToFingers())
        return;
    if (key == "PageUp")
        scrollByOctaves(1);
    else if (key == "PageDown")
        scrollByOctaves(-1);
}

bool ComputerKeyboardPlayer::isScrollBarOpenToFingers() const {
    if (!main_ || !main_->positionScrollBar)
        return false;
    const SceneObject& bar = main_->positionScrollBar->gameObject();
    const auto corners = bar.worldCorners();
    const SceneObject* hit = scene().hitTest((corners[0] + corners[2]) * 0.5f);
    return hit && hit->isChildOf(bar);
}

void ComputerKeyboardPlayer::scrollByOctaves(int octaves) {
    if (!main_ || !main_->positionScrollBar || !main_->marimbaScrollViewContentRectTransform)
        return;
    tonvale::scene::Scrollbar& scrollbar = *main_->positionScrollBar;
    // The scroll bar's whole travel moves the content by its width less the part on screen.
    const float travel =
        main_->marimbaScrollViewContentRectTransform->size().x * (1.0f - scrollbar.size());
    if (travel <= 0.0f)
        return;
    const float octave = MarimbaBar::positionX(MarimbaBar::MIDI_C3 + 12, Marimba::Type) -
                         MarimbaBar::positionX(MarimbaBar::MIDI_C3, Marimba::Type);
    scrollbar.setValue(std::clamp(scrollbar.value() + float(octaves) * octave / travel, 0.0f, 1.0f));
}
