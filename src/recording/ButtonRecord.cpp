/*
 * Fills one list row and, when the row is pressed, passes the file name on its label to the
 * controller, with the row's type choosing the export or the record handler. The label is where
 * the row keeps the name.
 */
#include "recording/ButtonRecord.h"

#include "platform/scene/CloneMap.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Text.h"
#include "shell/Main.h"

void ButtonRecord::init(const std::string& recordName, int type) {
    this->type = type;
    if (TextRecordName)
        TextRecordName->setText(recordName);
}

void ButtonRecord::_on_pressed() {
    if (!TextRecordName)
        return;
    Main& main = scene().find("Main Camera").requireComponent<Main>();
    // A copy: opening the file may recycle this very cell.
    const std::string name = TextRecordName->text();
    if (type == TYPE_EXPORT) {
        main._on_chooseExport(name, type);
    } else if (type == TYPE_RECORD) {
        main._on_chooseRecord(name, type);
    }
}

void ButtonRecord::onCloned(const tonvale::scene::CloneMap& map) {
    // Without this remapping the copy would keep the label pointer of the row it was cloned from.
    TextRecordName = map.map(TextRecordName);
}
