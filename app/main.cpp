// tonvale: the command-line tools (help, version, the MIDI inspector) run here; the instrument,
// its demonstration scene and the script runner start in tonvale-app, so the tools load only
// the few libraries they use.
#include "AppLauncher.h"
#include "CommandLine.h"
#include "CommandLineTools.h"

#include <iostream>
#include <stdexcept>

int main(int argc, char** argv) {
    using namespace tonvale::app;
    CommandLine commandLine;
    try {
        commandLine = CommandLine::parse(argc, argv);
    } catch (const std::invalid_argument& e) {
        std::cerr << "tonvale: " << e.what() << '\n';
        return 2;
    }
    if (auto code = CommandLineTools::run(commandLine, argc, argv))
        return *code;
    return AppLauncher::exec(argc, argv);
}
