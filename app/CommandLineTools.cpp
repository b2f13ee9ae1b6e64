#include "CommandLineTools.h"

#include "AppLauncher.h"
#include "InspectCommand.h"

#include <iostream>
#include <stdexcept>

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
    // The renderer needs the app's classes, which the tools do without: it has its own
    // executable, still without a window or an audio device.
    if (cl.render)
        return AppLauncher::exec(argc, argv, AppLauncher::RENDER_FILE_NAME);
    return std::nullopt;
}

int CommandLineTools::main(int argc, char** argv,
                           const std::function<int(const CommandLine&)>& instrument) {
    CommandLine commandLine;
    try {
        commandLine = CommandLine::parse(argc, argv);
    } catch (const std::invalid_argument& e) {
        std::cerr << "tonvale: " << e.what() << '\n';
        return 2;
    }
    if (auto code = run(commandLine, argc, argv))
        return *code;
    return instrument(commandLine);
}

} // namespace tonvale::app
