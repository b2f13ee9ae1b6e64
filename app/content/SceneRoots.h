#pragma once
// SceneRoots: one builder per root object of the scene. buildTonvaleScene calls them in this
// order; each fills its root and sets the controller's references into it.
//
//   "Templates"      hidden templates of pooled objects, menu entries and list cells
//   "Main Camera"    camera, Main; 0 blast-effect pool
//   "MarimbaCanvas"  0 backdrop, 1 keyboard scroll view (-> 0 content: 3 frame pieces, 42 bars),
//                    2 circle-marker pool, 3 sub-rectangle pool, 4 mallet pool
//   "PassageCanvas"  the strip along the screen's top while a song plays (the A-B loop)
//   "UICanvas"       the toolbar along the bottom and the panels hanging from it (0..22)
//   "SettingCanvas"  settings and the reverb panel
//   "WorldCanvas"    the online catalogue
//   "ExportCanvas"   the progress screen over everything while long work runs

class Main;
namespace tonvale::scene {
class Scene;
class SceneObject;
class Toggle;
} // namespace tonvale::scene

namespace tonvale::content {

struct Templates {
    scene::SceneObject* circleMarker;
    scene::SceneObject* subRect;
    scene::SceneObject* blastEffect;
    scene::SceneObject* mallet;
    scene::SceneObject* buttonSong;
    scene::SceneObject* buttonRecord;
    scene::SceneObject* worldSong;
    scene::SceneObject* otherAppInfo;
};

Templates buildTemplates(scene::Scene& scene);
Main& buildMainCamera(scene::Scene& scene, const Templates& t);
void buildMarimbaCanvas(scene::Scene& scene, Main& main, const Templates& t);
void buildPassageCanvas(scene::Scene& scene);
// Returns the toolbar's settings toggle, which opens "SettingCanvas".
scene::Toggle& buildUICanvas(scene::Scene& scene, Main& main, const Templates& t);
void buildSettingCanvas(scene::Scene& scene, Main& main, scene::Toggle& settingToggle);
void buildWorldCanvas(scene::Scene& scene, Main& main, const Templates& t);
void buildExportCanvas(scene::Scene& scene, Main& main);

} // namespace tonvale::content
