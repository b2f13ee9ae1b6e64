/*
 * Lays a message with an OK button over the running scene, sized from the camera's view at the
 * moment of the call. OK only deactivates the canvas, so the objects stay in the scene and another
 * call adds a new root.
 */
#include "NoticePanel.h"

#include "platform/scene/Button.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Image.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Text.h"

#include <algorithm>

namespace tonvale::app {

using namespace tonvale::scene;

void NoticePanel::show(Scene& scene, const std::string& message) {
    // The camera's view in layout units; without a camera, the instrument's 16:9 screen.
    float height = 1280.0f;
    float width = 2275.0f;
    if (const Camera* camera = scene.mainCamera()) {
        // orthographicSize is half the view's height: 640 gives 1280.
        height = 2.0f * camera->orthographicSize();
        width = height * camera->aspect();
    }

    SceneObject& canvas = scene.createRoot("NoticeCanvas", SORT_ORDER);
    // Wider than any screen, so a resized window still shows no gap around the backdrop.
    canvas.setSize({4.0f * width, 4.0f * height});
    canvas.addComponent<Image>("", Color(0.0f, 0.0f, 0.0f, 0.6f));

    SceneObject& panel = canvas.addChild("Panel");
    // A view of 2275 by 1280 reaches both limits and gives 1400 by 560; one of 1000 by 500 gives
    // 900 by 400.
    const Vec2 size(std::min(0.9f * width, 1400.0f), std::min(0.8f * height, 560.0f));
    panel.setSize(size);
    panel.addComponent<Image>("", Color(0.16f, 0.18f, 0.24f, 1.0f));

    SceneObject& text = panel.addChild("Message");
    text.setAnchoredPosition({0.0f, 0.12f * size.y});
    text.setSize({size.x - 0.1f * size.x, 0.6f * size.y});
    // A panel 560 high gives letters of 40; below a height of 252 the minimum of 18 takes over.
    text.addComponent<Text>(message, std::max(18.0f, size.y / 14.0f)).setRaycastTarget(false);

    SceneObject& ok = panel.addChild("ButtonOk");
    ok.setAnchoredPosition({0.0f, -0.32f * size.y});
    ok.setSize({0.25f * size.x, 0.18f * size.y});
    ok.addComponent<Image>("", Color(0.85f, 0.55f, 0.2f, 1.0f));
    SceneObject& label = ok.addChild("Label");
    label.rectTransform().stretch();
    label.addComponent<Text>("OK", 0.09f * size.y).setRaycastTarget(false);
    ok.addComponent<Button>().onClick.connect([&canvas] { canvas.setActive(false); });
}

} // namespace tonvale::app
