#include "platform/desktop/DesktopShareSheet.h"

#include "platform/Clipboard.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <thread>
#include <vector>

extern char** environ;

namespace tonvale::desktop {

namespace {

// Starts `program` with one argument, without a shell, and reaps it in the background so no
// zombie stays behind. False when it could not be started.
bool spawnDetached(const std::string& program, const std::string& argument) {
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(argument.c_str()),
                            nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The file manager's chatter does not belong on our output.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

} // namespace

DesktopShareSheet::DesktopShareSheet(tonvale::Clipboard* clipboard, std::string opener)
    : clipboard_(clipboard), opener_(std::move(opener)) {}

bool DesktopShareSheet::shareFile(const std::string& fullPath) {
    std::filesystem::path path(fullPath);
    std::error_code ec;
    if (!path.is_absolute() || !std::filesystem::is_regular_file(path, ec))
        return false;
    bool copied = clipboard_ && clipboard_->setText(fullPath);
    bool opened = !opener_.empty() && spawnDetached(opener_, path.parent_path().string());
    return copied || opened;
}

} // namespace tonvale::desktop
