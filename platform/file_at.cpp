/*
 * Opens, measures, compares and deletes files by name relative to a folder descriptor; with
 * AT_FDCWD the name is a plain path. Both folder removals use the recursive RemoveContents, which
 * carries on past an entry it cannot delete and reports the failure at the end. Descriptors passed
 * in are borrowed and stay open.
 */
#include "platform/file_at.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quirelle {
namespace {

// Deeper than any scratch folder gets: a tree beyond it is left, not
// walked without end.
constexpr int kMaxDepth = 16;

bool RemoveContents(int folder, int depth) {
    // The listing needs a descriptor of its own: closedir closes it.
    const int listingFd = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (listingFd < 0)
        return false;
    DIR* listing = ::fdopendir(listingFd);
    if (!listing) {
        ::close(listingFd);
        return false;
    }
    // The duplicate shares the folder's read position.
    ::rewinddir(listing);
    bool all = true;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        // Trying unlink first saves a stat: a link goes itself, not what it points to, and a
        // folder is refused with EISDIR or EPERM.
        if (::unlinkat(folder, name.c_str(), 0) == 0)
            continue;
        if (errno != EISDIR && errno != EPERM) {
            // An entry already gone counts as removed.
            all = all && errno == ENOENT;
            continue;
        }
        const int inner =
            depth < kMaxDepth
                ? ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                : -1;
        // A plain file that gave EPERM ends here too, as O_DIRECTORY refuses it, and so does a
        // folder found at depth 16.
        if (inner < 0) {
            all = false;
            continue;
        }
        const bool emptied = RemoveContents(inner, depth + 1);
        ::close(inner);
        all = all && emptied && ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0;
    }
    ::closedir(listing);
    return all;
}

}  // namespace

std::string RandomLetters(std::size_t count) {
    // sizeof counts the closing zero byte, 63 in all, so the index runs from 0 to 61.
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string letters(count, 'X');
    for (char& c : letters)
        c = kLetters[arc4random_uniform(sizeof kLetters - 1)];
    return letters;
}

FileAt FileAt::Sibling(const std::string& filename) const {
    return FileAt(folder, name.parent_path() / filename, shown.parent_path() / filename);
}

int OpenAt(const FileAt& file, int flags, mode_t mode) {
    flags |= O_CLOEXEC;
    if (file.anchored())
        flags |= O_NOFOLLOW;
    return ::openat(file.folder, file.name.c_str(), flags, mode);
}

bool RemoveAt(const FileAt& file) {
    return ::unlinkat(file.folder, file.name.c_str(), 0) == 0;
}

bool SizeAt(const FileAt& file, std::uint64_t& size) {
    struct stat info {};
    if (::fstatat(file.folder, file.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

bool StillNamed(const FileAt& file, int fd) {
    struct stat opened {};
    struct stat named {};
    // A deleted file that is still open has a link count of 0. Inode numbers are unique only
    // within one device, so both are compared.
    return ::fstat(fd, &opened) == 0 && opened.st_nlink > 0 &&
           ::fstatat(file.folder, file.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

bool RemoveFolderContents(int folder) {
    return RemoveContents(folder, 0);
}

bool RemoveHeldFolder(int parent, const std::string& name, int held) {
    // Emptied through the descriptor first, since the removal below goes by name and needs an
    // empty folder.
    const bool emptied = RemoveContents(held, 0);
    return StillNamed(FileAt(parent, name, name), held) && emptied &&
           ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0;
}

}  // namespace quirelle
