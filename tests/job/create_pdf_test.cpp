// The job's main paths: which pictures go in as they are and which are
// converted, page order, page size, progress, the pictures that get no
// page, and the bytes of the default document.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "pdf/jpeg_file.h"
#include "pdf/pdf_builder.h"
#include "tests/job/job_fixture.h"
#include "tests/support/pdf_tools.h"

namespace quirelle::testing {
namespace {

namespace fs = std::filesystem;

// The two bytes that open a baseline frame header in a JPEG. The oversized-picture test searches
// for them to find the height and width fields it overwrites.
const Bytes kSof0 = {0xFF, 0xC0};
using Sizes = std::vector<std::pair<int, int>>;
using Step = JobTest::Step;

// Sets a picture that needs converting between two JPEGs, so a job that handled the two kinds in
// separate batches would give the wrong page order. The upper-case ending of the third file must
// not send it to the converter.
TEST_F(JobTest, JpegsGoInAsTheyAreAndTheRestIsConvertedInListOrder) {
    fs::path a = Jpeg("a.jpg", 40, 30);
    fs::path b = Fake("b.png", 20, 10);
    fs::path c = Jpeg("c.JPG", 50, 20);

    CreatePdfResult result = Run({a, b, c});

    ASSERT_EQ(result.status, CreatePdfStatus::Written) << result.error;
    EXPECT_EQ(result.pageCount, 3u);
    EXPECT_EQ(result.bytesWritten, fs::file_size(output()));
    EXPECT_EQ(result.pictures[0].handling, PictureHandling::KeptAsIs);
    EXPECT_EQ(result.pictures[1].handling, PictureHandling::Converted);
    EXPECT_EQ(result.pictures[2].handling, PictureHandling::KeptAsIs);
    std::string report;
    EXPECT_TRUE(QpdfCheckPasses(output(), &report)) << report;
    EXPECT_EQ(ImageSizes(output()), (Sizes{{40, 30}, {20, 10}, {50, 20}}));
    // EmbeddedJpeg counts pages from 1 while result.pictures counts from 0, so pages 1 and 3 are a
    // and c. Equal bytes show that the JPEGs were not encoded again, which equal sizes alone would
    // not.
    EXPECT_EQ(EmbeddedJpeg(output(), 1, dir().path()), ReadFileBytes(a));
    EXPECT_EQ(EmbeddedJpeg(output(), 3, dir().path()), ReadFileBytes(c));
    EXPECT_EQ(converter.Sources(), (std::vector<fs::path>{b}));

    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, "PDF Saved in File:\n" + output().string());
    EXPECT_EQ(prompts.messages[0].kind, MessageKind::Information);
    EXPECT_EQ(prompts.messages[0].caption, "Saved:");
    // Positions count finished pictures, so staging and pages both run from 0 to 3 of 3. The exact
    // list also fixes how the passes interleave: page n is reported after staging n and before
    // staging n + 1.
    const auto S = ProgressPass::Staging;
    const auto P = ProgressPass::Pages;
    const auto W = ProgressPass::Writing;
    // Each page follows as soon as its picture is ready.
    EXPECT_EQ(progress, (std::vector<Step>{{S, 0, 3},
                                           {P, 0, 3},
                                           {S, 1, 3},
                                           {P, 1, 3},
                                           {S, 2, 3},
                                           {P, 2, 3},
                                           {S, 3, 3},
                                           {P, 3, 3},
                                           {W, 0, 1},
                                           {W, 1, 1}}));
    EXPECT_TRUE(ScratchGone());
}

// The names and the contents disagree on purpose: a JPEG called named.png and one without an
// extension must be kept too. The choice therefore has to come from the bytes of the file, not
// from its name.
TEST_F(JobTest, EveryJpegAPdfCanHoldIsKeptByteForByteWhateverItsName) {
    const std::pair<const char*, Bytes> cases[] = {
        {"camera.jpg", MakeExifJpeg(24, 16, 6)},
        {"progressive.JPEG", MakeProgressiveJpeg(32, 8)},
        {"named.png", MakeJfifJpeg(12, 12)},
        {"no-extension", MakeJfifJpeg(9, 7, FixtureColor::Gray)},
        {"print.jpe", MakeJfifJpeg(10, 6, FixtureColor::Cmyk)},
    };
    std::vector<fs::path> list;
    for (const auto& [name, bytes] : cases) {
        // The path goes into the list before the file is written, because list.back() then names
        // the file for this case.
        list.push_back(pictures() / name);
        WriteFileBytes(list.back(), bytes);
    }

    CreatePdfResult result = Run(list);

    ASSERT_EQ(result.status, CreatePdfStatus::Written) << result.error;
    EXPECT_TRUE(converter.Sources().empty());
    EXPECT_TRUE(QpdfCheckPasses(output()));
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(result.pictures[i].handling, PictureHandling::KeptAsIs) << list[i];
        EXPECT_EQ(EmbeddedJpeg(output(), int(i) + 1, dir().path()), ReadFileBytes(list[i]))
            << list[i];
    }
    EXPECT_TRUE(MessagesOf(MessageKind::Warning).empty());
}

// The document the 256-page builder makes of the same JPEGs.
Bytes BuilderDocument(const std::vector<fs::path>& jpegs, bool landscape) {
    // The sizes are in inches at 72 points each: 8.6 x 11.3 gives 619.2 x 813.6 points, which
    // agrees with the 619 x 813 that the page size test expects. Landscape only swaps the two
    // sides.
    PdfBuilder* doc = landscape ? PdfBuilderCreate(11.3, 8.6) : PdfBuilderCreate(8.6, 11.3);
    for (const auto& file : jpegs) {
        const Bytes bytes = ReadFileBytes(file);
        std::uint16_t width = 0;
        std::uint16_t height = 0;
        // The checks here are EXPECT and not ASSERT because GoogleTest's fatal assertions return
        // without a value, which does not compile in a function that returns Bytes.
        EXPECT_EQ(JpegReadDimensions(bytes.data(), std::int32_t(bytes.size()), width, height), 1);
        EXPECT_EQ(PdfBuilderAddImage(doc, width, height, bytes.data(), std::uint32_t(bytes.size())),
                  1);
    }
    // Finalize has to come first, as it gives the size of the finished document. The buffer is
    // made exactly that long before Extract fills it.
    std::uint32_t size = PdfBuilderFinalize(doc);
    Bytes document(size);
    EXPECT_EQ(PdfBuilderExtract(doc, document.data(), size), 1);
    return document;
}

// Compares whole files, so a change in object order, spacing or number format in the job's own
// writer fails here even if the PDF stays valid. Plain JFIF files are used because the reference
// document is built from nothing but their sizes and bytes.
TEST_F(JobTest, PlainJfifPicturesGiveTheBuildersDocumentByteForByte) {
    std::vector<fs::path> list = {Jpeg("1.jpg", 40, 30), Jpeg("2.jpg", 7, 90),
                                  Jpeg("3.jpg", 64, 64)};
    // Both runs write to the same output path, so each document is compared before the next run
    // replaces it.
    for (PageOrientation orientation : {PageOrientation::Portrait, PageOrientation::Landscape}) {
        ASSERT_EQ(Run(list, orientation).status, CreatePdfStatus::Written);
        EXPECT_EQ(ReadFileBytes(output()),
                  BuilderDocument(list, orientation == PageOrientation::Landscape));
    }
}

std::size_t Occurrences(const Bytes& bytes, const std::string& part) {
    // Built from a range and not from a C string, so the zero bytes inside a PDF do not end the
    // text early.
    const std::string text(bytes.begin(), bytes.end());
    std::size_t count = 0;
    // The search resumes one byte after the last match began, so overlapping matches count too:
    // "aa" is found twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST_F(JobTest, ColourProfilesOfKeptJpegsAreDeclaredAndShared) {
    // Both files carry the same profile, one through a JFIF and one through an Exif JPEG. Sharing
    // then shows in the counts below: two /ICCBased references, one for each picture, but a single
    // /Alternate entry from the one profile object. Counting in the raw bytes works only while
    // these dictionaries stand uncompressed in the file.
    const Bytes profile = MakeIccProfile("RGB ", 600);
    fs::path first = pictures() / "first.jpg";
    WriteFileBytes(first, WithIccProfile(MakeJfifJpeg(16, 16), profile, 2));
    fs::path second = pictures() / "second.jpg";
    WriteFileBytes(second, WithIccProfile(MakeExifJpeg(20, 10, 6), profile, 3));
    fs::path plain = Jpeg("plain.jpg", 8, 8);

    CreatePdfResult result = Run({first, second, plain});

    ASSERT_EQ(result.status, CreatePdfStatus::Written) << result.error;
    EXPECT_TRUE(QpdfCheckPasses(output()));
    const Bytes pdf = ReadFileBytes(output());
    EXPECT_EQ(Occurrences(pdf, "/ICCBased"), 2u);
    EXPECT_EQ(Occurrences(pdf, "/Alternate/DeviceRGB"), 1u);   // one profile object
    EXPECT_EQ(Occurrences(pdf, "/ColorSpace/DeviceRGB"), 1u);  // the plain picture
    EXPECT_EQ(EmbeddedJpeg(output(), 2, dir().path()), ReadFileBytes(second));
}

TEST_F(JobTest, PageSizeFollowsTheOrientation) {
    const std::pair<PageOrientation, const char*> cases[] = {
        {PageOrientation::Portrait, "619 x 813 pts"},
        {PageOrientation::Landscape, "813 x 619 pts"}};
    fs::path picture = Jpeg("p.jpg", 16, 16);
    for (const auto& [orientation, size] : cases) {
        ASSERT_EQ(Run({picture}, orientation).status, CreatePdfStatus::Written);
        EXPECT_TRUE(QpdfCheckPasses(output()));
        // A result of 0 from rfind with start 0 means that the field begins with the text.
        // Whatever pdfinfo prints after the size, such as the name of a paper format, does not
        // matter.
        EXPECT_EQ(InfoField(PdfInfoReport(output()), "Page size").rfind(size, 0), 0u);
    }
}

// Three kinds of failure stand between two good pictures: a file with unknown contents, a path
// where nothing was made, and a folder with a picture's name. None of them may stop the run or
// disturb the order of the remaining pages.
TEST_F(JobTest, PicturesThatFailAreNamedByTheirPathAndTheOthersKeepTheirOrder) {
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
    // The results keep the indexes of the requested list, also for pictures without a page, so
    // entries 1 to 3 are the failures although the document has only two pages.
    EXPECT_EQ(result.pictures[1].reason, kFakeUnreadable);
    EXPECT_EQ(result.pictures[2].reason.id, ReasonId::Missing);
    EXPECT_EQ(result.pictures[3].reason.id, ReasonId::NotRegularFile);

    std::vector<RecordedMessage> warnings = MessagesOf(MessageKind::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    const std::string& text = warnings[0].text;
    EXPECT_EQ(
        text.rfind("3 pictures were left out of the PDF. The other pages keep their order.\n", 0),
        0u)
        << text;
    // The line breaks on both sides belong to the searched text, so the path must begin a line of
    // its own and the reason must end it.
    EXPECT_NE(text.find("\n" + broken.string() +
                        " is not a picture format this program can "
                        "read\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\n" + missing.string() + " cannot be read: the file is missing\n"),
              std::string::npos)
        << text;
    // The folder is the last failure in the list, so its line closes the message with no line
    // break after it.
    EXPECT_TRUE(
        text.ends_with("\n" + folder.string() + " cannot be read: it is not a regular file"))
        << text;
    EXPECT_EQ(text.find("a.jpg"), std::string::npos) << text;
    // The summary comes after the document was written, before the confirmation.
    ASSERT_EQ(prompts.messages.size(), 2u);
    // The warning is message 0, so finding the confirmation at index 1 proves the order of the
    // two.
    EXPECT_EQ(prompts.messages[1].caption, "Saved:");
    EXPECT_TRUE(ScratchGone());
}

// Goes past 256 pages, the capacity of the builder that the byte-for-byte test compares with.
TEST_F(JobTest, EveryPictureGetsAPagePastTheOldLimit) {
    std::vector<fs::path> list;
    Sizes expected;
    for (int i = 0; i < 300; ++i) {
        // Gives each of the 300 pictures a size of its own, so a lost, doubled or swapped page
        // shows in the list of sizes. Picture 70, for example, is 14 x 9: 8 + 70 % 64 by 8 + 70 /
        // 64.
        const int width = 8 + i % 64;
        const int height = 8 + i / 64;
        list.push_back(Jpeg("p" + std::to_string(i) + ".jpg", width, height));
        expected.emplace_back(width, height);
    }

    CreatePdfResult result = Run(list);

    ASSERT_EQ(result.status, CreatePdfStatus::Written) << result.error;
    EXPECT_EQ(result.pageCount, 300u);
    EXPECT_EQ(ImageSizes(output()), expected);
    EXPECT_TRUE(QpdfCheckPasses(output()));
    EXPECT_TRUE(MessagesOf(MessageKind::Warning).empty());
}

// Mixes 8 JPEGs with 16 pictures to convert, all of different sizes, so that conversions finishing
// out of order would show as swapped pages. Both the bytes and the progress steps must be the same
// with one thread and with six.
TEST_F(JobTest, ParallelConversionsGiveTheSameDocumentAndProgress) {
    std::vector<fs::path> list;
    for (int i = 0; i < 24; ++i)
        list.push_back(i % 3 == 0 ? Jpeg("j" + std::to_string(i) + ".jpg", 8 + i, 8)
                                  : Fake("f" + std::to_string(i) + ".png", 8, 8 + i));

    ASSERT_EQ(Run(list, PageOrientation::Portrait, 1).status, CreatePdfStatus::Written);
    Bytes serial = ReadFileBytes(output());
    auto serialProgress = progress;
    // The fixture appends to this list in each run. Without the clearing, the second run's steps
    // would follow the first run's and the comparison below would fail.
    progress.clear();
    ASSERT_EQ(Run(list, PageOrientation::Portrait, 6).status, CreatePdfStatus::Written);

    EXPECT_EQ(ReadFileBytes(output()), serial);
    EXPECT_EQ(progress, serialProgress);
    EXPECT_GT(converter.ThreadCount(), 1u);
    EXPECT_EQ(ImageSizes(output()).size(), 24u);
}

TEST_F(JobTest, ATruncatedJpegKeepsItsPageAndIsNamedAsDamaged) {
    Bytes whole = MakeJfifJpeg(64, 48);
    fs::path cut = pictures() / "cut.jpg";
    // Only the first two thirds are kept, so the headers with the size are still there while the
    // end of the picture data and the end marker are gone.
    WriteFileBytes(cut, Bytes(whole.begin(), whole.begin() + whole.size() * 2 / 3));
    fs::path fine = Jpeg("fine.jpg", 16, 16);

    CreatePdfResult result = Run({cut, fine});

    ASSERT_EQ(result.status, CreatePdfStatus::Written) << result.error;
    EXPECT_EQ(result.pageCount, 2u);
    // Being damaged and being left out are separate results: this picture has a page and is
    // flagged as well, and the warning names it although the page count is complete.
    EXPECT_TRUE(result.pictures[0].hasPage);
    EXPECT_TRUE(result.pictures[0].damaged);
    EXPECT_FALSE(result.pictures[1].damaged);
    std::vector<RecordedMessage> warnings = MessagesOf(MessageKind::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].text.find(cut.string() + " is damaged: only part of it may show"),
              std::string::npos)
        << warnings[0].text;
    EXPECT_EQ(warnings[0].text.find("fine.jpg"), std::string::npos);
}

TEST_F(JobTest, AJpegDeclaringMorePixelsThanItsDataHoldsIsLeftOut) {
    // A small picture whose frame header says 65500 x 65500: kept as it is,
    // it would hand every reader four gigapixels to make from 1 KB.
    Bytes liar = MakeJfifJpeg(16, 16);
    const auto sof = std::search(liar.begin(), liar.end(), kSof0.begin(), kSof0.end());
    // Must stop the test here, since the loop below writes through this position and may not do so
    // at the end of the buffer.
    ASSERT_NE(sof, liar.end());
    // Counted from the marker, bytes 5 and 6 hold the height and 7 and 8 the width, high byte
    // first. Odd positions get 0xFF and even ones 0xDC, so both fields read 0xFFDC.
    for (int i : {5, 6, 7, 8})
        sof[i] = i % 2 ? 0xFF : 0xDC;  // 0xFFDC = 65500
    fs::path declared = pictures() / "declared.jpg";
    WriteFileBytes(declared, liar);
    fs::path fine = Jpeg("fine.jpg", 16, 16);

    CreatePdfResult result = Run({declared, fine});

    ASSERT_EQ(result.status, CreatePdfStatus::Written) << result.error;
    EXPECT_EQ(result.pageCount, 1u);
    EXPECT_FALSE(result.pictures[0].hasPage);
    EXPECT_EQ(result.pictures[0].reason.id, ReasonId::DataTooShort);
    // The reason carries the declared size along, and the warning text checked below prints these
    // same numbers.
    EXPECT_EQ(result.pictures[0].reason.width, 65500u);
    EXPECT_EQ(result.pictures[0].reason.height, 65500u);
    EXPECT_TRUE(result.pictures[1].hasPage);
    EXPECT_TRUE(converter.Sources().empty()) << "no decoder is asked to make that size";
    std::vector<RecordedMessage> warnings = MessagesOf(MessageKind::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].text.find(declared.string() +
                                    " is damaged: its header declares 65500 x 65500 pixels, "
                                    "more than its data can hold"),
              std::string::npos)
        << warnings[0].text;
}

TEST_F(JobTest, DataAfterTheEndMarkerIsNoDamage) {
    // A phone's motion photo: the picture, then a video of its own. Noise
    // stands for the video, with every end marker in it broken up, so that
    // only the picture's own marker, far from the end, tells.
    Bytes noise(300 * 1024);
    // A fixed seed gives the same noise in each run, so a failure can be repeated.
    std::uint32_t state = 12345;
    for (auto& byte : noise) {
        state = state * 1103515245u + 12345u;
        // Takes bits 16 to 23 of the state, because the lowest bits of a generator of this kind
        // repeat after very few steps.
        byte = static_cast<unsigned char>(state >> 16);
    }
    // One pass is enough: a pair FF D9 becomes FF D8, and as D8 is not FF it cannot begin a new
    // pair with the byte after it.
    for (std::size_t i = 1; i < noise.size(); ++i) {
        if (noise[i - 1] == 0xFF && noise[i] == 0xD9)
            noise[i] = 0xD8;
    }
    Bytes motion = MakeJfifJpeg(32, 24);
    motion.insert(motion.end(), noise.begin(), noise.end());
    fs::path photo = pictures() / "motion.jpg";
    WriteFileBytes(photo, motion);
    Bytes whole = MakeJfifJpeg(64, 48);
    // The front half has lost its end marker and the noise added next has none either. Both files
    // thus end in the same junk, and only the marker inside the first one tells whole from cut.
    Bytes cutBytes(whole.begin(), whole.begin() + whole.size() / 2);
    cutBytes.insert(cutBytes.end(), noise.begin(), noise.end());  // cut, then junk
    fs::path cut = pictures() / "cut.jpg";
    WriteFileBytes(cut, cutBytes);

    CreatePdfResult result = Run({photo, cut});

    ASSERT_EQ(result.status, CreatePdfStatus::Written) << result.error;
    EXPECT_FALSE(result.pictures[0].damaged);
    EXPECT_TRUE(result.pictures[1].damaged);
    // The trailing noise is embedded too: a kept picture is copied to its last byte, not trimmed
    // at the end marker.
    EXPECT_EQ(EmbeddedJpeg(output(), 1, dir().path()), motion);
}

TEST_F(JobTest, OptionsReachTheConverterAndAllFramesGivePagesInOrder) {
    fs::path animated = pictures() / "animated.gif";
    // The FRAMES word makes the fake converter accept frames 0 to 2, and it adds the frame number
    // to the width. The pages are therefore 10, 11 and 12 wide, which proves their order.
    std::ofstream(animated) << "PICTURE 10x8 FRAMES 3\n";
    fs::path still = Fake("still.png", 5, 5);
    CreatePdfRequest request = Request({animated, still});
    request.compression = Compression::Lossless;
    request.quality = 90;
    request.allFrames = true;

    CreatePdfResult result = RunRequest(request);

    ASSERT_EQ(result.status, CreatePdfStatus::Written) << result.error;
    EXPECT_EQ(result.pageCount, 4u);
    EXPECT_EQ(result.pictures[0].pages, 3);
    EXPECT_EQ(ImageSizes(output()), (Sizes{{10, 8}, {11, 8}, {12, 8}, {5, 5}}));
    // Checks each recorded call, so the options must reach the later frames of the animation as
    // well as the first.
    for (const ConversionOptions& options : converter.Options()) {
        EXPECT_EQ(options.compression, Compression::Lossless);
        EXPECT_EQ(options.quality, 90);
    }
}

// The number after NOMEMORY says how many conversions of that file fail first. With 1 the second
// attempt succeeds; 99 is more than the job tries, so the run ends as out of memory.
TEST_F(JobTest, APictureThatRanOutOfMemoryIsTriedAgainAlone) {
    fs::path once = pictures() / "once.png";
    std::ofstream(once) << "PICTURE 12x12 NOMEMORY 1\n";
    fs::path always = pictures() / "always.png";
    std::ofstream(always) << "PICTURE 12x12 NOMEMORY 99\n";
    // The output folder is made here because the old file has to be in place before Run, which
    // would otherwise make the folder itself.
    fs::create_directories(output().parent_path());
    WriteFileBytes(output(), {'o', 'l', 'd'});

    CreatePdfResult retried = Run({Fake("a.png", 8, 8), once});
    ASSERT_EQ(retried.status, CreatePdfStatus::Written) << retried.error;
    EXPECT_EQ(retried.pageCount, 2u);

    // Removes the confirmation of the first run, so that the single message expected below is the
    // failure of the second.
    prompts.messages.clear();
    // The first run replaced the old file with a PDF, so it is put back to show that a failed run
    // leaves it as it was.
    WriteFileBytes(output(), {'o', 'l', 'd'});
    CreatePdfResult failed = Run({Fake("a.png", 8, 8), always});
    EXPECT_EQ(failed.status, CreatePdfStatus::OutOfMemory);
    EXPECT_EQ(ReadFileBytes(output()), (Bytes{'o', 'l', 'd'}));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_NE(prompts.messages[0].text.find("not enough memory"), std::string::npos);
    EXPECT_NE(prompts.messages[0].text.find(always.string()), std::string::npos);
    EXPECT_TRUE(ScratchGone());
}

TEST_F(JobTest, AFullScratchDiskEndsTheRunWithoutTouchingTheOutput) {
    fs::path full = pictures() / "full.png";
    std::ofstream(full) << "PICTURE 12x12 DISKFULL\n";
    fs::create_directories(output().parent_path());
    WriteFileBytes(output(), {'o', 'l', 'd'});

    // The failing picture stands between two good ones. Unlike an unreadable picture, which is
    // only left out, a full disk must end the whole run, so no document with the other two pages
    // may appear.
    CreatePdfResult result = Run({Jpeg("a.jpg", 8, 8), full, Fake("b.png", 8, 8)});

    EXPECT_EQ(result.status, CreatePdfStatus::Environment);
    EXPECT_EQ(ReadFileBytes(output()), (Bytes{'o', 'l', 'd'}));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].kind, MessageKind::Error);
    // This is the system's own text for ENOSPC, the error number that the fake converter puts into
    // its result.
    EXPECT_NE(prompts.messages[0].text.find("No space left on device"), std::string::npos)
        << prompts.messages[0].text;
    EXPECT_NE(prompts.messages[0].text.find("Nothing was written"), std::string::npos);
    EXPECT_TRUE(ScratchGone());
}

}  // namespace
}  // namespace quirelle::testing
