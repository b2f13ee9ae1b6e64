#pragma once
// Files: the small file-system toolkit of the system classes and the desktop backend.
//
// Every write is atomic: the bytes go to a temporary file beside the target, are flushed to
// disk, and the temporary file is renamed over the target, so a reader sees the old file or the
// new one, never half of one. Failures are values (false / nullopt); nothing here throws.

#include "platform/LocalDateTime.h"
#include "platform/Platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tonvale::files {

// Creates `folder` with every missing level; an existing folder is no error.
inline bool createFolders(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return std::filesystem::is_directory(folder, ec);
}

// The whole content of the file at `path`, or nullopt when it cannot be read.
inline std::optional<std::vector<std::uint8_t>> readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    // A folder opens, and reading it throws from inside the stream buffer.
    try {
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        if (in.bad())
            return std::nullopt;
        return bytes;
    } catch (const std::ios_base::failure&) {
        return std::nullopt;
    }
}

// Writes `size` bytes to `path` atomically (temporary file + rename), creating or replacing it.
// The containing folder must exist. On failure errno tells why.
inline bool writeFileAtomic(const std::string& path, const void* data, std::size_t size) {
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

// Deletes the file at `path`; false when there was nothing to delete or it could not be.
inline bool deleteFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::remove(path, ec);
}

// True when `name` matches `pattern`, where '*' stands for any run of characters and '?' for one.
inline bool matchesPattern(std::string_view name, std::string_view pattern) {
    std::size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// Names (not paths) of the regular files directly in `folder` that match `pattern` ("*.wav"),
// sorted by name. A missing folder gives an empty list.
inline std::vector<std::string> listFiles(const std::string& folder,
                                          std::string_view pattern = "*") {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code fileEc;
        if (!it->is_regular_file(fileEc))
            continue;
        std::string name = it->path().filename().string();
        if (matchesPattern(name, pattern))
            names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The local date and time now, to the millisecond (platform().localNow when a test set it).
inline LocalDateTime localNow() {
    if (platform().localNow)
        return platform().localNow();
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm tm{};
    ::localtime_r(&seconds, &tm);
    LocalDateTime t;
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec;
    t.millisecond = int(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    return t;
}

// Writes one line to the platform's debug log.
inline void debugLog(std::string_view message) {
    if (platform().debugLog) {
        platform().debugLog(message);
    } else {
        std::cerr << message << '\n';
    }
}

} // namespace tonvale::files
