#pragma once
// SystemMemory: how much memory the machine has, and handing freed heap pages back to it.
// Any thread.

#include <cstdint>

#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tonvale::memory {

// Physical memory in bytes; 0 when the system does not say.
inline std::uint64_t physicalBytes() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return std::uint64_t(pages) * std::uint64_t(pageSize);
}

// Returns the free pages inside the heap to the system. The allocator keeps freed memory in
// the middle of its heap for reuse; a long recording freed block by block would otherwise
// still count against the process while its file is built.
inline void releaseFreedMemory() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

} // namespace tonvale::memory
