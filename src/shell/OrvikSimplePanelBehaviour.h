#pragma once
// OrvikSimplePanelBehaviour: the generic dialog on a dialog panel object. It shows a title, a
// message and up to three buttons, and reports the button pressed to one callback: -1 left,
// 0 centre, 1 right. Every question and result the app puts to the user goes through one.
//
// Panel object: 0 -> 0 the title label, 1 the message label, 2, 3, 4 the left, centre and right
// buttons, each -> 0 its label. The scene binds the three buttons to the _on_Button*_pressed
// handlers. Main thread only.

#include "platform/scene/Behaviour.h"

#include <functional>
#include <optional>
#include <string>

class OrvikSimplePanelBehaviour : public tonvale::scene::Behaviour {
  public:
    static constexpr int BUTTON_LEFT = -1;
    static constexpr int BUTTON_CENTER = 0;
    static constexpr int BUTTON_RIGHT = 1;

    // Takes the button id; may be empty.
    std::function<void(int)> callback;

    // Fills and shows the dialog. A button whose text is none is hidden; an empty text shows a
    // button with an empty label. Replaces whatever dialog the panel showed, whose callback is
    // then never called.
    void init(const std::string& title, const std::string& text,
              const std::optional<std::string>& buttonLeft,
              const std::optional<std::string>& buttonCenter,
              const std::optional<std::string>& buttonRight, std::function<void(int)> callback);
    // Hides the dialog without an answer.
    void hide();
    // True while the dialog is up.
    bool isShowing() const;

    void _on_ButtonLeft_pressed() { press(BUTTON_LEFT); }
    void _on_ButtonCenter_pressed() { press(BUTTON_CENTER); }
    void _on_ButtonRight_pressed() { press(BUTTON_RIGHT); }

  private:
    void press(int id);
};
