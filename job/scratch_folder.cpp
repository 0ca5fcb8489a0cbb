#include "job/scratch_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "job/file_helpers.h"
#include "platform/system_reason.h"

namespace quirelle {

ScratchFolder::ScratchFolder(const std::filesystem::path& root) : m_root(root) {
    std::error_code ec;
    if (m_root.empty()) {
        m_root = std::filesystem::temp_directory_path(ec);
        if (ec) {
            m_failure = ec.message();
            return;
        }
    }
    std::string pattern = (m_root / kScratchFolderPattern).string();
    // mkdtemp never opens an existing name, so a folder or link that someone
    // else planted under the temporary folder is neither used nor cleared.
    if (!mkdtemp(pattern.data())) {
        m_failure = SystemReason(errno);
        return;
    }
    m_path = pattern;
}

ScratchFolder::~ScratchFolder() {
    Remove();
}

void ScratchFolder::Remove() {
    if (m_path.empty())
        return;
    ClearFolder(m_path);
    std::error_code ec;
    std::filesystem::remove(m_path, ec);
    m_path.clear();
}

}  // namespace quirelle
