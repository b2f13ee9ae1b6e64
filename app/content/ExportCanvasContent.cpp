#include "content/SceneRoots.h"

#include "content/ContentKit.h"
#include "content/ScreenLayout.h"
#include "platform/scene/Scene.h"
#include "shell/Main.h"

// "ExportCanvas": the progress screen over everything while long work runs (an instrument's
// samples loading, a song's export): 1 slider 0..100, 2 title, 3 detail, 4 cancel button.

namespace tonvale::content {

using tonvale::scene::Button;
using tonvale::scene::Scene;
using tonvale::scene::TextAlignment;
using tonvale::scene::Toggle;

void buildExportCanvas(Scene& scene, Main& main) {
    SceneObject& canvas = scene.createRoot("ExportCanvas", 50);
    canvas.rectTransform().sizeDelta = {SCENE_CANVAS_WIDTH, 2.0f * HALF_HEIGHT};
    SceneObject& backdrop = stretched(canvas, "Backdrop");
    backdrop.addComponent<tonvale::scene::Image>("art/progress_backdrop"); // blocks every touch
    SceneObject& card = placeCentered(backdrop, "Card", {0, -20}, {1300, 760});
    picture(card, "art/panel");
    auto& progress = slider(canvas, "Progress", CENTER, {-70, -20}, {900, 60}, 0, 100, 0, true);
    progress.setInteractable(false);
    progress.gameObject().child(2).setActive(false); // the percentage needs no label
    progress.gameObject().child(3).setActive(false); // nor a handle: it is not dragged
    SceneObject& title = placeCentered(canvas, "Title", {0, 110}, {1400, 80});
    label(title, "", 48, TextAlignment::MiddleCenter, TEXT_LIGHT);
    SceneObject& detail = placeCentered(canvas, "Detail", {0, -170}, {1200, 200});
    label(detail, "", 30, TextAlignment::UpperCenter, TEXT_DIM);
    textButton(canvas, "ButtonCancel", "Cancel", CENTER, {0, -330}, {300, 90}, 32)
        .onClick.connect(&main, &Main::_on_ButtonCancelExport_pressed);
    // The slider's label is not part of the screen; keep the progress bar centred.
    progress.gameObject().setAnchoredPosition({0, -20});
    main.exportCanvas = &canvas;
}

} // namespace tonvale::content
