#pragma once
// AtomicFile: the one way a file is written, by the app and by the build tools alike.
//
// The bytes go to a temporary file beside the target, are flushed to disk, and the temporary
// file is renamed over the target, so a reader sees the old file or the new one, never half of
// one, and a write that fails leaves nothing behind. Needs only POSIX, no platform service.

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace tonvale::files {

// A file written piece by piece with the same guarantee: the pieces go to the temporary file,
// commit() flushes it and renames it over the target, and a writer dropped without a commit (or
// after a failure) removes the temporary. For files too large to build in memory first. Any one
// thread.
//
// A long file goes to disk while the rest is still being made: every megabyte written is handed
// to the kernel's writeback at once, and once the file passes a few megabytes a thread of the
// writer's own flushes what has been written so far, again and again, so that the flush in
// commit() has only the last stretch to wait for. On a disk whose cache is flushed only when
// asked (a virtual disk, most SSDs), that flush is where the time goes, in proportion to what it
// covers. The flush in commit() is still what guarantees the file.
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
        if (written_ - started_ >= WRITEBACK_BYTES) {
            // Only a start, which returns at once: the disk works while the caller goes on.
            ::sync_file_range(fd_, off_t(started_), off_t(written_ - started_),
                              SYNC_FILE_RANGE_WRITE);
            started_ = written_;
            if (started_ >= FLUSHING_FROM)
                flushSoFar();
        }
#endif
        return true;
    }

    // Flushes the file to disk and puts it in place of the target. False on failure, with
    // errno telling why and nothing left behind.
    bool commit() {
        if (fd_ < 0)
            return false;
        // A flush that failed on the way is not reported again to this file's later flushes:
        // it fails the commit here.
        int error = stopFlushing();
        bool done = error == 0;
        if (done && ::fsync(fd_) != 0)
            error = errno, done = false;
        if (::close(fd_) != 0 && done)
            error = errno, done = false;
        fd_ = -1;
        if (done && std::rename(temp_.c_str(), path_.c_str()) != 0)
            error = errno, done = false;
        if (!done) {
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
        stopFlushing();
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        ::unlink(temp_.c_str());
        errno = error;
    }

    // Asks the flushing thread (started on the first call) to flush what is written so far.
    void flushSoFar() {
        {
            std::lock_guard<std::mutex> guard(flushLock_);
            flushUpTo_ = started_;
        }
        if (!flusher_.joinable())
            flusher_ = std::thread([this] { flushAlong(); });
        else
            flushAsked_.notify_one();
    }

    // The flushing thread: one flush after another while there is something new to flush.
    void flushAlong() {
        std::unique_lock<std::mutex> guard(flushLock_);
        std::size_t flushed = 0;
        for (;;) {
            flushAsked_.wait(guard, [&] { return stopping_ || flushUpTo_ > flushed; });
            if (stopping_ || flushError_ != 0)
                return;
            const std::size_t upTo = flushUpTo_;
            guard.unlock();
            const int error = ::fdatasync(fd_) == 0 ? 0 : errno;
            guard.lock();
            flushed = upTo;
            flushError_ = error;
        }
    }

    // Ends the flushing thread, if there is one; returns the errno of a flush that failed.
    int stopFlushing() {
        if (!flusher_.joinable())
            return 0;
        {
            std::lock_guard<std::mutex> guard(flushLock_);
            stopping_ = true;
        }
        flushAsked_.notify_one();
        flusher_.join();
        return flushError_;
    }

    // Writeback is started every megabyte, so the disk starts early and never gets much at
    // once; the flushing starts at a few megabytes, so a small file is flushed once, in
    // commit().
    static constexpr std::size_t WRITEBACK_BYTES = std::size_t(1) << 20;
    static constexpr std::size_t FLUSHING_FROM = std::size_t(4) << 20;

    std::string path_;
    std::string temp_;
    int fd_ = -1;
    bool committed_ = false;
    std::size_t written_ = 0; // bytes written so far
    std::size_t started_ = 0; // bytes whose writeback has been started

    std::thread flusher_;
    std::mutex flushLock_;
    std::condition_variable flushAsked_;
    std::size_t flushUpTo_ = 0; // guarded by flushLock_, as are the two below
    bool stopping_ = false;
    int flushError_ = 0;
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
