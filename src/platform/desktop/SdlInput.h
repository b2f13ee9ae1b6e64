#pragma once
// SdlInput: turns SDL's events into the scene's input. The mouse is pointer MOUSE_POINTER while
// a button is held; each finger of a touch screen is its own pointer (ids from FIRST_FINGER
// up, reused after release). Positions go from window coordinates to world (layout units)
// through the camera. Keys arrive by SDL's key names ("Return", "F11", "A"), going down (the
// auto-repeat marked as such) and coming up; text as UTF-8.
// F11 toggles fullscreen; it is reported, not handed to the scene. The window's close button is
// reported apart from a request to quit, provided SDL is told not to turn it into one (the hint
// SDL_QUIT_ON_LAST_WINDOW_CLOSE "0", set before the window opens).

#include "platform/scene/Geometry.h"

#include <cstdint>
#include <vector>

union SDL_Event;

namespace tonvale::scene {
class Scene;
class Camera;
} // namespace tonvale::scene

namespace tonvale::desktop {

class SdlInput {
  public:
    static constexpr int MOUSE_POINTER = 0;
    static constexpr int FIRST_FINGER = 100;

    struct Result {
        bool quit = false;             // the app is told to end (a signal, the session ending)
        bool closeRequested = false;   // the window's close button: the app may ask first
        bool toggleFullscreen = false; // F11
        bool resized = false;          // the window's size changed
    };

    // Applies one event. `camera` may be null (no pointer input then); `windowSize` in window
    // coordinates.
    Result handle(const SDL_Event& event, scene::Scene& scene, const scene::Camera* camera,
                  scene::Vec2 windowSize);

    // Releases every pointer still down (focus lost, window hidden), at its last position.
    void releaseAll(scene::Scene& scene);

  private:
    struct Finger {
        std::int64_t touchId = 0;
        std::int64_t fingerId = 0;
        int pointer = 0;
        scene::Vec2 last;
    };
    // The finger with these ids; with `allocate`, a new one on the lowest free pointer id when
    // there is none. end() when there is none and none was made.
    std::vector<Finger>::iterator findFinger(std::int64_t touchId, std::int64_t fingerId,
                                             bool allocate);

    std::vector<Finger> fingers_;
    bool mouseDown_ = false;
    scene::Vec2 mouseLast_;
};

} // namespace tonvale::desktop
