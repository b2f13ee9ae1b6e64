#pragma once
// AppLauncher: hands a command line that asks for the instrument to the tonvale-app executable
// beside the running one, which carries the window, audio and scene libraries that the
// command-line tools do without.

namespace tonvale::app {

class AppLauncher {
  public:
    // The file name of the app executable, in the same folder as tonvale.
    static constexpr const char* APP_FILE_NAME = "tonvale-app";
    // The song renderer's executable (`tonvale render`): the app's classes without a window.
    static constexpr const char* RENDER_FILE_NAME = "tonvale-render";

    // Replaces this process with `fileName` (from this folder) and the same arguments. Returns
    // only when that fails, with the exit code after writing why to stderr.
    static int exec(int argc, char** argv, const char* fileName = APP_FILE_NAME);
};

} // namespace tonvale::app
