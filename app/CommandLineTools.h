#pragma once
// CommandLineTools: what the tonvale command does without starting the instrument: --help,
// --version and the MIDI inspector. They need no window, audio or scene, so they live apart from
// the app and load none of its libraries.

#include "CommandLine.h"

#include <functional>
#include <optional>

namespace tonvale::app {

class CommandLineTools {
  public:
    // Runs the tool the command line asks for and gives its exit code, or nullopt when it asks
    // for the instrument itself (a window, a script, the demonstration scene).
    static std::optional<int> run(const CommandLine& commandLine, int argc, char** argv);

    // The whole main() of both executables: parses the command line (exit 2 with the reason when
    // it is wrong), runs a tool when one is asked for, and otherwise gives the command line to
    // `instrument`, whose result is the exit code.
    static int main(int argc, char** argv,
                    const std::function<int(const CommandLine&)>& instrument);
};

} // namespace tonvale::app
