#pragma once
// App: wires the desktop backend, the platform services, the audio engine and a scene (the
// instrument's, or the demonstration scene) together and runs the frame loop, or the script.
//
// Windowed: SDL window with a vsync'd loop on the real clock, SDL audio output (a manually
// pumped engine when no audio device opens). Headless: no window and no display; each frame
// advances the clock by exactly 1/60 s and pumps 1/60 s of audio, and checks the pictures it
// would draw; screenshots come from a software renderer. Both run the same frame step.
// A private data folder that cannot be created or written does not stop the app: it runs with
// saving off and says so on screen (NoticePanel) and on stderr.
// Exit codes: 0 done, 1 a script or start-up failure, 2 bad command line.

#include "CommandLine.h"

#include <memory>

namespace tonvale::app {

class App {
  public:
    explicit App(CommandLine commandLine);
    ~App();

    int run();

  private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace tonvale::app
