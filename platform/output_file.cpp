#include "platform/output_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/output_target.h"
#include "platform/stale_files.h"
#include "platform/stop_signals.h"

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

// The owner and group of the file replaced stay, as editors keep them;
// a user may only give the file a group of their own, and root anything.
void KeepOwner(int fd, const fs::path& target) {
    struct stat existing {};
    if (::stat(target.c_str(), &existing) != 0 || !S_ISREG(existing.st_mode))
        return;
    if (::fchown(fd, existing.st_uid, existing.st_gid) != 0)
        (void)!::fchown(fd, static_cast<uid_t>(-1), existing.st_gid);
}

// Opens a device, named pipe or socket for writing the document through.
int OpenNode(const fs::path& path) {
    struct stat node {};
    if (::stat(path.c_str(), &node) == 0 && S_ISSOCK(node.st_mode)) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (fd < 0 || path.native().size() >= sizeof address.sun_path) {
            if (fd >= 0)
                ::close(fd);
            errno = ENAMETOOLONG;
            return -1;
        }
        std::memcpy(address.sun_path, path.c_str(), path.native().size() + 1);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return -1;
        }
        return fd;
    }
    // O_NOCTTY: writing to a terminal must not make it ours. O_NONBLOCK: a
    // named pipe nobody reads yet is waited for here, where a stop signal
    // can end the wait; the writes themselves block as usual.
    for (;;) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd >= 0) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
        if (errno != ENXIO || !S_ISFIFO(node.st_mode))
            return -1;
        if (StopRequested()) {
            errno = EINTR;
            return -1;
        }
        ::usleep(20000);
    }
}

std::int64_t Nanoseconds(const timespec& time) {
    return std::int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec;
}

}  // namespace

SourceFile::~SourceFile() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool SourceFile::Open(const FileAt& file) {
    // O_NONBLOCK: a named pipe would otherwise hold the open until some
    // other program writes to it; such files are refused just below.
    m_fd = OpenAt(file, O_RDONLY | O_NONBLOCK);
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
    m_modified = Nanoseconds(info.st_mtim);
    return true;
}

bool SourceFile::Unchanged() const {
    struct stat info {};
    return m_fd >= 0 && ::fstat(m_fd, &info) == 0 &&
           static_cast<std::uint64_t>(info.st_size) == m_size &&
           Nanoseconds(info.st_mtim) == m_modified;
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
    const OutputTarget where = ResolveOutput(output);
    if (where.kind == OutputTarget::Kind::Refused) {
        failure = where.reason;
        return nullptr;
    }
    file->m_target = where.path;
    file->m_buffer.reserve(kWriteBufferSize);
    if (where.kind == OutputTarget::Kind::Stream) {
        file->m_streamed = true;
        if (where.descriptor >= 0) {
            file->m_streamFd = ::fcntl(where.descriptor, F_DUPFD_CLOEXEC, 3);
            if (file->m_streamFd < 0) {
                failure = Reason(ReasonId::OutputNotOpened, errno);
                return nullptr;
            }
        }
        if (!file->CreateUnnamed(failure))
            return nullptr;
        return file;
    }
    fs::path folder = file->m_target.parent_path();
    if (folder.empty())
        folder = ".";
    RemoveStaleTemporaryOutputs(folder);
    if (!file->m_temp.CreateLocked(FileAt(folder / ".Quirelle-"))) {
        failure = Reason(ReasonId::FileNotCreated, errno);
        return nullptr;
    }
    const int fd = file->m_temp.fd();
    file->m_fd = fd;
    // A streamed output's file is never meant to last: only the one that
    // takes the target's place is synced as it grows.
    file->m_sync.Attach(fd);
    KeepOwner(fd, file->m_target);
    if (::fchmod(fd, ModeForOutput(file->m_target)) != 0) {
        failure = Reason(ReasonId::PermissionsNotSet, errno);
        return nullptr;  // the destructor removes the temporary file
    }
    return file;
}

bool OutputFile::CreateUnnamed(FileFailure& failure) {
    const char* tmpdir = std::getenv("TMPDIR");
    const fs::path root = (tmpdir && *tmpdir) ? tmpdir : "/tmp";
    // O_TMPFILE: a file without a name, so nothing is left behind however
    // the run ends.
    m_fd = ::open(root.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (m_fd >= 0)
        return true;
    std::string name = (root / ".Quirelle-XXXXXX").string();
    m_fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (m_fd < 0) {
        failure = Reason(ReasonId::NoTemporaryFile, errno);
        failure.folder = root;
        return false;
    }
    ::unlink(name.c_str());
    return true;
}

OutputFile::~OutputFile() {
    Discard();
}

void OutputFile::Discard() {
    // Before the descriptor goes, lest a sync reach a closed or reused one.
    m_sync.Stop();
    if (m_fd >= 0 && m_fd != m_temp.fd())
        ::close(m_fd);
    m_fd = -1;
    if (m_streamFd >= 0) {
        ::close(m_streamFd);
        m_streamFd = -1;
    }
    // Put in place, the file stays; otherwise it goes.
    m_temp.Remove();
}

bool OutputFile::Fail(ReasonId what, int error) {
    m_failure = Reason(what, error);
    return false;
}

bool OutputFile::Flush() {
    if (m_buffer.empty())
        return true;
    if (m_fd < 0 || !WriteAll(m_fd, m_buffer.data(), m_buffer.size()))
        return Fail(ReasonId::NotWritten, m_fd < 0 ? EBADF : errno);
    m_written += m_buffer.size();
    m_buffer.clear();
    StartWriteBack();
    return true;
}

void OutputFile::StartWriteBack() {
    m_sync.Written(m_written);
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
                return Fail(ReasonId::NotWritten, m_fd < 0 ? EBADF : errno);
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
        return Fail(ReasonId::NotWritten, errno);
    m_written = position;
    m_syncedUpTo = std::min(m_syncedUpTo, position);
    m_sync.Written(position);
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
                return Fail(ReasonId::NotWritten, errno);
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
            return Fail(ReasonId::NotWritten, errno);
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
    if (m_streamed)
        return WriteThrough();
    // A write-back error that a sync on the way saw is reported to it
    // alone, and may not show again in the one below.
    if (const int error = m_sync.Stop(); error != 0)
        return Fail(ReasonId::NotSaved, error);
    if (::fdatasync(m_fd) != 0)
        return Fail(ReasonId::NotSaved, errno);
    // Renamed while still open, and so still locked: a run starting now
    // never takes the file for a leftover.
    if (!m_temp.PutInPlace(m_target))
        return Fail(ReasonId::NotPutInPlace, errno);
    m_committed = true;
    m_fd = -1;
    if (!m_temp.Close())
        return Fail(ReasonId::FileNotClosed, errno);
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

bool OutputFile::WriteThrough() {
    if (m_streamFd < 0) {
        m_streamFd = OpenNode(m_target);
        if (m_streamFd < 0)
            return Fail(ReasonId::OutputNotOpened, errno);
    }
    if (m_copyBuffer.empty())
        m_copyBuffer.resize(kCopyBufferSize);
    for (std::uint64_t done = 0; done < m_written;) {
        const std::size_t chunk = static_cast<std::size_t>(
            std::min<std::uint64_t>(m_written - done, m_copyBuffer.size()));
        const ssize_t got = ::pread(m_fd, m_copyBuffer.data(), chunk, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return Fail(ReasonId::NotReadBack, got < 0 ? errno : EIO);
        if (!WriteAll(m_streamFd, m_copyBuffer.data(), static_cast<std::size_t>(got)))
            return Fail(ReasonId::NotWritten, errno);
        done += static_cast<std::uint64_t>(got);
    }
    // A file behind a descriptor (-o - > file.pdf) is flushed as any
    // output; a pipe or a device has nothing to flush.
    struct stat node {};
    if (::fstat(m_streamFd, &node) == 0 && S_ISREG(node.st_mode) && ::fdatasync(m_streamFd) != 0)
        return Fail(ReasonId::NotSaved, errno);
    const int closed = ::close(m_streamFd);
    m_streamFd = -1;
    if (closed != 0)
        return Fail(ReasonId::FileNotClosed, errno);
    m_committed = true;
    return true;
}

}  // namespace quirelle
