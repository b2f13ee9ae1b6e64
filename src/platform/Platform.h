#pragma once
// Platform: the process-wide services the system classes reach the outside world through.
//
// The app fills it at start-up with the desktop implementations; tests fill it with their own
// (MemorySettings, a temporary data folder, a manually pumped audio engine) and call
// resetPlatform() between cases. Pointers are not owned; whoever sets one keeps it alive for as
// long as it is set. Main thread only.

#include "platform/BuildSettings.h"
#include "platform/LocalDateTime.h"

#include <functional>
#include <string>
#include <string_view>

namespace tonvale {

namespace audio {
class AudioEngine;
}
namespace scene {
class Scene;
}
class Settings;
class Browser;
class Clipboard;
class ShareSheet;
class AdService;
class Http;
class MidiInput;

struct Platform {
    Settings* settings = nullptr;
    Browser* browser = nullptr;
    Clipboard* clipboard = nullptr;
    ShareSheet* share = nullptr;
    AdService* adverts = nullptr; // unset: no advert is ever loaded or shown
    Http* http = nullptr;         // unset: no network is reachable
    MidiInput* midiInput = nullptr; // unset: no MIDI controller plays the bars
    audio::AudioEngine* audio = nullptr;
    scene::Scene* scene = nullptr;

    // The app's private data folder, absolute, without a trailing '/'. Exists once set by the app.
    std::string dataDir;
    // The installed data (packaged resources: art, sample banks, songs), absolute.
    std::string assetsDir;
    // The store link and the advert units this build was made with (empty until the app or a
    // test fills them).
    BuildSettings build;

    // Ends the app after the current frame. Unset: nothing happens.
    std::function<void()> quit;
    // The platform's debug log. Unset: one line on stderr.
    std::function<void(std::string_view)> debugLog;
    // Replaces the system's local time (tests pin time stamps with it). Unset: the real clock.
    std::function<LocalDateTime()> localNow;
    // Replaces the shared random generator: a whole number in min..max - 1 (see Random.h).
    std::function<int(int min, int max)> random;
};

// The one Platform of the process.
inline Platform& platform() {
    static Platform instance;
    return instance;
}

// Clears every service, path and hook (tests call it between cases).
inline void resetPlatform() {
    platform() = Platform{};
}

} // namespace tonvale
