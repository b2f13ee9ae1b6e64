// tonvale-app: the instrument in a window, its demonstration scene and the script runner,
// started by tonvale with the same command line (and usable on its own with it).
#include "App.h"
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
    return App(commandLine).run();
}
