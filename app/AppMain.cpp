// tonvale-app: the instrument in a window, its demonstration scene and the script runner,
// started by tonvale with the same command line (and usable on its own with it).
#include "App.h"
#include "CommandLineTools.h"

int main(int argc, char** argv) {
    using namespace tonvale::app;
    return CommandLineTools::main(
        argc, argv, [](const CommandLine& commandLine) { return App(commandLine).run(); });
}
