#pragma once
// CommandLineTools: what the tonvale command does without starting the instrument: --help,
// --version and the MIDI inspector. They need no window, audio or scene, so they live apart from
// the app and load none of its libraries.

#include "CommandLine.h"

#include <optional>

namespace tonvale::app {

class CommandLineTools {
  public:
    // Runs the tool the command line asks for and gives its exit code, or nullopt when it asks
    // for the instrument itself (a window, a script, the demonstration scene).
    static std::optional<int> run(const CommandLine& commandLine, int argc, char** argv);
};

} // namespace tonvale::app
