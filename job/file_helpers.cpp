/*
 * Formats text, takes paths apart, opens streams and empties folders for the job. Unusable input
 * is answered with a fallback value: an error text, an empty string, an invalid buffer, null or
 * false. Clearing is the one recursive part: ClearFolder opens the top folder, and ClearOpenFolder
 * then works relative to open descriptors, one per level.
 */
#include "job/file_helpers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "pdf/utf8_text.h"

namespace quirelle {
namespace {

// Clears the folder open as `dirFd`; takes ownership of the descriptor.
bool ClearOpenFolder(int dirFd) {
    // On success the stream owns the descriptor and closedir closes it; on failure it must be
    // closed here.
    DIR* dir = fdopendir(dirFd);
    if (!dir) {
        close(dirFd);
        return false;
    }
    bool empty = true;
    while (dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        // Files and links go with unlinkat, which never follows a link.
        if (unlinkat(dirfd(dir), name, 0) == 0)
            continue;
        // Both codes can mean the entry is a folder: Linux gives EISDIR, POSIX names EPERM.
        if (errno != EISDIR && errno != EPERM) {
            empty = false;
            continue;
        }
        // O_NOFOLLOW: if the entry was swapped for a link meanwhile, the open
        // fails instead of entering what the link points to.
        int sub = openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) {
            empty = false;
            continue;
        }
        // The result can be ignored, since removing a folder that still holds something fails on
        // the next line.
        ClearOpenFolder(sub);
        if (unlinkat(dirfd(dir), name, AT_REMOVEDIR) != 0)
            empty = false;
    }
    closedir(dir);
    return empty;
}

}  // namespace

std::string FormatString(const char* format, ...) {
    if (!format || !*format)
        return std::string(kFormatErrorText);
    char buffer[kFormatStringLimit + 1];
    va_list args;
    va_start(args, format);
    // vsnprintf returns the length of the full text: for 300 bytes the buffer holds the first 255
    // and a zero.
    int wanted = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (wanted < 0)
        return std::string(kFormatErrorText);
    std::size_t length = static_cast<std::size_t>(wanted);
    if (length > kFormatStringLimit)
        length = WholeUtf8Prefix(buffer, kFormatStringLimit);
    return std::string(buffer, length);
}

std::string GetFileExtension(const std::string& path) {
    std::size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return {};
    return path.substr(dot + 1);
}

PathBuffer NewPathBuffer(const std::string& path) {
    PathBuffer result;
    // 259 bytes still fit with their zero, 260 do not. An inner zero would end c_str() early.
    if (path.size() >= kPathBufferSize || path.find('\0') != std::string::npos)
        return result;
    std::memcpy(result.chars.data(), path.data(), path.size());
    result.chars[path.size()] = '\0';
    result.length = path.size();
    result.valid = true;
    return result;
}

bool ClearFolder(const std::filesystem::path& folder) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    return ClearOpenFolder(fd);
}

std::FILE* OpenFileStream(const std::filesystem::path& path, const char* mode) {
    if (!mode)
        return nullptr;
    return std::fopen(path.c_str(), mode);
}

}  // namespace quirelle
