// What the system can give a run: memory for the conversions' budget,
// cores for their threads.
#pragma once

#include <cstdint>
#include <filesystem>

namespace quirelle {

// The kernel's estimate of memory available without swapping
// (MemAvailable), in bytes; 0 when it cannot be read.
std::uint64_t AvailableMemory();

// The cores this process may run on (its affinity mask: `taskset` or a
// container's cpuset leave fewer than the machine has), at least 1.
unsigned UsableCores();

// True when files can be made in `folder` by this process.
bool IsWritableFolder(const std::filesystem::path& folder);

}  // namespace quirelle
