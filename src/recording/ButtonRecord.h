#pragma once
// ButtonRecord: one row of the recordings or exports list, a cell the list view makes from the
// list's template. TextRecordName shows the file name; `type` says which folder it is in. The
// scene binds the cell's button to _on_pressed.

#include "platform/scene/Behaviour.h"

#include <string>

namespace tonvale::scene {
class Text;
}

class ButtonRecord : public tonvale::scene::Behaviour {
  public:
    static constexpr int TYPE_RECORD = 0;
    static constexpr int TYPE_EXPORT = 1;

    tonvale::scene::Text* TextRecordName = nullptr; // set in the scene
    int type = TYPE_RECORD;

    // Stores type and shows recordName.
    void init(const std::string& recordName, int type);
    // Opens the row's file in the player console through the controller on "Main Camera".
    void _on_pressed();

    void onCloned(const tonvale::scene::CloneMap& map) override;
};
