/*
 * Gathers a list's bytes in full before splitting them, since a NUL at the very end still decides
 * how the first name is cut. ReadNameList collects the bytes and passes them to SplitNameList, and
 * the caller's names grow only after the reading has ended without an error.
 */
#include "cli/name_list.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/stop_signals.h"

namespace quirelle {

std::vector<std::filesystem::path> SplitNameList(std::string_view bytes) {
    // A single NUL makes line breaks part of the names: a, line break, b, NUL, c gives two names.
    const char separator = bytes.find('\0') != std::string_view::npos ? '\0' : '\n';
    std::vector<std::filesystem::path> names;
    std::size_t start = 0;
    while (start <= bytes.size()) {
        std::size_t end = bytes.find(separator, start);
        if (end == std::string_view::npos)
            end = bytes.size();
        if (end > start)
            names.emplace_back(std::string(bytes.substr(start, end - start)));
        // After the last name end is bytes.size(), so start passes it and the loop stops.
        start = end + 1;
    }
    return names;
}

bool ReadNameList(const std::filesystem::path& file, std::vector<std::filesystem::path>& names,
                  int& error) {
    const bool standardInput = file == "-";
    const int fd = standardInput ? STDIN_FILENO : ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        error = EISDIR;
        return false;
    }
    std::string bytes;
    char buffer[64 * 1024];
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A stop signal ends a wait for a terminal or a pipe that sends
        // nothing.
        if (got < 0 && errno == EINTR && !StopRequested())
            continue;
        if (got < 0) {
            // Taken before close, which may change errno.
            error = errno;
            ok = false;
            break;
        }
        if (got == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    if (!standardInput)
        ::close(fd);
    if (ok) {
        const std::vector<std::filesystem::path> listed = SplitNameList(bytes);
        names.insert(names.end(), listed.begin(), listed.end());
    }
    return ok;
}

}  // namespace quirelle
