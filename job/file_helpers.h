// Small file and text functions shared by the Create-PDF job. Paths and
// text are UTF-8. None of them keeps state between calls, and none writes
// past a buffer, whatever it is given.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace quirelle {

// Longest text FormatString produces, in bytes.
inline constexpr std::size_t kFormatStringLimit = 255;
// Size of the buffer NewPathBuffer fills, terminating zero included.
inline constexpr std::size_t kPathBufferSize = 260;

inline constexpr std::string_view kFormatErrorText = "*** Error Format ***";

// printf-style formatting with a fixed format. An empty (or null) format
// gives "*** Error Format ***" without reading the values; so does a
// conversion the C library cannot carry out. Longer output is cut to at
// most 255 bytes, never inside a UTF-8 sequence.
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The text after the last '.' of the whole path, case kept: "a.JPG" gives
// "JPG", "D:/My.Photos/scan" gives "Photos/scan". Empty when there is no
// dot or the path ends in one.
std::string GetFileExtension(const std::string& path);

// A zero-terminated copy of a path in a fixed 260-byte buffer, owned by
// the value. empty() when the path did not fit (260 bytes or more) or
// holds a zero byte; then the buffer holds the empty string.
struct PathBuffer {
    std::array<char, kPathBufferSize> chars{};
    std::size_t length = 0;
    bool valid = false;

    bool empty() const { return !valid; }
    const char* c_str() const { return chars.data(); }
    std::filesystem::path path() const {
        return std::filesystem::path(std::string(chars.data(), length));
    }
};

PathBuffer NewPathBuffer(const std::string& path);

// Removes everything inside `folder` depth-first and leaves the folder in
// place. A symbolic link, to a file or to a folder, is removed as a link:
// what it points to is never touched, and `folder` itself is not entered
// when it is a link. Entries that cannot be removed stay; the rest goes
// on. Returns true when the folder could be listed and is empty afterwards.
bool ClearFolder(const std::filesystem::path& folder);

// fopen of a UTF-8 path; null on any failure (errno tells why).
std::FILE* OpenFileStream(const std::filesystem::path& path, const char* mode);

}  // namespace quirelle
