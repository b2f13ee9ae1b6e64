#pragma once
// Cores: how many cores this process may run on, to size its worker pools.

#include <algorithm>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace tonvale {

// The cores the system lets this process run on: its affinity mask where there is one (a
// process started on two cores of a larger machine, or a container given two, counts two),
// else every core the machine has. At least 1.
inline int usableCores() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
#endif
    return std::max(1, int(std::thread::hardware_concurrency()));
}

} // namespace tonvale
