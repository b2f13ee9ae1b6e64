#pragma once
// buildTonvaleScene: builds the instrument's scene (every named object, child order, template
// and binding the system classes rely on) into an empty Scene. The app calls it once at start,
// before the first frame, with the platform services filled in; the camera's aspect is set from
// the window right after it returns and before the first update.

namespace tonvale {
struct Platform;
}
namespace tonvale::scene {
class Scene;
struct Vec2;
template <class... Args> class Signal;
} // namespace tonvale::scene

struct TonvaleSceneServices {
    // Settings, data and assets folders, audio engine (may be null), browser, clipboard, share.
    tonvale::Platform& platform;
    // Fires after the window (or screen) changed size, with the screen's new size in layout
    // units (width, height), once the main camera's aspect has been updated.
    tonvale::scene::Signal<tonvale::scene::Vec2>& screenResized;
};

void buildTonvaleScene(tonvale::scene::Scene& scene, const TonvaleSceneServices& services);
