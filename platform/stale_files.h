// What runs that ended without cleaning up (SIGKILL, a power cut) left
// behind, found by the lock every live run holds and removed by the next
// run. A live run locks (flock) its scratch folder and its temporary
// output for as long as it lives; the kernel drops the lock with the
// process, however it ends.
#pragma once

#include <chrono>
#include <filesystem>

namespace quirelle {

// Takes the run's lock on an open file or folder; false when another
// holder has it (then the caller must not treat it as its own).
bool TakeRunLock(int fd);

// Scratch folders "Quirelle-XXXXXX" directly in `root` that belong to this
// user, are older than `minimumAge` (by their last change) and whose lock
// is free: removed with everything in them. Links and others' folders are
// left alone. Returns how many were removed.
int RemoveStaleScratchFolders(const std::filesystem::path& root,
                              std::chrono::seconds minimumAge = std::chrono::hours(1));

// Temporary outputs ".Quirelle-XXXXXX" directly in `folder` that are
// regular files of this user and whose lock is free: removed. Returns how
// many were removed.
int RemoveStaleTemporaryOutputs(const std::filesystem::path& folder);

}  // namespace quirelle
