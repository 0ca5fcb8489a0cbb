/*
 * Fixes the behaviour of the job's file helpers at their edges: formatting with a length limit,
 * finding an extension, path buffers of limited size, emptying a folder and opening streams. The
 * tests share no state and can run in any order; those that touch the disk work in a TempDir of
 * their own. Failures are expected as plain results, such as an empty buffer, false or null, and
 * not as exceptions.
 */
#include "job/file_helpers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "tests/support/jpeg_fixtures.h"

namespace quirelle {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

TEST(FormatString, EmptyFormatGivesTheErrorTextWithoutReadingValues) {
    std::string empty;
    EXPECT_EQ(FormatString(empty.c_str(), 7), "*** Error Format ***");
    EXPECT_EQ(FormatString(nullptr), "*** Error Format ***");
}

TEST(FormatString, FormatsNumbersAndKeepsValuesAsText) {
    EXPECT_EQ(FormatString("%03d", 7), "007");
    // The 3 in the format is a least width, not a limit, so a four-digit number comes out whole.
    EXPECT_EQ(FormatString("/%03d", 1000), "/1000");
    // A value is never read as a format.
    EXPECT_EQ(FormatString("%s", "100% %s %n"), "100% %s %n");
    EXPECT_EQ(FormatString("Warning: File %s should be %d Bytes.", "001.jpg", 12),
              "Warning: File 001.jpg should be 12 Bytes.");
}

// The limit counts bytes, not characters. If a UTF-8 character would cross it, the text ends
// before that character: 252 letters and a four-byte character make 256 bytes, so 252 are left.
TEST(FormatString, CutsAt255BytesWithoutSplittingACharacter) {
    struct Case {
        std::string text;
        std::size_t expected;
    };
    const std::string a254(254, 'a');
    const Case cases[] = {
        {std::string(255, 'x'), 255},
        {std::string(300, 'x'), 255},
        {a254 + "\xC3\xA9", 254},                   // two-byte é over the cut: dropped whole
        {std::string(253, 'a') + "\xC3\xA9", 255},  // ends exactly at the cut: kept
        {a254 + "\xE2\x82\xAC" + "zz", 254},        // three-byte €
        {std::string(252, 'a') + "\xF0\x9F\x98\x80", 252},  // four bytes, one past the cut
    };
    for (const Case& c : cases) {
        std::string out = FormatString("%s", c.text.c_str());
        EXPECT_EQ(out.size(), c.expected) << c.text.size();
        // Apart from its length, the result must be an unchanged beginning of the input, with no
        // mark for the cut.
        EXPECT_EQ(out, c.text.substr(0, c.expected));
    }
}

// The last dot is looked for in the whole path, folders included, so "D:/My.Photos/scan" gives
// "Photos/scan". A caller cannot rely on the result being free of slashes. Upper and lower case
// stay as they are.
TEST(GetFileExtension, TakesTheTextAfterTheLastDotOfThePath) {
    const std::pair<const char*, const char*> cases[] = {
        {"/pictures/a.JPG", "JPG"},
        {"scan.jpeg", "jpeg"},
        {"D:/My.Photos/scan", "Photos/scan"},
        {"noext", ""},
        {"ends.", ""},
        {"j.tar.png", "png"},
        {"/tmp/x/.hidden", "hidden"},
        {"", ""},
    };
    for (const auto& [path, extension] : cases)
        EXPECT_EQ(GetFileExtension(path), extension) << path;
}

TEST(NewPathBuffer, CopiesPathsThatFitAndRefusesLongerOnes) {
    std::string fits = "/" + std::string(258, 'p');  // 259 bytes + zero = 260
    PathBuffer ok = NewPathBuffer(fits);
    ASSERT_FALSE(ok.empty());
    EXPECT_STREQ(ok.c_str(), fits.c_str());
    EXPECT_EQ(ok.path(), fs::path(fits));

    // 260 is the first length that leaves no room for the closing zero. A path that is too long
    // gives an empty buffer, never a shortened path, which could name a different file.
    for (std::size_t length : {260u, 261u, 5000u}) {
        PathBuffer tooLong = NewPathBuffer(std::string(length, 'q'));
        EXPECT_TRUE(tooLong.empty()) << length;
        EXPECT_STREQ(tooLong.c_str(), "");
    }
    // The length 3 is passed along so that the string really contains the zero byte. As a C string
    // it would end after "a" and name another file, so it is refused.
    EXPECT_TRUE(NewPathBuffer(std::string("a\0b", 3)).empty());
}

TEST(ClearFolder, EmptiesNestedFoldersAndRemovesLinksWithoutFollowingThem) {
    TempDir dir;
    // The percent sign, the space and the accent show that the name is used as it is, not as a
    // format or a shell word.
    fs::path folder = dir / "scratch 100% é";
    fs::path outsideFile = dir / "keep.txt";
    fs::path outsideFolder = dir / "keep folder";
    fs::create_directories(folder / "one" / "two");
    fs::create_directories(outsideFolder);
    std::ofstream(outsideFile) << "precious";
    std::ofstream(outsideFolder / "inside.txt") << "precious too";
    std::ofstream(folder / "001.jpg") << "x";
    std::ofstream(folder / "one" / "a b.jpg") << "x";
    std::ofstream(folder / "one" / "two" / "ü.jpg") << "x";
    fs::create_symlink(outsideFile, folder / "one" / "file link");
    // Placed two levels down, so the rule about links must hold at each depth: following this one
    // would empty a folder outside.
    fs::create_directory_symlink(outsideFolder, folder / "one" / "two" / "folder link");
    // The target does not exist, so a check that follows links would report nothing here. The link
    // itself still has to go, or the folder would not be empty.
    fs::create_symlink(dir / "missing", folder / "dangling");

    EXPECT_TRUE(ClearFolder(folder));

    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_empty(folder));
    // "precious" has 8 bytes, so the linked file was neither removed nor cut to nothing.
    EXPECT_EQ(testing::ReadFileBytes(outsideFile).size(), 8u);
    EXPECT_TRUE(fs::exists(outsideFolder / "inside.txt"));
}

TEST(ClearFolder, LeavesMissingFoldersAndFolderLinksAlone) {
    TempDir dir;
    EXPECT_FALSE(ClearFolder(dir / "missing"));

    fs::create_directory(dir / "real");
    std::ofstream(dir / "real" / "file") << "x";
    fs::create_directory_symlink(dir / "real", dir / "link");
    // A link given as the folder itself is refused, and the file behind it stays. An empty real
    // folder, by contrast, counts as a success below.
    EXPECT_FALSE(ClearFolder(dir / "link"));
    EXPECT_TRUE(fs::exists(dir / "real" / "file"));

    fs::create_directory(dir / "empty");
    EXPECT_TRUE(ClearFolder(dir / "empty"));
    EXPECT_TRUE(fs::is_directory(dir / "empty"));
}

TEST(OpenFileStream, OpensUtf8PathsAndGivesNullOnFailure) {
    TempDir dir;
    fs::path file = dir / "Ünïcode 50% name.pdf";
    std::FILE* out = OpenFileStream(file, "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_GE(std::fputs("data", out), 0);
    // Closing comes before the size check, because buffered data may reach the file only then.
    std::fclose(out);
    EXPECT_EQ(fs::file_size(file), 4u);
    // Writing makes a missing file but not a missing folder, so this gives null just as reading a
    // missing file does.
    EXPECT_EQ(OpenFileStream(dir / "no folder" / "x.pdf", "wb"), nullptr);
    EXPECT_EQ(OpenFileStream(dir / "missing.jpg", "rb"), nullptr);
}

}  // namespace
}  // namespace quirelle
