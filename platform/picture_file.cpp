#include "platform/picture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/decode/decode_support.h"
#include "platform/encode/staged_file.h"
#include "platform/system_reason.h"

namespace quirelle {

OpenedPicture OpenPicture(const std::filesystem::path& source) {
    OpenedPicture opened;
    // Opened here rather than by name inside Qt, so that every file name
    // works whatever its encoding, and the reason of a failure is known.
    // O_NONBLOCK: a named pipe would otherwise hold the open until some
    // other program writes to it; such files are refused just below.
    const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOMEM) {
            opened.failure = MemoryFailure();
        } else if (error == EMFILE || error == ENFILE) {
            // Too many open files is the run's trouble, not this picture's.
            opened.failure = EnvironmentFailure(Reason(ReasonId::Unreadable, error), error);
        } else {
            opened.failure = PictureFailure(UnreadableFile(error));
        }
        return opened;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        opened.failure = PictureFailure(ReasonId::NotRegularFile);
        return opened;
    }
    opened.size = static_cast<std::uint64_t>(info.st_size);
    opened.modified = std::int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec;
    opened.file = std::make_unique<QFile>();
    if (!opened.file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        opened.file.reset();
        opened.failure = PictureFailure(decode::kUnreadable);
    }
    return opened;
}

}  // namespace quirelle
