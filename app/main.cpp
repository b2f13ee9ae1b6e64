// tonvale: the instrument, its demonstration scene, the script runner and the MIDI inspector.
#include "App.h"
#include "CommandLine.h"

#if __has_include("InspectCommand.h")
#include "InspectCommand.h"
#define TONVALE_HAS_INSPECT 1
#endif

#include <iostream>
#include <stdexcept>

int main(int argc, char** argv) {
    tonvale::app::CommandLine commandLine;
    try {
        commandLine = tonvale::app::CommandLine::parse(argc, argv);
    } catch (const std::invalid_argument& e) {
        std::cerr << "tonvale: " << e.what() << '\n';
        return 2;
    }
    if (commandLine.help) {
        std::cout << tonvale::app::CommandLine::usage();
        return 0;
    }
    if (commandLine.version) {
        std::cout << "tonvale " << TONVALE_VERSION << '\n';
        return 0;
    }
    if (commandLine.inspect) {
#ifdef TONVALE_HAS_INSPECT
        return runInspectCommand(argc - commandLine.inspectArgIndex,
                                 argv + commandLine.inspectArgIndex);
#else
        std::cerr << "tonvale: the MIDI inspector is not part of this build\n";
        return 2;
#endif
    }
    return tonvale::app::App(commandLine).run();
}
