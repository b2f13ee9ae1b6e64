#include "content/TonvaleScene.h"

#include "content/SceneRoots.h"
#include "platform/scene/Signal.h"
#include "shell/Main.h"

// The roots are built in the order their builders need each other: the templates first (the
// pools clone them), the camera with the controller next (every other root sets references on
// it), the settings after the toolbar whose toggle opens them.
void buildTonvaleScene(tonvale::scene::Scene& scene, const TonvaleSceneServices& services) {
    using namespace tonvale::content;
    const Templates t = buildTemplates(scene);
    Main& main = buildMainCamera(scene, t);
    buildMarimbaCanvas(scene, main, t);
    buildPassageCanvas(scene);
    tonvale::scene::Toggle& settingToggle = buildUICanvas(scene, main, t);
    buildSettingCanvas(scene, main, settingToggle);
    buildWorldCanvas(scene, main, t);
    buildExportCanvas(scene, main);
    // A window that changes size keeps the keyboard fitted to the screen.
    services.screenResized.connect([&main](tonvale::scene::Vec2) { main.fitToScreen(); });
}
