/*
 * Keeps one line of editable text and mirrors it into a label and a placeholder. Typed text,
 * Backspace and setter calls all go through changed(), which cuts to the limit, stores, refreshes
 * the view and then notifies. Focus is held by the scene: this code asks for it or gives it up,
 * and focusLost() ends the edit.
 */
#include "platform/scene/InputField.h"

#include "platform/scene/CloneMap.h"
#include "platform/scene/Graphic.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Text.h"

namespace tonvale::scene {

namespace {
// In UTF-8 the bytes after a character's first look like 10xxxxxx: for "é" (C3 A9), A9 & C0 gives
// 80 but C3 & C0 gives C0.
bool continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Cuts s to at most n code points (n > 0).
void limitCodePoints(std::string& s, int n) {
    int count = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (continuation(static_cast<unsigned char>(s[i])))
            continue;
        // Cuts only where a further character starts, so the last one kept stays whole: "aéb" with
        // n = 2 is cut at byte 3.
        if (count == n) {
            s.resize(i);
            return;
        }
        ++count;
    }
}
} // namespace

InputField::InputField(const InputField& o)
    : Selectable(o), onValueChanged(o.onValueChanged), onEndEdit(o.onEndEdit), text_(o.text_),
      limit_(o.limit_), textObj_(o.textObj_), placeholder_(o.placeholder_) {}

InputField::~InputField() = default; // the scene forgets a focused field that goes

void InputField::setText(std::string text) {
    changed(std::move(text), true);
}

void InputField::setTextWithoutNotify(std::string text) {
    changed(std::move(text), false);
}

void InputField::changed(std::string text, bool notify) {
    if (limit_ > 0)
        limitCodePoints(text, limit_);
    // Compared after the cut, so typing at the limit fires nothing.
    if (text == text_)
        return;
    text_ = std::move(text);
    refreshView();
    if (notify)
        onValueChanged.emit(text_);
}

void InputField::setCharacterLimit(int n) {
    limit_ = n < 0 ? 0 : n;
    if (limit_ > 0) {
        // Cutting text_ in place would make changed() see no difference and skip the view and the
        // signal.
        std::string t = text_;
        limitCodePoints(t, limit_);
        changed(std::move(t), true);
    }
}

void InputField::setTextComponent(SceneObject* o) {
    textObj_ = o;
    refreshView();
}

void InputField::setPlaceholder(SceneObject* o) {
    placeholder_ = o;
    refreshView();
}

bool InputField::isFocused() const {
    return gameObjectOrNull() && scene().focusedInput() == this;
}

void InputField::activateInputField() {
    if (isActiveAndEnabled() && interactable())
        scene().setFocus(this);
}

void InputField::deactivateInputField() {
    // Without this check, disabling an idle field would end another field's edit.
    if (isFocused())
        scene().setFocus(nullptr);
}

void InputField::focusLost() {
    onEndEdit.emit(text_);
}

void InputField::onKey(const std::string& name) {
    if (name == "Backspace") {
        if (text_.empty())
            return;
        std::string t = text_;
        std::size_t i = t.size() - 1;
        // Steps back to the character's first byte: "aé" goes from byte 2 to byte 1 and leaves
        // "a".
        while (i > 0 && continuation(static_cast<unsigned char>(t[i])))
            --i;
        t.resize(i);
        setText(std::move(t));
    } else if (name == "Return" || name == "Enter" || name == "KeypadEnter" || name == "Escape") {
        deactivateInputField();
    }
}

void InputField::onText(const std::string& utf8) {
    // One line only: line breaks in pasted text are dropped.
    std::string add;
    add.reserve(utf8.size());
    for (char c : utf8) {
        if (c != '\n' && c != '\r')
            add.push_back(c);
    }
    if (add.empty())
        return;
    setText(text_ + add);
}

void InputField::refreshView() {
    if (textObj_) {
        if (auto* t = textObj_->getComponent<Text>())
            t->setText(text_);
    }
    if (placeholder_)
        placeholder_->setActive(text_.empty());
}

void InputField::onPointerDown(const PointerEvent& e) {
    Selectable::onPointerDown(e);
    activateInputField();
}

void InputField::onDisable() {
    Selectable::onDisable();
    deactivateInputField();
}

void InputField::onCloned(const CloneMap& map) {
    Selectable::onCloned(map);
    onValueChanged.remap(map);
    onEndEdit.remap(map);
    // Until here the copy's references point at the original's objects.
    textObj_ = map.map(textObj_.get());
    placeholder_ = map.map(placeholder_.get());
}

} // namespace tonvale::scene
