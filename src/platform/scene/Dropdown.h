#pragma once
// Dropdown: a choice among text options. A click opens the list of options as a new root
// "Dropdown List" drawn over everything: child 0 "Blocker" covers the screen, child 1 "Items"
// is a scrolling list under the drop-down (over it when the camera's view has more room
// there) whose entries "Item 0", "Item 1", ... (in
// "Dropdown List/Items/Content") are buttons with a Text child. Choosing an entry sets the value
// and closes the list; a tap on the blocker closes it unchanged. The caption (optional) shows
// the chosen option's text.

#include "platform/scene/Color.h"
#include "platform/scene/ObjectRef.h"
#include "platform/scene/Selectable.h"
#include "platform/scene/Signal.h"

#include <string>
#include <vector>

namespace tonvale::scene {

class SceneObject;

class Dropdown : public Selectable {
  public:
    Dropdown() = default;
    Dropdown(const Dropdown& o);
    ~Dropdown() override;

    const std::vector<std::string>& options() const { return options_; }
    // Replaces the options; the value is clamped into range without an event.
    void setOptions(std::vector<std::string> options);
    void addOptions(const std::vector<std::string>& more);
    void clearOptions();

    // Index of the chosen option (0 when there are none).
    int value() const { return value_; }
    // Clamped to the options; fires onValueChanged when it changes.
    void setValue(int v);
    void setValueWithoutNotify(int v);
    Signal<int> onValueChanged;

    // The object whose Text shows the chosen option (optional).
    SceneObject* captionText() const { return caption_.get(); }
    void setCaptionText(SceneObject* o);

    // Look of the list: entry height (layout units), most entries visible at once (the rest
    // scroll), colours and font size.
    float itemHeight = 60.0f;
    int maxVisibleItems = 8;
    Color listColor{0.15f, 0.15f, 0.18f, 0.97f};
    Color itemColor{0.25f, 0.25f, 0.3f, 1.0f};
    Color selectedItemColor{0.35f, 0.5f, 0.8f, 1.0f};
    Color itemTextColor = Color::white();
    float fontSize = 28.0f;

    bool isExpanded() const { return list_ != nullptr; }
    void show();
    void hide();
    // The open list's root (null when closed).
    SceneObject* listObject() const { return list_; }

    void onPointerUp(const PointerEvent& e, bool over) override;
    void onDisable() override;
    void onCloned(const CloneMap& map) override;

  private:
    friend class DropdownList;
    void choose(int index);
    void refreshCaption();

    std::vector<std::string> options_;
    int value_ = 0;
    ObjectRef caption_;
    SceneObject* list_ = nullptr;
};

} // namespace tonvale::scene
