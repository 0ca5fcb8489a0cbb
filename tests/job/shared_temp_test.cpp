// A temporary-files folder that another user may write in (mode 0777
// without the sticky bit, as some shared set-ups have): that user can
// rename the run's scratch folder away and put a link under its name.
// Nothing the run does may then reach the folder the link points to.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "tests/job/job_fixture.h"
#include "tests/support/pdf_tools.h"

namespace quirelle::testing {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kOtherUser = 65534;  // nobody: on every system, never the one testing

// As the other user: moves `folder` to `moved` and puts a link to
// `victim` in its place. 0, or the errno of the step that failed.
int SwapAsOtherUser(const fs::path& folder, const fs::path& moved, const fs::path& victim) {
    const pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(kOtherUser) != 0 || setuid(kOtherUser) != 0)
            _exit(errno);
        if (rename(folder.c_str(), moved.c_str()) != 0)
            _exit(errno);
        if (symlink(victim.c_str(), folder.c_str()) != 0)
            _exit(errno);
        _exit(0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return ECHILD;
    return WEXITSTATUS(status);
}

// Swaps the scratch folder as soon as the run asks for its first
// conversion: the folder exists then and nothing is in it yet.
class SwappingConverter : public FakeConverter {
public:
    explicit SwappingConverter(fs::path victim) : m_victim(std::move(victim)) {}

    ConversionResult Convert(const fs::path& source, const FileAt& target,
                             const ConversionOptions& options) override {
        if (!m_swapped) {
            m_swapped = true;
            scratch = target.shown.parent_path();
            moved = scratch.parent_path() / "moved-away";
            swapError = SwapAsOtherUser(scratch, moved, m_victim);
        }
        return FakeConverter::Convert(source, target, options);
    }

    fs::path scratch;
    fs::path moved;
    int swapError = -1;

private:
    fs::path m_victim;
    bool m_swapped = false;
};

TEST_F(JobTest, AnotherUserSwappingTheScratchFolderForALinkReachesNothing) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can act as a second user";
    // The other user must reach the shared folder; everything else of the
    // victim stays private.
    fs::permissions(dir().path(), fs::perms::owner_all | fs::perms::others_exec);
    fs::permissions(tempRoot(), fs::perms::all);
    const fs::path victim = dir() / "victim";
    fs::create_directory(victim);
    fs::permissions(victim, fs::perms::owner_all);
    const Bytes mine = {'m', 'i', 'n', 'e'};
    WriteFileBytes(victim / "001.jpg", mine);
    WriteFileBytes(victim / "002.jpg", mine);

    SwappingConverter swapping(victim);
    CreatePdfRequest request = Request({Fake("one.png", 12, 12), Fake("two.png", 14, 14)});
    request.threads = 1;
    const CreatePdfResult result = CreatePdf(request, prompts, swapping);

    if (swapping.swapError == EACCES)
        GTEST_SKIP() << "the other user cannot reach " << tempRoot();
    ASSERT_EQ(swapping.swapError, 0) << std::strerror(swapping.swapError);
    // The victim's files are as they were, and nothing was added.
    EXPECT_EQ(ReadFileBytes(victim / "001.jpg"), mine);
    EXPECT_EQ(ReadFileBytes(victim / "002.jpg"), mine);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(victim))
        ++entries;
    EXPECT_EQ(entries, 2u);
    // The run itself went on in the folder it made, wherever that is now.
    ASSERT_EQ(result.status, CreatePdfStatus::Written) << result.error;
    EXPECT_EQ(ImageSizes(request.output), (std::vector<std::pair<int, int>>{{12, 12}, {14, 14}}));
    EXPECT_TRUE(fs::is_symlink(swapping.scratch));
    EXPECT_TRUE(fs::is_empty(swapping.moved));
}

}  // namespace
}  // namespace quirelle::testing
