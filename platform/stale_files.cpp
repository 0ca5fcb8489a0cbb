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

namespace quirelle {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kSuffixLength = 6;  // the XXXXXX of mkstemp and mkdtemp

bool HasPattern(const std::string& name, const std::string& prefix) {
    return name.size() == prefix.size() + kSuffixLength &&
           name.compare(0, prefix.size(), prefix) == 0;
}

// Calls `visit(name)` for every entry of `folder`.
template <typename Visit>
int EachEntry(const fs::path& folder, Visit visit) {
    DIR* listing = opendir(folder.empty() ? "." : folder.c_str());
    if (!listing)
        return 0;
    int removed = 0;
    while (const dirent* entry = readdir(listing)) {
        if (visit(std::string(entry->d_name)))
            ++removed;
    }
    closedir(listing);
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
    return EachEntry(root, [&](const std::string& name) {
        if (!HasPattern(name, "Quirelle-"))
            return false;
        const fs::path path = root / name;
        // O_NOFOLLOW: a link planted under that name is not followed.
        const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return false;
        struct stat info {};
        bool removed = false;
        if (fstat(fd, &info) == 0 && info.st_uid == self &&
            now - info.st_mtime >= static_cast<std::time_t>(minimumAge.count()) &&
            TakeRunLock(fd)) {
            std::error_code error;
            removed = fs::remove_all(path, error) > 0 && !error;
        }
        close(fd);
        return removed;
    });
}

int RemoveStaleTemporaryOutputs(const fs::path& folder) {
    const uid_t self = geteuid();
    return EachEntry(folder, [&](const std::string& name) {
        if (!HasPattern(name, ".Quirelle-"))
            return false;
        const fs::path path = (folder.empty() ? fs::path(".") : folder) / name;
        const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        struct stat info {};
        bool removed = false;
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == self &&
            TakeRunLock(fd)) {
            removed = unlink(path.c_str()) == 0;
        }
        close(fd);
        return removed;
    });
}

}  // namespace quirelle
