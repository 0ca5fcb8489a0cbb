/*
 * Builds a small tree of files, links and a named pipe in a temporary folder, then checks how
 * ResolveOutput sorts output paths into files, streams and refusals. One table drives the checks,
 * and the tree has to be complete before the table is walked because many cases name its entries.
 * Refused rows are compared by error and by the path in the reason, the others by resolved path
 * and descriptor.
 */
#include "platform/output_target.h"
#include "platform/message_texts.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>

#include "tests/support/jpeg_fixtures.h"

namespace quirelle {
namespace {

namespace fs = std::filesystem;
using Kind = OutputTarget::Kind;

TEST(ResolveOutput, TellsFilesFromNodesAndRefusesLinksThatLeadNowhere) {
    testing::TempDir dir;
    testing::WriteFileBytes(dir / "old.pdf", {'%'});
    fs::create_directory(dir / "sub");
    fs::create_symlink(dir / "old.pdf", dir / "to-old.pdf");
    // A relative link is read from the folder that holds it, so this one leads to dir/sub/new.pdf,
    // a file that does not exist yet in a folder that does.
    fs::create_symlink("sub/new.pdf", dir / "to-new.pdf");
    fs::create_symlink("hop", dir / "loop");
    fs::create_symlink("loop", dir / "hop");
    fs::create_symlink(dir / "missing" / "x.pdf", dir / "nowhere.pdf");
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_symlink("pipe", dir / "to-pipe");

    struct Case {
        fs::path output;
        Kind kind;
        fs::path path;        // File and Stream by path
        int descriptor = -1;  // Stream by descriptor
        int error = 0;        // Refused
    } cases[] = {
        {dir / "new.pdf", Kind::File, dir / "new.pdf"},
        {dir / "old.pdf", Kind::File, dir / "old.pdf"},
        {dir / "to-old.pdf", Kind::File, dir / "old.pdf"},
        {dir / "to-new.pdf", Kind::File, dir / "sub" / "new.pdf"},
        {dir / "loop", Kind::Refused, {}, -1, ELOOP},
        {dir / "nowhere.pdf", Kind::Refused, {}, -1, ENOENT},
        {dir / "pipe", Kind::Stream, dir / "pipe"},
        {dir / "to-pipe", Kind::Stream, dir / "pipe"},
        {"/dev/null", Kind::Stream, "/dev/null"},
        {"/dev/stdout", Kind::Stream, "/dev/stdout", 1},
        {"/dev/stderr", Kind::Stream, "/dev/stderr", 2},
        {"/dev/fd/1", Kind::Stream, "/dev/fd/1", 1},
        {"/proc/self/fd/2", Kind::Stream, "/proc/self/fd/2", 2},
        {"/dev/fd/987", Kind::Refused, {}, -1, EBADF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output.string());
        const OutputTarget target = ResolveOutput(c.output);
        ASSERT_EQ(target.kind, c.kind) << target.reason;
        if (c.kind == Kind::Refused) {
            EXPECT_EQ(target.reason.error, c.error);
            // The reason names the path as it was given, not where a link led.
            EXPECT_EQ(target.reason.path, c.output);
            // It is told starting with the path given.
            EXPECT_EQ(ReasonText(target.reason).rfind(c.output.string() + " ", 0), 0u)
                << target.reason;
            continue;
        }
        EXPECT_EQ(target.path, c.path);
        // Rows that give no descriptor expect -1, so regular files, the named pipe and /dev/null
        // must come back without one.
        EXPECT_EQ(target.descriptor, c.descriptor);
    }
}

}  // namespace
}  // namespace quirelle
