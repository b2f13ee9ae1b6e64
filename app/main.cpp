// tonvale: the command-line tools (help, version, the MIDI inspector) run here; the instrument,
// its demonstration scene and the script runner start in tonvale-app, so the tools load only
// the few libraries they use.
#include "AppLauncher.h"
#include "CommandLineTools.h"

int main(int argc, char** argv) {
    using namespace tonvale::app;
    return CommandLineTools::main(
        argc, argv, [&](const CommandLine&) { return AppLauncher::exec(argc, argv); });
}
