#pragma once
// NoticePanel: a message the app itself must show over whatever scene runs (the content's own
// dialogs belong to the system classes), with an OK button that puts it away. Used at start-up
// when the private data folder cannot keep anything.
//
// A root "NoticeCanvas" above every other canvas: a dimmed backdrop that keeps touches from the
// scene below while it shows, child "Panel" with "Message" (the text) and "ButtonOk".

#include <string>

namespace tonvale::scene {
class Scene;
}

namespace tonvale::app {

class NoticePanel {
  public:
    // Builds and shows the notice; the scene's main camera gives the screen's size.
    static void show(scene::Scene& scene, const std::string& message);

    // Above the content's canvases, whose highest sort order is 50.
    static constexpr int SORT_ORDER = 1000;
};

} // namespace tonvale::app
