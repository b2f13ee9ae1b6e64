#pragma once
// Files: the small file-system toolkit of the system classes and the desktop backend.
//
// Every write is atomic (writeFileAtomic, see AtomicFile.h): a reader sees the old file or the
// new one, never half of one. Failures are values (false / nullopt); nothing here throws.

#include "platform/AtomicFile.h"
#include "platform/LocalDateTime.h"
#include "platform/Platform.h"

#include <algorithm>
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

// The whole content of the file at `path`, or nullopt when it cannot be read. A regular file
// is read in one call into a buffer of its size; anything else (a pipe, a device) a byte at a
// time until it ends.
inline std::optional<std::vector<std::uint8_t>> readWholeFile(const std::string& path) {
    std::error_code ec;
    const auto type = std::filesystem::status(path, ec).type();
    if (ec || type == std::filesystem::file_type::directory)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    try {
        std::vector<std::uint8_t> bytes;
        if (type == std::filesystem::file_type::regular) {
            bytes.resize(std::size_t(std::filesystem::file_size(path, ec)));
            if (ec)
                bytes.clear();
            in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
            if (in.bad())
                return std::nullopt;
            if (std::size_t(in.gcount()) < bytes.size()) { // it shrank meanwhile
                bytes.resize(std::size_t(in.gcount()));
                return bytes;
            }
        }
        // Whatever is left: a file that grew while it was read, or one whose size the system
        // does not know (it gives 0 for the files under /proc).
        bytes.insert(bytes.end(), std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
        if (in.bad())
            return std::nullopt;
        return bytes;
    } catch (const std::ios_base::failure&) {
        return std::nullopt;
    }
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
