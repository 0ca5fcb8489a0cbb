/*
 * Checks that a temporary file dropped unplaced vanishes without touching the target, and that
 * PutInPlace gives the target the new bytes.
 */
#include "platform/temporary_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "tests/support/jpeg_fixtures.h"

namespace quirelle {
namespace {

namespace fs = std::filesystem;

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
    // One entry: only the target is left, the dropped file went with its scope.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

    TemporaryFile placed;
    ASSERT_TRUE(placed.Create(dir.path(), ".Quirelle-"));
    ASSERT_TRUE(WriteAll(placed.fd(), "new", 3));
    ASSERT_TRUE(placed.PutInPlace(target));
    EXPECT_TRUE(placed.Close());
    // Remove after PutInPlace must leave the target alone; the two checks below would catch its
    // loss.
    placed.Remove();
    EXPECT_EQ(testing::ReadFileBytes(target), (testing::Bytes{'n', 'e', 'w'}));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

    TemporaryFile nowhere;
    EXPECT_FALSE(nowhere.Create(dir / "missing", ".Quirelle-"));
    // Create has to leave the cause in errno, so it is read before any other file call.
    EXPECT_EQ(errno, ENOENT);
}

}  // namespace
}  // namespace quirelle
