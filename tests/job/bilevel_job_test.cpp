// 1-bit pictures through the whole job with the real converter: Group 4
// TIFF pages kept as they are, every other picture of two colours coded
// as Group 4 by us, each page as MuPDF draws it at the picture's own
// resolution the very picture.
#include <gtest/gtest.h>
#include <tiffio.h>
#include <QBuffer>
#include <QImage>

#include <regex>

#include "job/page_writer.h"
#include "job/tiff_source.h"
#include "platform/output_file.h"
#include "platform/qt_image_converter.h"
#include "tests/job/job_fixture.h"
#include "tests/platform/bilevel_fixtures.h"
#include "tests/support/pdf_tools.h"

namespace quirelle::testing {
namespace {

namespace fs = std::filesystem;

// The resolution written into the pictures and used again to draw their pages, so that one drawn
// pixel stands for one picture pixel: 237 pixels at 100 dpi make a page 170.64 pt wide, which
// drawn at 100 dpi is 237 pixels again.
constexpr float kDpi = 100;

// Adds to the job fixture a way to put raw bytes among the pictures, a run with the Qt converter
// in place of the fixture's own, and a pixel comparison of a finished page. RunReal writes to
// output(), and DrawnDifference reads that same file, so a comparison speaks of the latest run.
class BilevelJobTest : public JobTest {
protected:
    fs::path Write(const std::string& name, const Bytes& bytes) {
        const fs::path file = pictures() / name;
        WriteFileBytes(file, bytes);
        return file;
    }

    // Each page the size of its picture, as the picture's resolution says.
    CreatePdfResult RunReal(std::vector<fs::path> list, Compression compression = Compression::Auto,
                            bool allFrames = false) {
        CreatePdfRequest request = Request(std::move(list));
        request.layout.paper = Paper::Picture;
        request.compression = compression;
        request.allFrames = allFrames;
        return CreatePdf(request, prompts, real);
    }

    // Where page `page` as MuPDF draws it differs from `bitmap` (1 black),
    // or "" when it is the picture pixel for pixel.
    std::string DrawnDifference(int page, const Bitmap& bitmap, double dpi = kDpi) {
        std::string error;
        const Raster drawn = MupdfRender(output(), page, dpi, dir().path(), false, &error);
        if (!error.empty())
            return error;
        // The sizes are compared first, since the loops below index the bitmap by the drawn page's
        // coordinates and would run outside a smaller one.
        if (drawn.width != static_cast<int>(bitmap.width) ||
            drawn.height != static_cast<int>(bitmap.height))
            return "drawn " + std::to_string(drawn.width) + " x " + std::to_string(drawn.height);
        for (int y = 0; y < drawn.height; ++y) {
            for (int x = 0; x < drawn.width; ++x) {
                // A set bit is black, so it must be drawn as 0 and a clear one as 255. Grey from
                // smoothing or scaling counts as a difference, which is why the drawing resolution
                // must match the page's.
                if (drawn.At(x, y)[0] != (bitmap.At(x, y) ? 0 : 255))
                    return std::to_string(x) + ", " + std::to_string(y);
            }
        }
        return "";
    }

    QtImageConverter real;
};

// Stored pixel (x, y) lands at (height - 1 - y, x). With 237 x 101 stored, the result is 101 x
// 237: the stored top left corner goes to (100, 0), the top right, and the bottom left one (0,
// 100) goes to (0, 0).
Bitmap Turned(const Bitmap& stored) {
    // A quarter turn clockwise, as TIFF orientation 6 shows the rows.
    Bitmap turned(stored.height, stored.width);
    for (std::uint32_t y = 0; y < stored.height; ++y)
        for (std::uint32_t x = 0; x < stored.width; ++x)
            turned.Set(stored.height - 1 - y, x, stored.At(x, y));
    return turned;
}

// The same bitmap is stored three ways: with the default polarity, with the opposite one, and with
// an orientation tag. All three must keep their coded data and still be drawn right, so polarity
// and turning have to be expressed in the PDF and not by coding the pixels again.
TEST_F(BilevelJobTest, Group4TiffPagesGoInAsTheyAre) {
    const Bitmap text = TextLike(237, 101, 1);
    TiffRecipe white;
    white.dpi = kDpi;
    TiffRecipe black = white;
    black.minIsBlack = true;
    TiffRecipe turned = white;
    turned.orientation = 6;
    const fs::path files[] = {Write("white.tif", TiffOf(text, white)),
                              Write("black.tif", TiffOf(text, black)),
                              Write("turned.tif", TiffOf(text, turned))};
    const CreatePdfResult result = RunReal({files[0], files[1], files[2]});
    ASSERT_EQ(result.status, CreatePdfStatus::Written) << result.error;
    std::string report;
    EXPECT_TRUE(QpdfCheckPasses(output(), &report)) << report;
    const Bytes pdf = ReadFileBytes(output());
    EXPECT_EQ(std::string(pdf.begin(), pdf.begin() + 8), "%PDF-1.3");
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(result.pictures[page - 1].handling, PictureHandling::KeptGroup4);
        // The strip, byte for byte: libtiff's coding of the page.
        const Bytes file = ReadFileBytes(files[page - 1]);
        const Bytes stream = EmbeddedStream(output(), page, dir().path(), "ccitt");
        // An empty stream would be found at the start of the file by std::search, and the check
        // below would pass without having compared a byte.
        ASSERT_FALSE(stream.empty());
        EXPECT_NE(std::search(file.begin(), file.end(), stream.begin(), stream.end()), file.end());
        // The third page's data was just found unchanged in its file, so the quarter turn seen
        // here comes from how the page places the image.
        EXPECT_EQ(DrawnDifference(page, page == 3 ? Turned(text) : text), "");
    }
}

// Each case holds the same two-colour bitmap in a form that is not taken over as it stands:
// another fill order, several strips, another TIFF coding, or another file format. The outcome
// must be OneBit, and the drawn page must still match the bitmap exactly.
TEST_F(BilevelJobTest, EveryOtherPictureOfTwoColoursIsCodedAsGroupFour) {
    const Bitmap text = TextLike(203, 77, 2);
    // Starts from a default recipe at kDpi and lets the caller alter just what its case is about,
    // so that a failure points at that one difference.
    const auto tiff = [&](auto change) {
        TiffRecipe recipe;
        recipe.dpi = kDpi;
        change(recipe);
        return TiffOf(text, recipe);
    };
    // The same page as Qt writes it in other formats, at the same
    // resolution.
    QImage mono(static_cast<int>(text.width), static_cast<int>(text.height), QImage::Format_Mono);
    // Index 0 is white and index 1 black, which matches the bitmap's own meaning of a set bit, so
    // the values can be copied across unchanged.
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    for (std::uint32_t y = 0; y < text.height; ++y)
        for (std::uint32_t x = 0; x < text.width; ++x)
            mono.setPixel(static_cast<int>(x), static_cast<int>(y), text.At(x, y) ? 1 : 0);
    // Qt holds the resolution in whole dots per metre: 100 / 0.0254 is 3937.007..., stored as
    // 3937. The drawn size must still come out at the exact pixel count after this rounding.
    mono.setDotsPerMeterX(qRound(kDpi / 0.0254));
    mono.setDotsPerMeterY(qRound(kDpi / 0.0254));
    // The greyscale and RGB32 variants give the encoder more bits per pixel than two colours need,
    // so the job has to find out from the pixels, not from the format, that one bit is enough.
    const auto qt = [&](QImage::Format format, const char* as) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        mono.convertToFormat(format).save(&buffer, as);
        return Bytes(bytes.begin(), bytes.end());
    };
    // A strip that says it is shorter than its data: its end is not EOFB.
    Bytes lying = tiff([](TiffRecipe&) {});
    // The coded data stays whole in the file; just the tag now claims that the strip ends after 40
    // bytes.
    PatchTiffTag(lying, TIFFTAG_STRIPBYTECOUNTS, 40);
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"fill-order-2.tif", tiff([](TiffRecipe& r) { r.fillOrder = 2; })},
        {"strips.tif", tiff([](TiffRecipe& r) { r.rowsPerStrip = 5; })},
        {"group3.tif", tiff([](TiffRecipe& r) { r.compression = COMPRESSION_CCITTFAX3; })},
        {"group3-2d.tif", tiff([](TiffRecipe& r) {
             r.compression = COMPRESSION_CCITTFAX3;
             r.group3TwoD = true;
         })},
        {"plain.tif", tiff([](TiffRecipe& r) { r.compression = COMPRESSION_NONE; })},
        {"packbits.tif", tiff([](TiffRecipe& r) { r.compression = COMPRESSION_PACKBITS; })},
        {"lzw.tif", tiff([](TiffRecipe& r) { r.compression = COMPRESSION_LZW; })},
        {"one-bit.png", qt(QImage::Format_Mono, "PNG")},
        {"page.pbm", qt(QImage::Format_Mono, "PBM")},
        {"one-bit.bmp", qt(QImage::Format_Mono, "BMP")},
        {"grey.png", qt(QImage::Format_Grayscale8, "PNG")},
        {"rgb.png", qt(QImage::Format_RGB32, "PNG")},
    };
    std::vector<fs::path> files;
    for (const Case& c : cases)
        files.push_back(Write(c.name, c.bytes));
    // Added after the table's cases so that it is the last entry, which the loop below recognises
    // by its index and judges by a different rule.
    files.push_back(Write("lying.tif", lying));
    const CreatePdfResult result = RunReal(files);
    ASSERT_EQ(result.status, CreatePdfStatus::Written) << result.error;
    std::string report;
    EXPECT_TRUE(QpdfCheckPasses(output(), &report)) << report;
    for (std::size_t k = 0; k < files.size(); ++k) {
        SCOPED_TRACE(files[k].filename().string());
        const PictureOutcome& outcome = result.pictures[k];
        if (k + 1 == files.size()) {
            // libtiff decodes the rows the short strip holds; the page is
            // not the picture, but it is not called a kept one either.
            EXPECT_NE(outcome.handling, PictureHandling::KeptGroup4);
            continue;
        }
        EXPECT_EQ(outcome.handling, PictureHandling::OneBit);
        // PBM states no resolution, and Qt reads none from a BMP.
        const bool stated = files[k].extension() != ".pbm" && files[k].extension() != ".bmp";
        // A picture without a resolution gets a page sized by kFallbackDpi, so it has to be drawn
        // at that value to give one drawn pixel for each picture pixel.
        const double dpi = stated ? kDpi : kFallbackDpi;
        EXPECT_EQ(DrawnDifference(static_cast<int>(k) + 1, text, dpi), "");
    }
}

// Two colours that are not black and white still fit in one bit per pixel, provided the PDF
// carries a palette to name them. The test checks both the way the image is stored and the exact
// colours that come out.
TEST_F(BilevelJobTest, TwoOtherColoursBecomeAOneBitIndexedImage) {
    const Bitmap text = TextLike(120, 60, 3);
    QImage ink(static_cast<int>(text.width), static_cast<int>(text.height), QImage::Format_RGB32);
    for (std::uint32_t y = 0; y < text.height; ++y)
        for (std::uint32_t x = 0; x < text.width; ++x)
            ink.setPixel(static_cast<int>(x), static_cast<int>(y),
                         text.At(x, y) ? qRgb(20, 40, 160) : qRgb(250, 230, 120));
    ink.setDotsPerMeterX(qRound(kDpi / 0.0254));
    ink.setDotsPerMeterY(qRound(kDpi / 0.0254));
    const fs::path file = pictures() / "ink.png";
    ASSERT_TRUE(ink.save(QString::fromStdString(file.string()), "PNG"));
    const CreatePdfResult result = RunReal({file});
    ASSERT_EQ(result.status, CreatePdfStatus::Written) << result.error;
    EXPECT_EQ(result.pictures[0].handling, PictureHandling::OneBit);
    const CommandOutput list = RunCommand("pdfimages -list " + ShellQuote(output()));
    // In the pdfimages listing the matched columns are the colour type, the number of components,
    // the bits per component and the encoding: an indexed image of one 1-bit component in CCITT
    // coding.
    EXPECT_TRUE(std::regex_search(list.output, std::regex("index +1 +1 +ccitt"))) << list.output;
    std::string error;
    // Unlike in DrawnDifference, the fifth argument is true here, and the pixels are read as three
    // colour bytes.
    const Raster drawn = MupdfRender(output(), 1, kDpi, dir().path(), true, &error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_EQ(drawn.width, ink.width());
    ASSERT_EQ(drawn.height, ink.height());
    int wrong = 0;
    for (int y = 0; y < drawn.height; ++y)
        for (int x = 0; x < drawn.width; ++x) {
            const QRgb want = ink.pixel(x, y);
            const unsigned char* p = drawn.At(x, y);
            // Wrong pixels are counted and reported once; an expectation on each of the 120 x 60
            // pixels could print 7200 failures.
            wrong += p[0] != qRed(want) || p[1] != qGreen(want) || p[2] != qBlue(want);
        }
    EXPECT_EQ(wrong, 0);
}

// The three pages differ in size and content, so a page that was repeated, dropped or put out of
// order would fail the comparison with its own bitmap. The same file is then run with JPEG
// compression, to show that the caller's choice overrides keeping the data.
TEST_F(BilevelJobTest, AllFramesKeepEveryGroup4PageAndJpegConvertsThem) {
    const Bitmap pages[] = {TextLike(90, 40, 4), TextLike(60, 70, 5), TextLike(33, 21, 6)};
    const fs::path file = Write("pages.tif", MultiPageG4Tiff(pages, 3));
    CreatePdfResult result = RunReal({file}, Compression::Auto, true);
    ASSERT_EQ(result.status, CreatePdfStatus::Written) << result.error;
    EXPECT_EQ(result.pageCount, 3u);
    // Outcomes are listed by input file, not by PDF page, so three frames of one TIFF share a
    // single entry whose page count is 3.
    EXPECT_EQ(result.pictures[0].pages, 3);
    EXPECT_EQ(result.pictures[0].handling, PictureHandling::KeptGroup4);
    const Bytes bytes = ReadFileBytes(file);
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        const Bytes stream = EmbeddedStream(output(), page, dir().path(), "ccitt");
        ASSERT_FALSE(stream.empty());
        EXPECT_NE(std::search(bytes.begin(), bytes.end(), stream.begin(), stream.end()),
                  bytes.end());
        // No resolution is given when this file is made, so its pages are compared at
        // kFallbackDpi.
        EXPECT_EQ(DrawnDifference(page, pages[page - 1], kFallbackDpi), "");
    }
    // JPEG converts every picture, as it always did.
    result = RunReal({file}, Compression::Jpeg, true);
    ASSERT_EQ(result.status, CreatePdfStatus::Written) << result.error;
    EXPECT_EQ(result.pictures[0].handling, PictureHandling::Converted);
    // Looks at the last page, which shows that the conversion reached beyond the first frame.
    EXPECT_FALSE(EmbeddedJpeg(output(), 3, dir().path()).empty());
}

TEST_F(BilevelJobTest, AGroup4TiffChangedBeforeItsPageIsWrittenGetsNoPage) {
    // What the preparation found of the file, and the file as it is when
    // its page is written: another size, then no TIFF at all.
    const fs::path file = Write("scan.tif", TiffOf(TextLike(80, 50, 7)));
    TiffStrip found;
    {
        // The inner block ends the source's life before the file is written over further down; the
        // strip's description is copied out because it is still needed then.
        SourceFile source;
        ASSERT_TRUE(source.Open(file));
        const TiffSource tiff = ReadTiffSource(source, 0);
        ASSERT_EQ(tiff.status, TiffStripStatus::Keepable);
        found = tiff.strip;
    }
    // Built by hand in place of the preparation step, so the file can be changed between the
    // moment it was examined and the moment its page is written.
    PreparedPicture prepared;
    prepared.kind = PreparedPicture::Kind::Staged;
    prepared.handling = PictureHandling::KeptGroup4;
    StagedFrame frame;
    frame.image.width = found.width;
    frame.image.height = found.height;
    frame.image.filter = PdfImageFilter::CcittG4;
    frame.image.components = 1;
    frame.image.bitsPerComponent = 1;
    frame.image.length = found.length;
    // Names the same frame, counted from 0, that ReadTiffSource examined above.
    frame.keptPage = 0;
    prepared.frames = {frame};

    fs::create_directories(output().parent_path());
    FileFailure failure;
    const std::unique_ptr<OutputFile> out = OutputFile::Create(output(), failure);
    ASSERT_TRUE(out);
    const PageLayout layout;
    PageWriter pages(*out, layout);
    ASSERT_TRUE(pages.Begin());
    PictureOutcome kept;
    // The unchanged file comes first and must get its page. Without this, a hand-made preparation
    // that was refused for some other reason would look like a detected change.
    ASSERT_EQ(pages.AddPicture(file, prepared, kept), PageWriter::Added::Done);
    EXPECT_TRUE(kept.hasPage);
    EXPECT_EQ(kept.handling, PictureHandling::KeptGroup4);

    // The first replacement is still a Group 4 TIFF but 81 pixels wide instead of 80, so its
    // description no longer agrees with the prepared one. The second is a JPEG, which cannot be
    // read as a TIFF.
    for (const Bytes& now : {TiffOf(TextLike(81, 50, 7)), MakeJfifJpeg(8, 8)}) {
        WriteFileBytes(file, now);
        PictureOutcome changed;
        // A changed picture does not end the run: the call still answers Done, and the loss of the
        // page shows in the outcome alone.
        ASSERT_EQ(pages.AddPicture(file, prepared, changed), PageWriter::Added::Done);
        EXPECT_FALSE(changed.hasPage);
        EXPECT_EQ(changed.reason.id, ReasonId::Changed);
    }
    // The one page is that of the unchanged file; the two refused attempts added nothing to the
    // count.
    EXPECT_EQ(pages.pageCount(), 1u);
}

// The colour mode asks for black and white, so the JPEG can no longer be taken over as it is,
// while the Group 4 page already satisfies the request and stays untouched.
TEST_F(BilevelJobTest, BlackAndWhiteConvertsKeptJpegsAndKeepsGroup4Pages) {
    const fs::path photo = Jpeg("photo.jpg", 64, 48);
    const fs::path scan = Write("scan.tif", TiffOf(TextLike(80, 40, 8)));
    CreatePdfRequest request = Request({photo, scan});
    request.colour = ColourMode::BlackAndWhite;
    const CreatePdfResult result = CreatePdf(request, prompts, real);
    ASSERT_EQ(result.status, CreatePdfStatus::Written) << result.error;
    EXPECT_EQ(result.pictures[0].handling, PictureHandling::OneBit);
    EXPECT_EQ(result.pictures[1].handling, PictureHandling::KeptGroup4);
    const CommandOutput list = RunCommand("pdfimages -list " + ShellQuote(output()));
    // The size 64 x 48 singles out the photo's line, since the scan is 80 x 40.
    EXPECT_TRUE(std::regex_search(list.output, std::regex("64 +48 +gray +1 +1 +ccitt")))
        << list.output;
}

}  // namespace
}  // namespace quirelle::testing
