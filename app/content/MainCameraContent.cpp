#include "content/SceneRoots.h"

#include "content/ContentKit.h"
#include "content/ScreenLayout.h"
#include "keyboard/MidiKeyboardInput.h"
#include "keyboard/ObjectPooler.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Scene.h"
#include "shell/ComputerKeyboardPlayer.h"
#include "shell/Main.h"
#include "song/SongNoteBuilder.h"

// "Main Camera": the camera, the controller, the song engine, the MIDI and computer-keyboard
// players, and the blast-effect pool (child 0).

namespace tonvale::content {

using tonvale::scene::Button;
using tonvale::scene::Scene;
using tonvale::scene::TextAlignment;
using tonvale::scene::Toggle;

Main& buildMainCamera(Scene& scene, const Templates& t) {
    SceneObject& camera = scene.createRoot("Main Camera", -50);
    camera.addComponent<tonvale::scene::Camera>(HALF_HEIGHT);
    Main& main = camera.addComponent<Main>();
    main.MarimbaTextures = {"art/bar_wood", "art/bar_metal", "art/bar_tube"};
    camera.addComponent<SongNoteBuilder>();
    // The other ways in to the bars: MIDI controllers and the computer keyboard.
    camera.addComponent<MidiKeyboardInput>();
    camera.addComponent<ComputerKeyboardPlayer>();
    SceneObject& blastPool = camera.addChild("BlastEffectPool");
    blastPool.addComponent<ObjectPooler>(t.blastEffect, 8);
    return main;
}

} // namespace tonvale::content
