#include "platform/scratch_folder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "platform/stale_files.h"
#include "platform/system_reason.h"

namespace quirelle {

ScratchFolder::ScratchFolder(const std::filesystem::path& root) : m_root(root) {
    if (m_root.empty()) {
        // Named even when it is missing, so that the user learns which
        // folder was tried.
        const char* tmpdir = std::getenv("TMPDIR");
        m_root = (tmpdir && *tmpdir) ? tmpdir : "/tmp";
    }
    std::string pattern = (m_root / kScratchFolderPattern).string();
    // mkdtemp never opens an existing name, so a folder or link that someone
    // else planted under the temporary folder is neither used nor cleared.
    if (!mkdtemp(pattern.data())) {
        m_failure = SystemReason(errno);
        return;
    }
    m_path = pattern;
    // Held while the run lives, so that no other run takes the folder for
    // one left behind; ours is locked before others' are looked at.
    m_lockFd = open(m_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_lockFd >= 0)
        TakeRunLock(m_lockFd);
    RemoveStaleScratchFolders(m_root);
}

ScratchFolder::~ScratchFolder() {
    Remove();
}

void ScratchFolder::Remove() {
    if (m_path.empty())
        return;
    // remove_all removes links as links: nothing outside is touched.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
    m_path.clear();
    if (m_lockFd >= 0) {
        close(m_lockFd);
        m_lockFd = -1;
    }
}

}  // namespace quirelle
