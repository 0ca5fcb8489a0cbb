/*
 * Builds small folders of files, sub-folders, pipes and links on disk, expands them with
 * ExpandPictureSources under three policies and compares the resulting lists, order included. An
 * entry met while listing a folder that does not qualify ends up in skipped, while a source given
 * by the caller that yields nothing ends up in refused. Relative sources are resolved against the
 * base folder when one is given.
 */
#include "job/picture_sources.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "platform/readable_formats.h"
#include "tests/support/jpeg_fixtures.h"

namespace quirelle {
namespace {

namespace fs = std::filesystem;

// The first flag asks that a folder's entries be regular files and not merely have a picture's
// name; the second asks that files named directly be checked, where false passes them on as given.
constexpr SourcePolicy kByNameAlone{&IsImageFileName, false, true};
constexpr SourcePolicy kRegularFiles{&IsImageFileName, true, true};
constexpr SourcePolicy kTakeNamedFiles{&IsImageFileName, true, false};

// One byte will do, as the expected results depend on names and file types, not on contents.
void Touch(const fs::path& path) {
    std::ofstream(path) << "x";
}

std::vector<fs::path> Under(const fs::path& folder, std::initializer_list<const char*> names) {
    std::vector<fs::path> paths;
    for (const char* name : names)
        paths.push_back(folder / name);
    return paths;
}

TEST(ExpandPictureSources, ByNameAloneListsPictureNamesInNaturalOrderAsFullPaths) {
    testing::TempDir dir;
    for (const char* name : {"a.JPG", "b.jpg", "c.Jpeg", "d.tiff", "e.txt", "f", ".g.jpg", "h.",
                             "i.jpg.txt", "j.tar.png", "10.png", "2.png"})
        Touch(dir / name);
    // A folder with a picture's name: it is listed below as a picture, because this policy does
    // not look at the type.
    fs::create_directory(dir / "k.gif");
    fs::create_directory(dir / "sub");

    const PictureSources found = ExpandPictureSources({dir.path()}, kByNameAlone);
    // Only the last extension counts, so j.tar.png is in and i.jpg.txt is out; the hidden .g.jpg
    // is left out despite its extension.
    EXPECT_EQ(found.pictures, Under(dir.path(), {"2.png", "10.png", "a.JPG", "b.jpg", "c.Jpeg",
                                                 "d.tiff", "j.tar.png", "k.gif"}));
    EXPECT_TRUE(found.refused.empty());
    const PictureSources missing = ExpandPictureSources({dir / "missing"}, kByNameAlone);
    EXPECT_TRUE(missing.pictures.empty());
}

TEST(ExpandPictureSources, RegularFilesOnlyPassesSubFoldersOverAndReportsWhatItSkipped) {
    testing::TempDir dir;
    for (const char* name : {"b.png", "a.jpe", "c.pnm", "notes.txt", ".hidden.png", "vector.wmf"})
        Touch(dir / name);
    fs::create_directory(dir / "sub.png");
    ASSERT_EQ(mkfifo((dir / "pipe.png").c_str(), 0600), 0);
    // Links are judged by their target: this one leads nowhere and is skipped, while link.png
    // leads to a regular file and is listed under its own name.
    fs::create_symlink(dir / "gone.png", dir / "broken.png");
    fs::create_symlink(dir / "b.png", dir / "link.png");

    const PictureSources found = ExpandPictureSources({dir.path()}, kRegularFiles);
    EXPECT_EQ(found.pictures, Under(dir.path(), {"a.jpe", "b.png", "c.pnm", "link.png"}));
    EXPECT_TRUE(found.refused.empty());
    std::vector<std::pair<fs::path, SkipReason>> skipped;
    for (const SkippedEntry& entry : found.skipped)
        skipped.emplace_back(entry.path, entry.reason);
    // The sub-folder sub.png is in neither list, and .hidden.png is reported as hidden although
    // its name would pass.
    const std::vector<std::pair<fs::path, SkipReason>> expected = {
        {dir / ".hidden.png", SkipReason::Hidden},
        {dir / "broken.png", SkipReason::NotRegularFile},
        {dir / "notes.txt", SkipReason::NotPictureName},
        {dir / "pipe.png", SkipReason::NotRegularFile},
        {dir / "vector.wmf", SkipReason::NotPictureName},
    };
    EXPECT_EQ(skipped, expected);
}

TEST(ExpandPictureSources, NamedFilesAreCheckedOrTakenAsTheyAreByPolicy) {
    testing::TempDir dir;
    Touch(dir / "a.png");
    Touch(dir / "photo.dat");
    fs::create_directory(dir / "empty");
    fs::create_directory(dir / "pictures");
    Touch(dir / "pictures" / "2.png");
    Touch(dir / "pictures" / "10.png");
    ASSERT_EQ(mkfifo((dir / "pipe.png").c_str(), 0600), 0);
    // a.png is given twice, relative and absolute: both stay, each at its place in the list, so
    // duplicates are not merged.
    const std::vector<fs::path> sources = {"a.png",     "missing.png", "photo.dat",  "pipe.png",
                                           "pictures/", "empty",       dir / "a.png"};

    const PictureSources checked = ExpandPictureSources(sources, kRegularFiles, dir.path());
    EXPECT_EQ(checked.pictures,
              Under(dir.path(), {"a.png", "pictures/2.png", "pictures/10.png", "a.png"}));
    std::vector<std::pair<fs::path, SourceProblem>> refused;
    for (const RefusedSource& refusal : checked.refused)
        refused.emplace_back(refusal.path, refusal.problem);
    const std::vector<std::pair<fs::path, SourceProblem>> expected = {
        {dir / "missing.png", SourceProblem::Missing},
        {dir / "photo.dat", SourceProblem::NotPictureName},
        {dir / "pipe.png", SourceProblem::NotAFile},
        {dir / "empty", SourceProblem::FolderEmpty},
    };
    EXPECT_EQ(refused, expected);

    // Without a base the paths stay as given; every name that is not a
    // folder is a picture, for the job to judge.
    const fs::path folder = dir / "pictures";
    // Neither the absent missing.png nor photo.dat is refused here, but the folder is still
    // expanded, 2.png before 10.png.
    const PictureSources taken =
        ExpandPictureSources({"missing.png", dir / "photo.dat", folder}, kTakeNamedFiles);
    EXPECT_EQ(taken.pictures, (std::vector<fs::path>{"missing.png", dir / "photo.dat",
                                                     folder / "2.png", folder / "10.png"}));
    EXPECT_TRUE(taken.refused.empty());
}

TEST(ExpandPictureSources, AFolderThatCannotBeListedSaysWhy) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root lists every folder";
    testing::TempDir dir;
    fs::create_directory(dir / "locked");
    Touch(dir / "locked" / "inside.png");
    fs::permissions(dir / "locked", fs::perms::none);
    const PictureSources found = ExpandPictureSources({dir / "locked"}, kRegularFiles);
    // Restored before the checks, since a failing ASSERT leaves the test at once and would leave
    // behind a folder that cannot be emptied.
    fs::permissions(dir / "locked", fs::perms::owner_all);
    EXPECT_TRUE(found.pictures.empty());
    ASSERT_EQ(found.refused.size(), 1u);
    EXPECT_EQ(found.refused[0].problem, SourceProblem::FolderUnreadable);
    EXPECT_EQ(found.refused[0].error, EACCES);
}

}  // namespace
}  // namespace quirelle
