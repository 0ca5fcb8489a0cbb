#include "platform/encode/staged_file.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>

#include "platform/system_reason.h"

namespace quirelle {
namespace {

std::filesystem::path FolderOf(const std::filesystem::path& target) {
    std::filesystem::path folder = target.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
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

StagedFile::StagedFile(const std::filesystem::path& target) : m_target(target) {
    m_temporary = (FolderOf(target) / ("." + target.filename().string() + ".XXXXXX")).string();
    m_fd = ::mkstemp(m_temporary.data());
    if (m_fd < 0) {
        m_temporary.clear();
        Fail(errno, "created in");
    }
}

StagedFile::~StagedFile() {
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_temporary.empty())
        ::unlink(m_temporary.c_str());
}

void StagedFile::Fail(int error, const char* what) {
    if (m_failure.failure != ConversionFailure::None)
        return;  // the first error is the one that tells
    m_failure = EnvironmentFailure("its converted copy cannot be " + std::string(what) + " " +
                                       FolderOf(m_target).string() + ": " + SystemReason(error),
                                   error);
}

bool StagedFile::Append(const unsigned char* bytes, std::size_t count) {
    if (m_fd < 0)
        return false;
    while (count > 0) {
        const ssize_t written = ::write(m_fd, bytes, count);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            Fail(written < 0 ? errno : EIO, "written to");
            ::close(m_fd);
            m_fd = -1;
            return false;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
        m_size += static_cast<std::uint64_t>(written);
    }
    return true;
}

ConversionResult StagedFile::Commit() {
    if (m_fd < 0)
        return m_failure;
    // close() is where a network or quota-limited file system may first
    // say that the data did not fit.
    const int closed = ::close(m_fd);
    m_fd = -1;
    if (closed != 0 || ::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        Fail(errno, "written to");
        return m_failure;
    }
    m_temporary.clear();
    ConversionResult result;
    result.ok = true;
    return result;
}

ConversionResult StagedFile::Failure() const {
    return m_failure;
}

ConversionResult WriteStagedFile(const unsigned char* bytes, std::size_t count,
                                 const std::filesystem::path& target) {
    StagedFile file(target);
    file.Append(bytes, count);
    return file.Commit();
}

}  // namespace quirelle
