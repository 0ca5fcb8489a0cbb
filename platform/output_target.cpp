#include "platform/output_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string_view>
#include <system_error>

namespace quirelle {
namespace {

namespace fs = std::filesystem;

// Links followed before the chain counts as a loop, as the kernel does.
constexpr int kMaxLinks = 40;

// The descriptor a path names by itself, or -1.
int NamedDescriptor(const std::string& path) {
    if (path == "/dev/stdout")
        return STDOUT_FILENO;
    if (path == "/dev/stderr")
        return STDERR_FILENO;
    for (std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0) {
            int fd = -1;
            const char* first = path.data() + prefix.size();
            const char* last = path.data() + path.size();
            auto [end, error] = std::from_chars(first, last, fd);
            if (error == std::errc() && end == last && fd >= 0)
                return fd;
        }
    }
    return -1;
}

OutputTarget Refuse(ReasonId why, const fs::path& output, int error, const fs::path& folder = {}) {
    OutputTarget target;
    target.kind = OutputTarget::Kind::Refused;
    target.reason = Reason(why, error);
    target.reason.path = output;
    target.reason.folder = folder;
    return target;
}

// Where a chain of links ends: the first path that is not a link, or
// empty when the chain loops.
fs::path LinkEnd(const fs::path& link) {
    fs::path at = link;
    for (int i = 0; i < kMaxLinks; ++i) {
        std::error_code error;
        const fs::file_status status = fs::symlink_status(at, error);
        if (!fs::is_symlink(status))
            return at;
        const fs::path next = fs::read_symlink(at, error);
        if (error)
            return at;
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return {};
}

}  // namespace

OutputTarget ResolveOutput(const fs::path& output) {
    OutputTarget target;
    if (const int fd = NamedDescriptor(output.string()); fd >= 0) {
        if (fcntl(fd, F_GETFD) == -1)
            return Refuse(ReasonId::DescriptorNotOpen, output, EBADF);
        target.kind = OutputTarget::Kind::Stream;
        target.descriptor = fd;
        target.path = output;
        return target;
    }
    struct stat link {};
    if (lstat(output.c_str(), &link) != 0) {
        // Nothing there yet (or a folder on the way is missing, which the
        // request's check reports): a new file.
        target.kind = OutputTarget::Kind::File;
        target.path = output;
        return target;
    }
    fs::path resolved = output;
    if (S_ISLNK(link.st_mode)) {
        const fs::path end = LinkEnd(output);
        if (end.empty())
            return Refuse(ReasonId::LinkLoops, output, ELOOP);
        std::error_code error;
        if (!fs::exists(fs::symlink_status(end, error))) {
            const fs::path folder = end.parent_path().empty() ? "." : end.parent_path();
            if (!fs::is_directory(folder, error)) {
                return Refuse(ReasonId::LinkIntoMissing, output, ENOENT, folder);
            }
        }
        resolved = fs::weakly_canonical(end, error);
        if (error)
            resolved = end;
    }
    struct stat node {};
    if (stat(resolved.c_str(), &node) != 0 || S_ISREG(node.st_mode) || S_ISDIR(node.st_mode)) {
        // A folder is refused by the request's check, with its own words.
        target.kind = OutputTarget::Kind::File;
        target.path = resolved;
        return target;
    }
    target.kind = OutputTarget::Kind::Stream;
    target.path = resolved;
    return target;
}

}  // namespace quirelle
