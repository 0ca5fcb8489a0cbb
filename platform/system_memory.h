// How much memory the system can still give, for the conversions' budget.
#pragma once

#include <cstdint>
#include <filesystem>

namespace quirelle {

// The kernel's estimate of memory available without swapping
// (MemAvailable), in bytes; 0 when it cannot be read.
std::uint64_t AvailableMemory();

// True when files can be made in `folder` by this process.
bool IsWritableFolder(const std::filesystem::path& folder);

}  // namespace quirelle
