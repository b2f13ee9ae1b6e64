/*
 * Fills a list row with its own copy of a song and, when pressed, starts that song's download.
 */
#include "online/WorldSong.h"

#include "online/WorldCanvas.h"
#include "platform/scene/CloneMap.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Text.h"

void WorldSong::show(const WorldSongInfo& data) {
    _data = data;
    if (TextSongName)
        TextSongName->setText(_data.n);
    if (TextAuthor)
        TextAuthor->setText(_data.a);
}

void WorldSong::_on_Pressed() {
    scene().find("WorldCanvas").requireComponent<WorldCanvas>().playWorldSong(_data.i, _data.n);
}

// The copied pointers still lead to the template's texts; unmapped, show would write there.
void WorldSong::onCloned(const tonvale::scene::CloneMap& map) {
    TextSongName = map.map(TextSongName);
    TextAuthor = map.map(TextAuthor);
}
