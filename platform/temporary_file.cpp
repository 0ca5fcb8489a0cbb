/*
 * Builds a file under a random name and later renames it onto its target. Create() or
 * CreateLocked() opens it, WriteAll() can fill its descriptor, and PutInPlace() moves it. The
 * descriptor, the name and the placed flag are the shared state from which Remove() decides what
 * to close and what to delete. Both ways of creating call Remove() first, so one object can serve
 * for several files in turn.
 */
#include "platform/temporary_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "platform/stale_files.h"

namespace quirelle {
namespace {

constexpr int kAttempts = 100;

std::atomic<TemporaryNamedHook> g_namedHook{nullptr};

FileAt WithSuffix(const FileAt& stem, const std::string& suffix) {
    return FileAt(stem.folder, stem.name.string() + suffix, stem.shown.string() + suffix);
}

}  // namespace

bool WriteAll(int fd, const void* data, std::size_t count) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (count > 0) {
        const ssize_t written = ::write(fd, bytes, count);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // Trying again after a zero could go on forever, and write() sets no errno for it, so EIO
        // gives the caller a reason.
        if (written == 0) {
            errno = EIO;
            return false;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

void SetTemporaryNamedHook(TemporaryNamedHook hook) {
    g_namedHook.store(hook);
}

TemporaryFile::~TemporaryFile() {
    Remove();
}

void TemporaryFile::Named(const FileAt& file) {
    m_folder = file.folder;
    m_name = file.name;
    m_shown = file.shown;
    // A reused object may still be marked placed from its last file; without this reset Remove()
    // would leave the new one behind.
    m_placed = false;
    if (const TemporaryNamedHook hook = g_namedHook.load())
        hook(m_shown);
}

bool TemporaryFile::CreateNamed(const FileAt& stem) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const FileAt file = WithSuffix(stem, RandomLetters(6));
        // O_EXCL makes a taken name fail with EEXIST, so no existing file is opened and the loop
        // draws other letters.
        m_fd = OpenAt(file, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
        if (m_fd >= 0) {
            Named(file);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;  // errno is EEXIST
}

bool TemporaryFile::Create(const FileAt& stem) {
    Remove();
    return CreateNamed(stem);
}

bool TemporaryFile::LinkNameless(const FileAt& stem) {
    const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const FileAt file = WithSuffix(stem, RandomLetters(6));
        // The link through /proc needs no privilege; AT_EMPTY_PATH does
        // the same where /proc is missing, for those who may use it.
        if (::linkat(AT_FDCWD, self.c_str(), file.folder, file.name.c_str(), AT_SYMLINK_FOLLOW) ==
                0 ||
            (errno == ENOENT &&
             ::linkat(m_fd, "", file.folder, file.name.c_str(), AT_EMPTY_PATH) == 0)) {
            Named(file);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool TemporaryFile::CreateLocked(const FileAt& stem) {
    Remove();
    const FileAt folder = stem.Sibling(".");
    // O_TMPFILE: a file without a name, locked before it gets one.
    m_fd = OpenAt(folder, O_TMPFILE | O_RDWR, 0600);
    if (m_fd >= 0) {
        if (TakeRunLock(m_fd) && LinkNameless(stem))
            return true;
        // close() may change errno, so the reason for the failure is kept first.
        const int error = errno;
        ::close(m_fd);
        m_fd = -1;
        // All the names tried were taken, so the named way below is not tried as well. Other
        // errors go on to it.
        if (error == EEXIST) {
            errno = error;
            return false;
        }
    }
    // A file system without nameless files: the name comes first, and
    // another run's clean-up may take the file in the moment before it is
    // locked. Locked, it is ours only while its name still leads to it.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (!CreateNamed(stem))
            return false;
        const FileAt file(m_folder, m_name, m_shown);
        if (TakeRunLock(m_fd) && StillNamed(file, m_fd))
            return true;
        ::close(m_fd);
        m_fd = -1;
        // With the name forgotten, a later Remove() cannot delete whatever stands under it by now.
        m_name.clear();
        m_shown.clear();
    }
    errno = EEXIST;
    return false;
}

bool TemporaryFile::PutInPlace(const FileAt& target) {
    if (m_name.empty()) {
        errno = EBADF;
        return false;
    }
    if (::renameat(m_folder, m_name.c_str(), target.folder, target.name.c_str()) != 0)
        return false;
    // The old name is free again after the rename, so Remove() must not unlink a file that someone
    // else puts there.
    m_placed = true;
    return true;
}

bool TemporaryFile::Close() {
    if (m_fd < 0)
        return true;
    const int closed = ::close(m_fd);
    // Reset even when close() fails, so that Remove() cannot close the same number again after
    // another open has been given it.
    m_fd = -1;
    return closed == 0;
}

void TemporaryFile::Remove() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_placed && !m_name.empty())
        ::unlinkat(m_folder, m_name.c_str(), 0);
    m_name.clear();
    m_shown.clear();
}

}  // namespace quirelle
