#include "CommandLineTools.h"

#include "InspectCommand.h"

#include <iostream>

namespace tonvale::app {

std::optional<int> CommandLineTools::run(const CommandLine& cl, int argc, char** argv) {
    if (cl.help) {
        std::cout << CommandLine::usage();
        return 0;
    }
    if (cl.version) {
        std::cout << "tonvale " << TONVALE_VERSION << '\n';
        return 0;
    }
    if (cl.inspect)
        return runInspectCommand(argc - cl.inspectArgIndex, argv + cl.inspectArgIndex);
    return std::nullopt;
}

} // namespace tonvale::app
