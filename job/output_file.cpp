/*
 * Saves the finished document by way of a temporary file that takes the target's place only once
 * it is complete. The target is resolved first, because its folder decides where the temporary
 * file goes and its mode is copied. Then the order is fixed: set the mode, write, flush, sync,
 * close, rename. A failure at any of these steps removes the temporary file and reports the step
 * with the system's reason.
 */
#include "job/output_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "job/file_helpers.h"
#include "platform/system_reason.h"

namespace quirelle {
namespace {

mode_t CurrentUmask() {
    // /proc tells without changing it; umask() would race with other
    // threads creating files in between.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
    // The mask can only be read by setting it, so a second call puts the old one back.
    mode_t mask = umask(022);
    umask(mask);
    return mask;
}

mode_t ModeForOutput(const std::filesystem::path& target) {
    struct stat existing {};
    if (stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        return existing.st_mode & 0777;
    // With a umask of 022 a new file gets 0644.
    return 0666 & ~CurrentUmask();
}

// A link at the output path stays a link: the file it points to is the one
// replaced, as writing through the path would do.
std::filesystem::path ResolvedTarget(const std::filesystem::path& target) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(target, ec)))
        return target;
    // weakly_canonical accepts a path whose last part does not exist, so a link to a file not yet
    // made is resolved too.
    std::filesystem::path resolved = std::filesystem::weakly_canonical(target, ec);
    return ec ? target : resolved;
}

std::string Failure(const char* what, int error) {
    // An error of 0 means that the failing step left no reason; it is reported as a general I/O
    // error.
    return std::string(what) + ": " + SystemReason(error != 0 ? error : EIO);
}

}  // namespace

OutputWriteResult WriteDocumentAtomically(PdfBuilderPtr doc, const std::filesystem::path& output) {
    OutputWriteResult result;
    const std::filesystem::path target = ResolvedTarget(output);
    std::filesystem::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    // The same folder keeps both names on one file system, which rename needs. mkostemp writes the
    // chosen name over the X's in this string.
    std::string tempName = (folder / ".Quirelle-XXXXXX").string();
    int fd = mkostemp(tempName.data(), O_CLOEXEC);
    if (fd < 0) {
        result.failure = Failure("the file could not be created in that folder", errno);
        return result;
    }
    auto discard = [&](const char* what, int error) {
        result.failure = Failure(what, error);
        unlink(tempName.c_str());
        return result;
    };
    // mkostemp creates the file readable and writable by its owner only, so the wanted mode must
    // be set.
    if (fchmod(fd, ModeForOutput(target)) != 0) {
        // Saved first, as close may overwrite errno.
        int error = errno;
        close(fd);
        return discard("the file's permissions could not be set", error);
    }
    std::FILE* stream = fdopen(fd, "wb");
    if (!stream) {
        int error = errno;
        close(fd);
        return discard("the file could not be opened for writing", error);
    }
    // Cleared so that an old error is not given as the reason for this failure.
    errno = 0;
    if (PdfBuilderWriteFile(doc.release(), stream) != 1 || std::fflush(stream) != 0) {
        int error = errno;
        std::fclose(stream);
        return discard("the document could not be written", error);
    }
    // fflush only hands the data to the system. Without this sync, a power cut after the rename
    // could leave the new name on incomplete data.
    if (fsync(fileno(stream)) != 0) {
        int error = errno;
        std::fclose(stream);
        return discard("the document could not be saved to the disk", error);
    }
    if (std::fclose(stream) != 0)
        return discard("the file could not be closed", errno);
    if (std::rename(tempName.c_str(), target.c_str()) != 0)
        return discard("the file could not be put in place", errno);
    // Make the new name itself last a power cut; failure here loses nothing.
    int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
    result.ok = true;
    return result;
}

}  // namespace quirelle
