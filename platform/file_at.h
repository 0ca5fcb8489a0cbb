// A file named inside a folder that is held open by its descriptor. The
// name is looked up in the very folder that was opened, whatever happens
// to that folder's own path meanwhile: renamed, or replaced by a link to
// somewhere else by anyone who may write in the folder above it. This is
// how every file of the run's scratch folder is reached (openat, renameat,
// unlinkat, links never followed). A FileAt made from a plain path is that
// path, looked up as usual.
#pragma once

#include <fcntl.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace quirelle {

struct FileAt {
    FileAt() = default;
    // An ordinary path (relative names from the current directory).
    FileAt(std::filesystem::path path)  // implicit: every path is one
        : name(path), shown(std::move(path)) {}
    // `name` inside the open folder `folder`; `shown` is what a message
    // calls it.
    FileAt(int folder, std::filesystem::path name, std::filesystem::path shown)
        : folder(folder), name(std::move(name)), shown(std::move(shown)) {}

    // Another file in the same folder as this one.
    FileAt Sibling(const std::string& filename) const;
    bool anchored() const { return folder != AT_FDCWD; }

    int folder = AT_FDCWD;
    std::filesystem::path name;
    std::filesystem::path shown;
};

// `count` random letters and digits, as mkstemp puts in a fresh name.
std::string RandomLetters(std::size_t count);

// open(2) of `file` with `flags`; a file in a held folder is never reached
// through a link (O_NOFOLLOW). Closed on exec. -1 with errno set.
int OpenAt(const FileAt& file, int flags, mode_t mode = 0);
// unlink(2); false with errno set.
bool RemoveAt(const FileAt& file);
// The size of the file itself (a link is not followed); false with errno set.
bool SizeAt(const FileAt& file, std::uint64_t& size);

// Whether `file` (a link not followed) is the very file open as `fd`, and
// that file still has a name.
bool StillNamed(const FileAt& file, int fd);

// Removes everything inside the open folder `folder`, going down into the
// folders in it by descriptor, never through a link. False when something
// could not be removed.
bool RemoveFolderContents(int folder);
// Removes the folder `name` in the open folder `parent` with everything in
// it, but only while that name is still the folder `held` (open on it):
// when someone has put something else under the name, the folder is only
// emptied. False when anything is left.
bool RemoveHeldFolder(int parent, const std::string& name, int held);

}  // namespace quirelle
