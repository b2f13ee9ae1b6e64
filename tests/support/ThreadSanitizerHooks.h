// TONVALE_TSAN is set in a ThreadSanitizer build. Its runtime owns malloc and free, so a test
// that watches allocations installs the runtime's hooks there instead of replacing the global
// operator new and delete.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define TONVALE_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TONVALE_TSAN 1
#endif
#endif

#if defined(TONVALE_TSAN)
#include <sanitizer/allocator_interface.h>
#endif
