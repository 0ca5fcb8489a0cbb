#include "platform/temporary_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace quirelle {

bool WriteAll(int fd, const void* data, std::size_t count) {
    const auto* bytes = static_cast<const unsigned char*>(data);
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

TemporaryFile::~TemporaryFile() {
    Remove();
}

bool TemporaryFile::Create(const std::filesystem::path& folder, const std::string& stem) {
    std::string name =
        ((folder.empty() ? std::filesystem::path(".") : folder) / (stem + "XXXXXX")).string();
    m_fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (m_fd < 0)
        return false;
    m_path = name;
    m_placed = false;
    return true;
}

bool TemporaryFile::PutInPlace(const std::filesystem::path& target) {
    if (m_path.empty()) {
        errno = EBADF;
        return false;
    }
    if (std::rename(m_path.c_str(), target.c_str()) != 0)
        return false;
    m_placed = true;
    return true;
}

bool TemporaryFile::Close() {
    if (m_fd < 0)
        return true;
    const int closed = ::close(m_fd);
    m_fd = -1;
    return closed == 0;
}

void TemporaryFile::Remove() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_placed && !m_path.empty())
        ::unlink(m_path.c_str());
    m_path.clear();
}

}  // namespace quirelle
