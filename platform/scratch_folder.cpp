#include "platform/scratch_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/stale_files.h"

namespace quirelle {
namespace {

constexpr int kAttempts = 100;

// Quirelle-XXXXXX with six random letters and digits.
std::string RandomName() {
    const std::string pattern = kScratchFolderPattern;
    return pattern.substr(0, pattern.size() - 6) + RandomLetters(6);
}

}  // namespace

ScratchFolder::ScratchFolder(const std::filesystem::path& root) : m_root(root) {
    if (m_root.empty()) {
        // Named even when it is missing, so that the user learns which
        // folder was tried.
        const char* tmpdir = std::getenv("TMPDIR");
        m_root = (tmpdir && *tmpdir) ? tmpdir : "/tmp";
    }
    if (!Make()) {
        m_error = errno;
        return;
    }
    m_path = m_root / m_name;
    RemoveStaleScratchFolders(m_root);
}

bool ScratchFolder::Make() {
    m_rootFd = ::open(m_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_rootFd < 0)
        return false;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // A new name every time: a folder or link that someone else
        // planted under the temporary folder is neither used nor cleared.
        const std::string name = RandomName();
        if (::mkdirat(m_rootFd, name.c_str(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        // Between the two calls the name may have been given to something
        // else: it is ours only when it is a folder of ours, private, and
        // no live run holds it. The lock is held while the run lives, so
        // that no other run takes the folder for one left behind; ours is
        // locked before others' are looked at.
        const int fd =
            ::openat(m_rootFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat info {};
        if (fd >= 0 && ::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() &&
            (info.st_mode & 077) == 0 && TakeRunLock(fd)) {
            m_fd = fd;
            m_name = name;
            return true;
        }
        if (fd >= 0)
            ::close(fd);
    }
    errno = EEXIST;
    return false;
}

ScratchFolder::~ScratchFolder() {
    Remove();
    if (m_rootFd >= 0)
        ::close(m_rootFd);
}

FileAt ScratchFolder::File(const std::string& name) const {
    return FileAt(m_fd, name, m_path / name);
}

void ScratchFolder::Remove() {
    if (m_fd < 0)
        return;
    RemoveHeldFolder(m_rootFd, m_name, m_fd);
    ::close(m_fd);
    m_fd = -1;
}

}  // namespace quirelle
