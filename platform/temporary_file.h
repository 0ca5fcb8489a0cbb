// The one way this program replaces a file, the PDF and the converted
// pictures alike: the new content goes into a file under a fresh name in
// the same folder, which is renamed over the target only once it is
// complete, so that a failure at any point leaves the target as it was.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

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

    // Makes folder/<stem>XXXXXX, mode 0600, closed on exec; false with
    // errno set.
    bool Create(const std::filesystem::path& folder, const std::string& stem);
    int fd() const { return m_fd; }
    const std::filesystem::path& path() const { return m_path; }

    // Renames it over `target`; the descriptor stays open. False with
    // errno set, the file still under its own name.
    bool PutInPlace(const std::filesystem::path& target);
    // Closes the descriptor; false with errno set (a late write error of
    // a network or quota-limited file system shows here).
    bool Close();
    // Closes it and, unless it was put in place, removes it now.
    void Remove();

private:
    int m_fd = -1;
    std::filesystem::path m_path;
    bool m_placed = false;
};

}  // namespace quirelle
