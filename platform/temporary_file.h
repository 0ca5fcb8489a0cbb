// The one way this program replaces a file, the PDF and the converted
// pictures alike: the new content goes into a file under a fresh name in
// the same folder, which is renamed over the target only once it is
// complete, so that a failure at any point leaves the target as it was.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "platform/file_at.h"

namespace quirelle {

// Writes all of `bytes` to `fd`, going on after interruptions; false with
// errno set on failure.
bool WriteAll(int fd, const void* bytes, std::size_t count);

class TemporaryFile {
public:
    TemporaryFile() = default;
    // Closes it, and removes it unless it was put in place.
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Makes <stem>XXXXXX (six random letters and digits) in the stem's
    // folder, mode 0600, closed on exec; false with errno set.
    bool Create(const FileAt& stem);
    bool Create(const std::filesystem::path& folder, const std::string& stem) {
        return Create(FileAt((folder.empty() ? std::filesystem::path(".") : folder) / stem));
    }
    // As Create, but the file holds the run's lock (see stale_files.h)
    // before its name exists, so that no other run's clean-up can take it
    // for one left behind, not even for a moment.
    bool CreateLocked(const FileAt& stem);

    int fd() const { return m_fd; }
    // What a message calls it.
    const std::filesystem::path& path() const { return m_shown; }

    // Renames it over `target`, which must be in the same folder; the
    // descriptor stays open. False with errno set, the file still under
    // its own name.
    bool PutInPlace(const FileAt& target);
    // Closes the descriptor; false with errno set (a late write error of
    // a network or quota-limited file system shows here).
    bool Close();
    // Closes it and, unless it was put in place, removes it now.
    void Remove();

private:
    // Makes the name and opens it; false with errno set.
    bool CreateNamed(const FileAt& stem);
    // Gives the open nameless file m_fd a fresh name; false with errno set.
    bool LinkNameless(const FileAt& stem);
    void Named(const FileAt& file);

    int m_fd = -1;
    int m_folder = AT_FDCWD;
    std::filesystem::path m_name;  // relative to m_folder
    std::filesystem::path m_shown;
    bool m_placed = false;
};

// Tests only: `hook` runs with a temporary file's path as soon as the file
// has its name, the first moment another program can find it. Null: none.
using TemporaryNamedHook = void (*)(const std::filesystem::path& path);
void SetTemporaryNamedHook(TemporaryNamedHook hook);

}  // namespace quirelle
