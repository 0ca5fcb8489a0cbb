#include "platform/output_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/system_reason.h"

namespace quirelle {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kWriteBufferSize = 256 * 1024;
constexpr std::size_t kCopyBufferSize = 1024 * 1024;
// Write-back is started every this many bytes, so that the final flush
// has little left to do.
constexpr std::uint64_t kWriteBackStep = 8 * 1024 * 1024;

mode_t CurrentUmask() {
    // /proc tells without changing it; umask() would race with other
    // threads creating files in between.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
    mode_t mask = umask(022);
    umask(mask);
    return mask;
}

mode_t ModeForOutput(const fs::path& target) {
    struct stat existing {};
    if (stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        return existing.st_mode & 0777;
    return 0666 & ~CurrentUmask();
}

// A link at the output path stays a link: the file it points to is the one
// replaced, as writing through the path would do.
fs::path ResolvedTarget(const fs::path& target) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(target, ec)))
        return target;
    fs::path resolved = fs::weakly_canonical(target, ec);
    return ec ? target : resolved;
}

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

std::string FileFailure::Text() const {
    return what + ": " + SystemReason(error != 0 ? error : EIO);
}

SourceFile::~SourceFile() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool SourceFile::Open(const fs::path& path) {
    // O_NONBLOCK: a named pipe would otherwise hold the open until some
    // other program writes to it; such files are refused just below.
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (m_fd < 0) {
        m_error = errno;
        return false;
    }
    struct stat info {};
    if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        m_error = EINVAL;
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    m_size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

std::int64_t SourceFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got =
            ::pread(m_fd, bytes + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            m_error = errno;
            return -1;
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(done);
}

std::unique_ptr<OutputFile> OutputFile::Create(const fs::path& output, FileFailure& failure) {
    std::unique_ptr<OutputFile> file(new OutputFile());
    file->m_target = ResolvedTarget(output);
    fs::path folder = file->m_target.parent_path();
    if (folder.empty())
        folder = ".";
    std::string name = (folder / ".Quirelle-XXXXXX").string();
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        failure = {"the file could not be created in that folder", errno};
        return nullptr;
    }
    file->m_fd = fd;
    file->m_tempPath = name;
    if (::fchmod(fd, ModeForOutput(file->m_target)) != 0) {
        failure = {"the file's permissions could not be set", errno};
        return nullptr;  // the destructor removes the temporary file
    }
    file->m_buffer.reserve(kWriteBufferSize);
    return file;
}

OutputFile::~OutputFile() {
    Discard();
}

void OutputFile::Discard() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_committed && !m_tempPath.empty()) {
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
}

bool OutputFile::Fail(const char* what, int error) {
    m_failure = {what, error};
    return false;
}

bool OutputFile::Flush() {
    if (m_buffer.empty())
        return true;
    if (m_fd < 0 || !WriteAll(m_fd, m_buffer.data(), m_buffer.size()))
        return Fail("the document could not be written", m_fd < 0 ? EBADF : errno);
    m_written += m_buffer.size();
    m_buffer.clear();
    StartWriteBack();
    return true;
}

void OutputFile::StartWriteBack() {
#ifdef SYNC_FILE_RANGE_WRITE
    // Only a hint to the kernel: its failure costs nothing but time later.
    if (m_written - m_syncedUpTo >= kWriteBackStep) {
        ::sync_file_range(m_fd, static_cast<off_t>(m_syncedUpTo),
                          static_cast<off_t>(m_written - m_syncedUpTo), SYNC_FILE_RANGE_WRITE);
        m_syncedUpTo = m_written;
    }
#endif
}

bool OutputFile::Write(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (m_buffer.size() + size > kWriteBufferSize) {
        if (!Flush())
            return false;
        if (size >= kWriteBufferSize) {
            if (m_fd < 0 || !WriteAll(m_fd, bytes, size))
                return Fail("the document could not be written", m_fd < 0 ? EBADF : errno);
            m_written += size;
            StartWriteBack();
            return true;
        }
    }
    m_buffer.insert(m_buffer.end(), bytes, bytes + size);
    return true;
}

std::uint64_t OutputFile::Position() const {
    return m_written + m_buffer.size();
}

bool OutputFile::Rewind(std::uint64_t position) {
    if (position > Position())
        return false;
    if (position >= m_written) {
        m_buffer.resize(static_cast<std::size_t>(position - m_written));
        return true;
    }
    m_buffer.clear();
    if (::ftruncate(m_fd, static_cast<off_t>(position)) != 0 ||
        ::lseek(m_fd, static_cast<off_t>(position), SEEK_SET) < 0)
        return Fail("the document could not be written", errno);
    m_written = position;
    m_syncedUpTo = std::min(m_syncedUpTo, position);
    return true;
}

bool OutputFile::CopyFrom(SourceFile& source, std::uint64_t offset, std::uint64_t size) {
    if (!Flush())
        return false;
    std::uint64_t done = 0;
    bool kernelCopy = true;
    while (done < size) {
        const std::uint64_t left = size - done;
        if (kernelCopy) {
            loff_t from = static_cast<loff_t>(offset + done);
            const ssize_t copied = ::copy_file_range(
                source.fd(), &from, m_fd, nullptr,
                static_cast<std::size_t>(std::min<std::uint64_t>(left, 1u << 30)), 0);
            if (copied > 0) {
                done += static_cast<std::uint64_t>(copied);
                m_written += static_cast<std::uint64_t>(copied);
                StartWriteBack();
                continue;
            }
            if (copied == 0)
                break;  // the source ended early
            if (errno == EINTR)
                continue;
            if (errno == ENOSPC || errno == EDQUOT || errno == EIO || errno == EFBIG)
                return Fail("the document could not be written", errno);
            // Another file system, or no support: copy through a buffer.
            kernelCopy = false;
            continue;
        }
        if (m_copyBuffer.empty())
            m_copyBuffer.resize(kCopyBufferSize);
        const std::size_t chunk =
            static_cast<std::size_t>(std::min<std::uint64_t>(left, m_copyBuffer.size()));
        const std::int64_t got = source.ReadAt(offset + done, m_copyBuffer.data(), chunk);
        if (got <= 0)
            break;
        if (!WriteAll(m_fd, m_copyBuffer.data(), static_cast<std::size_t>(got)))
            return Fail("the document could not be written", errno);
        done += static_cast<std::uint64_t>(got);
        m_written += static_cast<std::uint64_t>(got);
        StartWriteBack();
    }
    return done == size;
}

bool OutputFile::ReadBack(std::uint64_t position, void* buffer, std::size_t count) {
    if (!Flush())
        return false;
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got =
            ::pread(m_fd, bytes + done, count - done, static_cast<off_t>(position + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

bool OutputFile::Commit() {
    if (!Flush())
        return false;
    if (::fdatasync(m_fd) != 0)
        return Fail("the document could not be saved to the disk", errno);
    if (::close(m_fd) != 0) {
        m_fd = -1;
        return Fail("the file could not be closed", errno);
    }
    m_fd = -1;
    if (std::rename(m_tempPath.c_str(), m_target.c_str()) != 0)
        return Fail("the file could not be put in place", errno);
    m_committed = true;
    // Make the new name itself last a power cut; failure here loses nothing.
    fs::path folder = m_target.parent_path();
    if (folder.empty())
        folder = ".";
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

}  // namespace quirelle
