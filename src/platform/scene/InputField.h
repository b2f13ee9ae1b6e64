#pragma once
// InputField: editable one-line text. A press focuses it; while focused, typed text is appended
// and "Backspace" removes the last character; "Return"/"Enter" or a press elsewhere ends the
// edit (onEndEdit), "Escape" too. The text component (optional) shows the text, the
// placeholder (optional) is shown while the text is empty.

#include "platform/scene/ObjectRef.h"
#include "platform/scene/Selectable.h"
#include "platform/scene/Signal.h"

#include <string>

namespace tonvale::scene {

class SceneObject;

class InputField : public Selectable {
  public:
    InputField() = default;
    InputField(const InputField& o);
    ~InputField() override;

    const std::string& text() const { return text_; }
    // Fires onValueChanged when the text changes (cut to characterLimit first).
    void setText(std::string text);
    void setTextWithoutNotify(std::string text);
    Signal<const std::string&> onValueChanged;
    Signal<const std::string&> onEndEdit;

    // Most characters (code points) kept; 0 = no limit.
    int characterLimit() const { return limit_; }
    void setCharacterLimit(int n);

    SceneObject* textComponent() const { return textObj_.get(); }
    void setTextComponent(SceneObject* o);
    SceneObject* placeholder() const { return placeholder_.get(); }
    void setPlaceholder(SceneObject* o);

    bool isFocused() const;
    void activateInputField();
    void deactivateInputField();

    // Keyboard input while focused (the scene routes them here).
    void onKey(const std::string& name);
    void onText(const std::string& utf8);

    void onPointerDown(const PointerEvent& e) override;
    void onDisable() override;
    void onCloned(const CloneMap& map) override;

  private:
    friend class Scene;
    void changed(std::string text, bool notify);
    void refreshView();
    void focusLost(); // called by the scene

    std::string text_;
    int limit_ = 0;
    ObjectRef textObj_;
    ObjectRef placeholder_;
};

} // namespace tonvale::scene
