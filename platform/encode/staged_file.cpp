#include "platform/encode/staged_file.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>

#include "platform/system_reason.h"

namespace quirelle {
namespace {

// Writes all of `bytes` to `fd`; false with errno set on failure.
bool WriteAll(int fd, const unsigned char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t written = ::write(fd, bytes, count);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0) {
            errno = EIO;
            return false;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

ConversionResult PictureFailure(std::string reason) {
    ConversionResult result;
    result.reason = std::move(reason);
    result.failure = ConversionFailure::Picture;
    return result;
}

ConversionResult MemoryFailure() {
    ConversionResult result;
    result.reason = "cannot be converted: there is not enough memory";
    result.failure = ConversionFailure::NoMemory;
    return result;
}

ConversionResult EnvironmentFailure(std::string reason, int error) {
    ConversionResult result;
    result.reason = std::move(reason);
    result.failure = ConversionFailure::Environment;
    result.error = error;
    return result;
}

ConversionResult WriteStagedFile(const unsigned char* bytes, std::size_t count,
                                 const std::filesystem::path& target) {
    std::filesystem::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        const int error = errno;
        return EnvironmentFailure("its converted copy cannot be created in " + folder.string() +
                                      ": " + SystemReason(error),
                                  error);
    }
    bool written = WriteAll(fd, bytes, count);
    int error = errno;
    // close() is where a network or quota-limited file system may first
    // say that the data did not fit.
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && ::rename(pattern.c_str(), target.c_str()) != 0) {
        written = false;
        error = errno;
    }
    if (!written) {
        ::unlink(pattern.c_str());
        return EnvironmentFailure("its converted copy cannot be written to " + folder.string() +
                                      ": " + SystemReason(error),
                                  error);
    }
    ConversionResult result;
    result.ok = true;
    return result;
}

}  // namespace quirelle
