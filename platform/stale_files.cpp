#include "platform/stale_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>
#include <system_error>

#include "platform/file_at.h"

namespace quirelle {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kSuffixLength = 6;  // the XXXXXX of mkstemp and mkdtemp

bool HasPattern(const std::string& name, const std::string& prefix) {
    return name.size() == prefix.size() + kSuffixLength &&
           name.compare(0, prefix.size(), prefix) == 0;
}

// Calls `visit(folderFd, name)` for every entry of `folder`, with the
// folder open, so that every step after the listing is taken in the very
// folder that was listed.
template <typename Visit>
int EachEntry(const fs::path& folder, Visit visit) {
    const int folderFd =
        open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return 0;
    const int listingFd = fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    DIR* listing = listingFd >= 0 ? fdopendir(listingFd) : nullptr;
    if (!listing) {
        if (listingFd >= 0)
            close(listingFd);
        close(folderFd);
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = readdir(listing)) {
        if (visit(folderFd, std::string(entry->d_name)))
            ++removed;
    }
    closedir(listing);
    close(folderFd);
    return removed;
}

}  // namespace

bool TakeRunLock(int fd) {
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

int RemoveStaleScratchFolders(const fs::path& root, std::chrono::seconds minimumAge) {
    const uid_t self = geteuid();
    const std::time_t now = std::time(nullptr);
    return EachEntry(root, [&](int folder, const std::string& name) {
        if (!HasPattern(name, "Quirelle-"))
            return false;
        // O_NOFOLLOW: a link planted under that name is not followed.
        const int fd =
            openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return false;
        struct stat info {};
        bool removed = false;
        if (fstat(fd, &info) == 0 && info.st_uid == self &&
            now - info.st_mtime >= static_cast<std::time_t>(minimumAge.count()) &&
            TakeRunLock(fd)) {
            // Emptied through its descriptor: whatever is put under its
            // name meanwhile is not what gets emptied.
            removed = RemoveHeldFolder(folder, name, fd);
        }
        close(fd);
        return removed;
    });
}

int RemoveStaleTemporaryOutputs(const fs::path& folder) {
    const uid_t self = geteuid();
    return EachEntry(folder, [&](int folderFd, const std::string& name) {
        if (!HasPattern(name, ".Quirelle-"))
            return false;
        const int fd =
            openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        struct stat info {};
        bool removed = false;
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == self &&
            TakeRunLock(fd) && StillNamed(FileAt(folderFd, name, name), fd)) {
            removed = unlinkat(folderFd, name.c_str(), 0) == 0;
        }
        close(fd);
        return removed;
    });
}

}  // namespace quirelle
