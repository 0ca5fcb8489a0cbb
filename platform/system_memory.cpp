/*
 * Reads from Linux what this process may use: memory from /proc/meminfo, cores from the
 * scheduler's affinity mask, folder access from the permission check. The functions share no
 * state, and a failure comes back as 0, a fallback count or false.
 */
#include "platform/system_memory.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace quirelle {

std::uint64_t AvailableMemory() {
    std::ifstream info("/proc/meminfo");
    std::string key;
    std::uint64_t kilobytes = 0;
    std::string unit;
    while (info >> key >> kilobytes >> unit) {
        // "MemAvailable: 2048 kB" gives 2048 * 1024 = 2097152 bytes.
        if (key == "MemAvailable:")
            return kilobytes * 1024;
    }
    return 0;
}

unsigned UsableCores() {
    // The mask grows with the machine: start with room for 1024 cores and
    // double it while the kernel says it is too small.
    for (std::size_t cpus = 1024; cpus <= 1024 * 1024; cpus *= 2) {
        cpu_set_t* set = CPU_ALLOC(cpus);
        if (!set)
            break;
        const std::size_t size = CPU_ALLOC_SIZE(cpus);
        CPU_ZERO_S(size, set);
        const int rc = ::sched_getaffinity(0, size, set);
        const int count = rc == 0 ? CPU_COUNT_S(size, set) : 0;
        // Saved before CPU_FREE, which may change errno.
        const int error = errno;
        CPU_FREE(set);
        if (rc == 0)
            return static_cast<unsigned>(std::max(count, 1));
        if (error != EINVAL)
            break;
    }
    // hardware_concurrency() may return 0 when it does not know, hence the floor of 1.
    return std::max(1u, std::thread::hardware_concurrency());
}

bool IsWritableFolder(const std::filesystem::path& folder) {
    return ::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace quirelle
