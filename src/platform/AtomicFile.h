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
#include <utility>
#include <vector>

namespace tonvale::files {

// A file written piece by piece with the same guarantee: the pieces go to the temporary file,
// commit() flushes it and renames it over the target, and a writer dropped without a commit (or
// after a failure) removes the temporary. For files too large to build in memory first. Any one
// thread.
class AtomicFileWriter {
  public:
    // Creates the temporary beside `path`; ok() tells whether that worked (errno says why not).
    explicit AtomicFileWriter(std::string path) : path_(std::move(path)) {
        // The process id and a counter keep two writers of one target off each other's
        // temporary.
        static std::atomic<unsigned> counter{0};
        temp_ = path_ + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
    ~AtomicFileWriter() { abandon(); }
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool ok() const { return fd_ >= 0; }

    // Appends `size` bytes. False on failure (errno says why); the writer is then spent.
    bool write(const void* data, std::size_t size) {
        if (fd_ < 0)
            return false;
        const auto* p = static_cast<const char*>(data);
        while (size > 0) {
            const ssize_t n = ::write(fd_, p, size);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                abandon();
                return false;
            }
            p += n;
            size -= static_cast<std::size_t>(n);
            written_ += static_cast<std::size_t>(n);
        }
#ifdef __linux__
        // A long file goes to disk while the rest is still being made, so that commit() has
        // little left to wait for. Only a start: the flush in commit() is what guarantees it.
        if (written_ - started_ >= WRITEBACK_BYTES) {
            ::sync_file_range(fd_, off_t(started_), off_t(written_ - started_),
                              SYNC_FILE_RANGE_WRITE);
            started_ = written_;
        }
#endif
        return true;
    }

    // Flushes the file to disk and puts it in place of the target. False on failure, with
    // errno telling why and nothing left behind.
    bool commit() {
        if (fd_ < 0)
            return false;
        bool done = ::fsync(fd_) == 0;
        done = (::close(fd_) == 0) && done;
        fd_ = -1;
        if (done)
            done = std::rename(temp_.c_str(), path_.c_str()) == 0;
        if (!done) {
            const int error = errno;
            ::unlink(temp_.c_str());
            errno = error;
        }
        committed_ = done;
        return done;
    }

  private:
    void abandon() {
        if (committed_ || temp_.empty())
            return;
        const int error = errno;
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        ::unlink(temp_.c_str());
        errno = error;
    }

    static constexpr std::size_t WRITEBACK_BYTES = std::size_t(4) << 20;

    std::string path_;
    std::string temp_;
    int fd_ = -1;
    bool committed_ = false;
    std::size_t written_ = 0; // bytes written so far
    std::size_t started_ = 0; // bytes whose writeback has been started
};

// Writes `size` bytes to `path` atomically, creating or replacing it. The containing folder
// must exist. False on failure, with errno telling why. Any thread.
inline bool writeFileAtomic(const std::string& path, const void* data, std::size_t size) {
    AtomicFileWriter writer(path);
    return writer.write(data, size) && writer.commit();
}

inline bool writeFileAtomic(const std::string& path, std::string_view text) {
    return writeFileAtomic(path, text.data(), text.size());
}

inline bool writeFileAtomic(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    return writeFileAtomic(path, bytes.data(), bytes.size());
}

} // namespace tonvale::files
