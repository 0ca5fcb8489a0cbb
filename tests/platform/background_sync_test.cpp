// The document's data is synced on a thread of its own while it is being
// written. A stand-in for fdatasync shows what that thread did: which file
// it synced, and when a sync fails, that the run does not end as saved.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "platform/background_sync.h"
#include "platform/output_file.h"
#include "tests/support/jpeg_fixtures.h"

namespace quirelle {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::uint64_t kStep = BackgroundSync::kDefaultStep;

// What the stand-in saw; reset by each test.
struct SyncLog {
    std::atomic<int> calls{0};
    std::atomic<int> lastFd{-1};
    std::promise<void> first;
    // The file the syncs must reach, and whether one found its descriptor
    // closed or taken by another file.
    dev_t device = 0;
    ino_t inode = 0;
    std::atomic<bool> wrongFile{false};
    std::atomic<bool> closing{false};
};
SyncLog* g_log = nullptr;

bool IsTheFile(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && info.st_dev == g_log->device && info.st_ino == g_log->inode;
}

void Called(int fd) {
    g_log->lastFd = fd;
    if (g_log->calls++ == 0)
        g_log->first.set_value();
}

int CountingSync(int fd) {
    Called(fd);
    return 0;
}

int FailingSync(int fd) {
    Called(fd);
    errno = EIO;
    return -1;
}

// Holds on as a slow disk would, until the descriptor is closed or a while
// after the file began to be closed, then checks it still names the file.
int SlowSync(int fd) {
    if (!IsTheFile(fd))
        g_log->wrongFile = true;
    Called(fd);
    auto closingSince = std::chrono::steady_clock::time_point::max();
    while (::fcntl(fd, F_GETFD) != -1) {
        if (g_log->closing && closingSince == std::chrono::steady_clock::time_point::max())
            closingSince = std::chrono::steady_clock::now();
        if (std::chrono::steady_clock::now() - closingSince > 50ms)
            break;
        std::this_thread::sleep_for(1ms);
    }
    if (!IsTheFile(fd))
        g_log->wrongFile = true;
    return 0;
}

class BackgroundSyncTest : public ::testing::Test {
protected:
    void SetUp() override { g_log = &m_log; }
    void TearDown() override {
        SetBackgroundDataSync(nullptr);
        g_log = nullptr;
    }
    // The first sync the thread made, waited for as long as a busy machine
    // may take to start it.
    bool FirstSyncMade() { return m_firstMade.wait_for(30s) == std::future_status::ready; }

    SyncLog m_log;
    std::future<void> m_firstMade = m_log.first.get_future();
};

// An output whose temporary file the stand-in expects to sync.
std::unique_ptr<OutputFile> OpenOutput(const fs::path& target) {
    FileFailure failure;
    std::unique_ptr<OutputFile> output = OutputFile::Create(target, failure);
    if (output) {
        struct stat info {};
        ::stat(output->temporaryPath().c_str(), &info);
        g_log->device = info.st_dev;
        g_log->inode = info.st_ino;
    }
    return output;
}

bool WriteSteps(OutputFile& output, double steps) {
    const std::vector<unsigned char> bytes(static_cast<std::size_t>(steps * kStep), 'x');
    return output.Write(bytes.data(), bytes.size());
}

TEST_F(BackgroundSyncTest, StartsItsThreadOnlyOnceAStepIsWritten) {
    SetBackgroundDataSync(&CountingSync);
    testing::TempDir dir;
    const int fd = ::open((dir / "file").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    BackgroundSync sync;
    sync.Attach(fd);
    // A document smaller than a step, such as one small picture.
    sync.Written(kStep / 2);
    sync.Written(kStep - 1);
    EXPECT_FALSE(sync.started());
    sync.Written(kStep);
    EXPECT_TRUE(sync.started());
    ASSERT_TRUE(FirstSyncMade());
    EXPECT_EQ(sync.Stop(), 0);
    EXPECT_EQ(m_log.lastFd, fd);
    ::close(fd);
}

TEST_F(BackgroundSyncTest, ASyncThatFailedOnTheWayFailsTheCommitAndKeepsTheTarget) {
    SetBackgroundDataSync(&FailingSync);
    testing::TempDir dir;
    const fs::path target = dir / "out.pdf";
    testing::WriteFileBytes(target, {'o', 'l', 'd'});
    std::unique_ptr<OutputFile> output = OpenOutput(target);
    ASSERT_TRUE(output);
    ASSERT_TRUE(WriteSteps(*output, 1.5));
    // The system reports a write-back error to one sync alone: the final
    // one in Commit passes, and the failure must come from the first.
    ASSERT_TRUE(FirstSyncMade());
    ASSERT_TRUE(output->Write("%%EOF\n", 6));
    EXPECT_FALSE(output->Commit());
    EXPECT_EQ(output->failure(), FileFailure(ReasonId::NotSaved, EIO));
    output.reset();
    EXPECT_EQ(testing::ReadFileBytes(target), (testing::Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST_F(BackgroundSyncTest, AnOutputGoneWhileASyncIsUnderWayWaitsForItAndStartsNoOther) {
    SetBackgroundDataSync(&SlowSync);
    testing::TempDir dir;
    std::unique_ptr<OutputFile> output = OpenOutput(dir / "out.pdf");
    ASSERT_TRUE(output);
    ASSERT_TRUE(WriteSteps(*output, 1));
    ASSERT_TRUE(FirstSyncMade());
    // Two more steps while the first sync holds on: another is asked for.
    ASSERT_TRUE(WriteSteps(*output, 2));
    m_log.closing = true;
    output.reset();
    EXPECT_FALSE(m_log.wrongFile);
    EXPECT_EQ(m_log.calls, 1);
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
}  // namespace quirelle
