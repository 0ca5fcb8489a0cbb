#include "platform/temporary_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/jpeg_fixtures.h"

namespace quirelle {
namespace {

namespace fs = std::filesystem;

std::ptrdiff_t OpenDescriptors() {
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
}

TEST(TemporaryFile, ReplacesTheTargetOnlyWhenPutInPlace) {
    testing::TempDir dir;
    const fs::path target = dir / "target.pdf";
    testing::WriteFileBytes(target, {'o', 'l', 'd'});
    {
        TemporaryFile dropped;
        ASSERT_TRUE(dropped.Create(dir.path(), ".Quirelle-"));
        ASSERT_TRUE(WriteAll(dropped.fd(), "new", 3));
        EXPECT_EQ(dropped.path().parent_path(), dir.path());
        EXPECT_EQ(dropped.path().filename().string().rfind(".Quirelle-", 0), 0u);
    }
    EXPECT_EQ(testing::ReadFileBytes(target), (testing::Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

    TemporaryFile placed;
    ASSERT_TRUE(placed.Create(dir.path(), ".Quirelle-"));
    ASSERT_TRUE(WriteAll(placed.fd(), "new", 3));
    ASSERT_TRUE(placed.PutInPlace(target));
    EXPECT_TRUE(placed.Close());
    placed.Remove();
    EXPECT_EQ(testing::ReadFileBytes(target), (testing::Bytes{'n', 'e', 'w'}));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

    TemporaryFile nowhere;
    EXPECT_FALSE(nowhere.Create(dir / "missing", ".Quirelle-"));
    EXPECT_EQ(errno, ENOENT);
}

TEST(TemporaryFile, TheFileReplacedIsLetGoAndAFailedRenameKeepsNothingOpen) {
    testing::TempDir dir;
    const fs::path target = dir / "target.pdf";
    testing::WriteFileBytes(target, testing::Bytes(100000, 'o'));
    const int old = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(old, 0);
    const std::ptrdiff_t before = OpenDescriptors();

    TemporaryFile placed;
    ASSERT_TRUE(placed.Create(dir.path(), ".Quirelle-"));
    ASSERT_TRUE(WriteAll(placed.fd(), "new", 3));
    ASSERT_TRUE(placed.PutInPlace(target));
    EXPECT_TRUE(placed.Close());
    EXPECT_EQ(testing::ReadFileBytes(target), (testing::Bytes{'n', 'e', 'w'}));
    struct stat node {};
    ASSERT_EQ(::fstat(old, &node), 0);
    EXPECT_EQ(node.st_nlink, 0u);
    // The old file's own descriptor is closed beside this thread.
    for (int i = 0; i < 500 && OpenDescriptors() != before; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(OpenDescriptors(), before);
    ::close(old);

    // A folder cannot be replaced by a file: the reason is the rename's.
    fs::create_directory(dir / "folder.pdf");
    testing::WriteFileBytes(dir / "folder.pdf" / "inside", {'x'});
    const std::ptrdiff_t open = OpenDescriptors();
    TemporaryFile refused;
    ASSERT_TRUE(refused.Create(dir.path(), ".Quirelle-"));
    EXPECT_FALSE(refused.PutInPlace(dir / "folder.pdf"));
    EXPECT_EQ(errno, EISDIR);
    refused.Remove();
    EXPECT_EQ(OpenDescriptors(), open);
    EXPECT_TRUE(fs::is_directory(dir / "folder.pdf"));
}

}  // namespace
}  // namespace quirelle
