#pragma once
// ScriptHost: what the script runner drives, implemented by the app for a windowed or a
// headless run.

#include <string>

namespace tonvale::scene {
class Scene;
}

namespace tonvale::app {

class AudioCapture;

class ScriptHost {
  public:
    virtual ~ScriptHost() = default;

    virtual scene::Scene& scene() = 0;
    // Runs one frame (headless: exactly 1/60 s of time and of audio). False when the app must
    // stop: the window was closed, or drawing met a missing picture or font (fatalError()).
    virtual bool frame() = 0;
    // Waits up to `ms` of real time for a download to move on (nothing to wait for: returns at
    // once). False when nothing is in flight any more: no request, no picture being decoded.
    virtual bool awaitNetwork(int ms) = 0;
    // What happens to a key: pressed and let go, held down, an auto-repeat while held, let go.
    enum class KeyAction { Tap, Down, Repeat, Up };
    // A key by name ("F11" going down toggles fullscreen in a window; the rest go to the scene).
    virtual void key(const std::string& name, KeyAction action) = 0;
    // Writes what the screen shows now as a PNG or JPEG file, as the name's extension says;
    // false with `error` set when it cannot.
    virtual bool screenshot(const std::string& path, std::string& error) = 0;
    // A file dropped on the window: in a window it goes through the window's own event queue
    // and arrives with the next frame's input; headless it is handed over at once.
    virtual void dropFile(const std::string& path) = 0;
    // The output recorder, or null when the app runs without audio.
    virtual AudioCapture* capture() = 0;
    // Why the app cannot go on (empty while it can).
    virtual std::string fatalError() const = 0;
};

} // namespace tonvale::app
