/*
 * Labels a song menu entry and, when it is pressed, passes its number to the controller.
 */
#include "shell/ButtonSong.h"

#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Text.h"
#include "shell/Main.h"

void ButtonSong::init(int value, const std::string& songName) {
    this->value = value;
    gameObject().child(0).requireComponent<tonvale::scene::Text>().setText(songName);
}

void ButtonSong::_on_pressed() {
    // Without a prior init, value is still 0, which starts free play.
    scene().find("Main Camera").requireComponent<Main>()._on_chooseSong(value);
}
