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
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace tonvale::files {

// A file written piece by piece with the same guarantee: the pieces go to the temporary file,
// commit() flushes it and renames it over the target, and a writer dropped without a commit (or
// after a failure) removes the temporary. For files too large to build in memory first. Any one
// thread.
//
// A long file goes to disk while the rest is still being made: once it passes a megabyte, a
// thread of the writer's own flushes what has been written so far, again and again, so that the
// flush in commit() has only the last stretch to wait for. The writeback's work (allocating
// blocks, sending the pages) is done on that thread too, not on the one writing. On a disk
// whose cache is flushed only when asked (a virtual disk, most SSDs), the flush is where the
// time goes, in proportion to what it covers. The flush in commit() is still what guarantees
// the file.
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
        const std::size_t requested = size;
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
        // Not on a first write: a file handed over whole is flushed once, in commit().
        if (written_ - asked_ >= FLUSH_BYTES && written_ > requested) {
            asked_ = written_;
            flushSoFar();
        }
        return true;
    }

    // Flushes the file to disk and puts it in place of the target. False on failure, with
    // errno telling why and nothing left behind.
    bool commit() {
        if (fd_ < 0)
            return false;
        // The last flush may run beside one of the flushing thread's: it waits for that one's
        // writes and covers the rest. A flush that failed on the way is not reported again to
        // this file's later flushes: it fails the commit here.
        endFlushing();
        int error = ::fsync(fd_) == 0 ? 0 : errno;
        if (const int flushError = joinFlushing(); error == 0)
            error = flushError;
        bool done = error == 0;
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
        endFlushing();
        joinFlushing();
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
            flushUpTo_ = written_;
        }
        if (flusher_.joinable()) {
            flushAsked_.notify_one();
        } else if (!noFlusher_) {
            try {
                flusher_ = std::thread([this] { flushAlong(); });
            } catch (const std::system_error&) {
                noFlusher_ = true; // no thread to be had: commit() flushes it all, as ever
            }
        }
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

    // Tells the flushing thread, if there is one, to start no further flush.
    void endFlushing() {
        if (!flusher_.joinable())
            return;
        {
            std::lock_guard<std::mutex> guard(flushLock_);
            stopping_ = true;
        }
        flushAsked_.notify_one();
    }

    // Waits for the flushing thread to end; returns the errno of a flush that failed on it.
    int joinFlushing() {
        if (!flusher_.joinable())
            return 0;
        flusher_.join();
        return flushError_;
    }

    // Past each megabyte the flushing thread is asked to flush what is written so far, so the
    // disk starts early and never gets much at once, and the writing thread never waits for it.
    // A smaller file is flushed once, in commit(), with no thread.
    static constexpr std::size_t FLUSH_BYTES = std::size_t(1) << 20;

    std::string path_;
    std::string temp_;
    int fd_ = -1;
    bool committed_ = false;
    std::size_t written_ = 0; // bytes written so far
    std::size_t asked_ = 0;   // bytes the flushing thread was last asked to flush

    std::thread flusher_;
    bool noFlusher_ = false; // the thread could not be started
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
