// The job's main paths: staging by copy or conversion, page order, page
// size, progress, and the pictures that get no page.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/job/job_fixture.h"
#include "tests/support/pdf_tools.h"

namespace quirelle::testing {
namespace {

namespace fs = std::filesystem;
using Sizes = std::vector<std::pair<int, int>>;

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST_F(JobTest, CopiesLowerCaseJpgAndConvertsTheRestInListOrder) {
    fs::path a = Jpeg("a.jpg", 40, 30);
    fs::path b = Fake("b.png", 20, 10);
    fs::path c = Jpeg("c.JPG", 50, 20);

    CreatePdfResult result = Run({a, b, c});

    ASSERT_EQ(result.status, CreatePdfStatus::Written) << result.error;
    EXPECT_EQ(result.pageCount, 3u);
    EXPECT_EQ(result.bytesWritten, fs::file_size(output()));
    for (const auto& picture : result.pictures)
        EXPECT_TRUE(picture.hasPage) << picture.source;
    std::string report;
    EXPECT_TRUE(QpdfCheckPasses(output(), &report)) << report;
    EXPECT_EQ(ImageSizes(output()), (Sizes{{40, 30}, {20, 10}, {50, 20}}));
    EXPECT_EQ(EmbeddedJpeg(output(), 1, dir().path()), ReadFileBytes(a));

    std::vector<fs::path> converted = converter.Sources();
    std::sort(converted.begin(), converted.end());
    EXPECT_EQ(converted, (std::vector<fs::path>{b, c}));

    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, "PDF Saved in File:\n" + output().string());
    EXPECT_EQ(prompts.messages[0].kind, MessageKind::Information);
    EXPECT_EQ(prompts.messages[0].caption, "Saved:");
    EXPECT_EQ(progress,
              (Sizes{{0, 3}, {1, 3}, {2, 3}, {3, 3}, {0, 3}, {1, 3}, {2, 3}, {3, 3}, {0, 3}}));
    EXPECT_TRUE(ScratchGone());
}

TEST_F(JobTest, LinkedJpgSourcesAreStagedByTheirBytes) {
    // Staging may link instead of copying; a source that is itself a
    // symbolic link (here with a relative target) must still give its own
    // bytes, and the source must survive the clean-up of the scratch folder.
    fs::path real = Jpeg("real.jpg", 12, 9);
    fs::path relativeLink = pictures() / "relative.jpg";
    fs::create_symlink("real.jpg", relativeLink);
    fs::path absoluteLink = pictures() / "absolute.jpg";
    fs::create_symlink(real, absoluteLink);
    const Bytes original = ReadFileBytes(real);

    CreatePdfResult result = Run({real, relativeLink, absoluteLink});

    ASSERT_EQ(result.status, CreatePdfStatus::Written) << result.error;
    EXPECT_EQ(ImageSizes(output()), (Sizes{{12, 9}, {12, 9}, {12, 9}}));
    for (int page = 1; page <= 3; ++page)
        EXPECT_EQ(EmbeddedJpeg(output(), page, dir().path()), original) << "page " << page;
    EXPECT_TRUE(converter.Sources().empty());
    EXPECT_EQ(ReadFileBytes(real), original);
    EXPECT_TRUE(fs::is_symlink(relativeLink));
    EXPECT_TRUE(ScratchGone());
}

TEST_F(JobTest, PageSizeFollowsTheOrientation) {
    const std::pair<Orientation, const char*> cases[] = {{Orientation::Portrait, "619 x 813 pts"},
                                                         {Orientation::Landscape, "813 x 619 pts"}};
    fs::path picture = Jpeg("p.jpg", 16, 16);
    for (const auto& [orientation, size] : cases) {
        ASSERT_EQ(Run({picture}, orientation).status, CreatePdfStatus::Written);
        EXPECT_TRUE(QpdfCheckPasses(output()));
        CommandOutput info = RunCommand("pdfinfo '" + output().string() + "'");
        EXPECT_NE(info.output.find(size), std::string::npos) << info.output;
    }
}

TEST_F(JobTest, CameraJpegsNamedJpgAreConvertedAndGetTheirPage) {
    fs::path exif = pictures() / "camera.jpg";
    WriteFileBytes(exif, MakeExifJpeg(24, 16, 6));
    fs::path progressive = pictures() / "progressive.jpg";
    WriteFileBytes(progressive, MakeProgressiveJpeg(32, 8));
    fs::path plain = Jpeg("plain.jpg", 8, 8);

    CreatePdfResult result = Run({exif, progressive, plain});

    ASSERT_EQ(result.status, CreatePdfStatus::Written) << result.error;
    EXPECT_EQ(ImageSizes(output()), (Sizes{{24, 16}, {32, 8}, {8, 8}}));
    EXPECT_TRUE(QpdfCheckPasses(output()));
    std::vector<fs::path> converted = converter.Sources();
    std::sort(converted.begin(), converted.end());
    EXPECT_EQ(converted, (std::vector<fs::path>{exif, progressive}));
    // No writer warning: the copies that it could not use were replaced.
    EXPECT_TRUE(MessagesOf(MessageKind::Warning).empty());
}

TEST_F(JobTest, PicturesThatFailAreNamedOnceAndTheOthersKeepTheirOrder) {
    fs::path a = Jpeg("a.jpg", 10, 10);
    fs::path broken = pictures() / "broken.png";
    WriteFileBytes(broken, {'n', 'o', 'p', 'e'});
    fs::path missing = pictures() / "missing.jpg";
    fs::path folder = pictures() / "folder.gif";
    fs::create_directory(folder);
    fs::path d = Fake("d.bmp", 30, 20);

    CreatePdfResult result = Run({a, broken, missing, folder, d});

    ASSERT_EQ(result.status, CreatePdfStatus::Written) << result.error;
    EXPECT_EQ(result.pageCount, 2u);
    EXPECT_EQ(ImageSizes(output()), (Sizes{{10, 10}, {30, 20}}));
    EXPECT_TRUE(QpdfCheckPasses(output()));
    ASSERT_EQ(result.pictures.size(), 5u);
    EXPECT_FALSE(result.pictures[1].hasPage);
    EXPECT_EQ(result.pictures[1].reason, kFakeUnreadableReason);
    EXPECT_FALSE(result.pictures[2].hasPage);
    EXPECT_FALSE(result.pictures[2].reason.empty());

    std::vector<RecordedMessage> warnings = MessagesOf(MessageKind::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    const std::string& text = warnings[0].text;
    EXPECT_EQ(text.rfind("3 pictures were left out of the PDF", 0), 0u) << text;
    EXPECT_NE(text.find("broken.png: " + std::string(kFakeUnreadableReason)), std::string::npos)
        << text;
    EXPECT_NE(text.find("missing.jpg: "), std::string::npos) << text;
    EXPECT_NE(text.find("folder.gif: "), std::string::npos) << text;
    EXPECT_EQ(text.find("a.jpg"), std::string::npos) << text;
    // The summary comes before the confirmation, which still follows.
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(prompts.messages[1].caption, "Saved:");
    EXPECT_TRUE(ScratchGone());
}

TEST_F(JobTest, TakesTheFirst256PicturesAndNamesTheRest) {
    std::vector<fs::path> list;
    Sizes expected;
    for (int i = 0; i < 300; ++i) {
        int width = 8 + i % 64;
        int height = 8 + i / 64;
        list.push_back(Jpeg("p" + std::to_string(i) + ".jpg", width, height));
        if (i < 256)
            expected.emplace_back(width, height);
    }

    CreatePdfResult result = Run(list);

    ASSERT_EQ(result.status, CreatePdfStatus::Written) << result.error;
    EXPECT_EQ(result.pageCount, 256u);
    EXPECT_EQ(ImageSizes(output()), expected);
    EXPECT_TRUE(QpdfCheckPasses(output()));
    EXPECT_TRUE(converter.Sources().empty());
    EXPECT_FALSE(result.pictures[256].hasPage);
    EXPECT_NE(result.pictures[299].reason.find("256 pages"), std::string::npos);

    std::vector<RecordedMessage> warnings = MessagesOf(MessageKind::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].text.rfind("44 pictures were left out", 0), 0u) << warnings[0].text;
    EXPECT_NE(warnings[0].text.find("p256.jpg: "), std::string::npos);
    EXPECT_NE(warnings[0].text.find("... and 34 more"), std::string::npos);
    EXPECT_EQ(Count(warnings[0].text, ".jpg: "), 10u);
}

TEST_F(JobTest, NumbersPast999KeepTheirPlaceInThePageOrder) {
    // Only the last pictures exist, so that 1000.jpg and 1001.jpg become
    // pages within the limit: sorted as text they would come before 991.jpg.
    std::vector<fs::path> list;
    Sizes expected;
    for (int i = 1; i <= 1001; ++i) {
        if (i <= 990) {
            list.push_back(pictures() / ("gone" + std::to_string(i) + ".jpg"));
        } else {
            list.push_back(Jpeg("p" + std::to_string(i) + ".jpg", i - 980, 8));
            expected.emplace_back(i - 980, 8);
        }
    }

    CreatePdfResult result = Run(list);

    ASSERT_EQ(result.status, CreatePdfStatus::Written) << result.error;
    EXPECT_EQ(result.pageCount, 11u);
    EXPECT_EQ(ImageSizes(output()), expected);
    EXPECT_TRUE(QpdfCheckPasses(output()));
    EXPECT_TRUE(result.pictures[999].hasPage);
    EXPECT_TRUE(result.pictures[1000].hasPage);
    std::vector<RecordedMessage> warnings = MessagesOf(MessageKind::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].text.find("... and 980 more"), std::string::npos);
    EXPECT_EQ(progress.size(), 1001u + 11 + 3);  // staging, the 11 staged files, three resets
    EXPECT_EQ(progress[1001], (std::pair<int, int>{1001, 1001}));
}

TEST_F(JobTest, ParallelConversionsGiveTheSameDocumentAndProgress) {
    std::vector<fs::path> list;
    for (int i = 0; i < 24; ++i)
        list.push_back(i % 3 == 0 ? Jpeg("j" + std::to_string(i) + ".jpg", 8 + i, 8)
                                  : Fake("f" + std::to_string(i) + ".png", 8, 8 + i));

    ASSERT_EQ(Run(list, Orientation::Portrait, 1).status, CreatePdfStatus::Written);
    Bytes serial = ReadFileBytes(output());
    auto serialProgress = progress;
    progress.clear();
    ASSERT_EQ(Run(list, Orientation::Portrait, 6).status, CreatePdfStatus::Written);

    EXPECT_EQ(ReadFileBytes(output()), serial);
    EXPECT_EQ(progress, serialProgress);
    EXPECT_EQ(ImageSizes(output()).size(), 24u);
    EXPECT_TRUE(QpdfCheckPasses(output()));
}

}  // namespace
}  // namespace quirelle::testing
