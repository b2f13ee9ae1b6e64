#pragma once
// AppLauncher: hands a command line that asks for the instrument to the tonvale-app executable
// beside the running one, which carries the window, audio and scene libraries that the
// command-line tools do without.

namespace tonvale::app {

class AppLauncher {
  public:
    // The file name of the app executable, in the same folder as tonvale.
    static constexpr const char* APP_FILE_NAME = "tonvale-app";

    // Replaces this process with tonvale-app and the same arguments. Returns only when that
    // fails, with the exit code after writing why to stderr.
    static int exec(int argc, char** argv);
};

} // namespace tonvale::app
