#pragma once
// AtomicFile: the one way a file is written, by the app and by the build tools alike.
//
// The bytes go to a temporary file beside the target, are flushed to disk, and the temporary
// file is renamed over the target, so a reader sees the old file or the new one, never half of
// one, and a write that fails leaves nothing behind. Needs only POSIX, no platform service.

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace tonvale::files {

// Writes `size` bytes to `path` atomically, creating or replacing it. The containing folder
// must exist. False on failure, with errno telling why. Any thread.
inline bool writeFileAtomic(const std::string& path, const void* data, std::size_t size) {
    // The process id and a counter keep two writers of one target off each other's temporary.
    static std::atomic<unsigned> counter{0};
    const std::string temp =
        path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const auto* p = static_cast<const char*>(data);
    std::size_t left = size;
    bool ok = true;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok)
        ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        const int error = errno;
        ::unlink(temp.c_str());
        errno = error;
    }
    return ok;
}

inline bool writeFileAtomic(const std::string& path, std::string_view text) {
    return writeFileAtomic(path, text.data(), text.size());
}

inline bool writeFileAtomic(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    return writeFileAtomic(path, bytes.data(), bytes.size());
}

} // namespace tonvale::files
