#pragma once
// MappedFile: a whole file mapped read-only into memory, its pages taken straight from the page
// cache: no copy, and no fresh memory to zero first, which a file read into a buffer costs
// (reading a song's samples that way was most of the time a short render spends before its
// first note). The mapping is filled in at once, so the first pass over it takes no page faults.
// Only for files nobody shortens while they are mapped, such as the installed sample banks:
// reading past a file's new end ends the process. Needs only POSIX; move-only, any thread.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

namespace tonvale {

class MappedFile {
  public:
    MappedFile() = default;
    // Maps the file at `path`; ok() tells whether that worked (errno says why not). An empty
    // file maps to no bytes and is not ok().
    explicit MappedFile(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
            int flags = MAP_PRIVATE;
#ifdef MAP_POPULATE
            flags |= MAP_POPULATE;
#endif
            void* p = ::mmap(nullptr, std::size_t(st.st_size), PROT_READ, flags, fd, 0);
            if (p != MAP_FAILED) {
                data_ = static_cast<const std::uint8_t*>(p);
                size_ = std::size_t(st.st_size);
            }
        } else if (errno == 0) {
            errno = EINVAL;
        }
        const int error = errno;
        ::close(fd); // the mapping keeps the file
        errno = error;
    }
    ~MappedFile() {
        release();
    }
    MappedFile(MappedFile&& o) noexcept
        : data_(std::exchange(o.data_, nullptr)), size_(std::exchange(o.size_, 0)) {}
    MappedFile& operator=(MappedFile&& o) noexcept {
        if (this != &o) {
            release();
            data_ = std::exchange(o.data_, nullptr);
            size_ = std::exchange(o.size_, 0);
        }
        return *this;
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool ok() const {
        return data_ != nullptr;
    }
    // The file's bytes, page-aligned; valid while this mapping is.
    std::span<const std::uint8_t> bytes() const {
        return {data_, size_};
    }

  private:
    void release() {
        if (data_)
            ::munmap(const_cast<std::uint8_t*>(data_), size_);
        data_ = nullptr;
        size_ = 0;
    }

    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace tonvale
