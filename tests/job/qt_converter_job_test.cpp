// The three-picture run with the real converter instead of the fake one.
#include <gtest/gtest.h>
#include <QImage>

#include <algorithm>
#include <chrono>

#include "platform/qt_image_converter.h"
#include "tests/job/job_fixture.h"
#include "tests/support/pdf_tools.h"

namespace quirelle::testing {
namespace {

namespace fs = std::filesystem;

// Runs whole jobs through CreatePdf with the Qt converter and judges them by the PDF on disk, the
// outcome of each picture and the recorded messages. A test lays its sources in the fixture's
// folder, runs the request and asserts the status before it looks at pages, since a job that
// failed has none to compare. The byte helpers look for a PNG's compressed data inside the PDF,
// which tells a copied stream from one encoded anew. The constant is the marker that opens an
// arithmetic-coded JPEG frame.
const Bytes kSof9 = {0xFF, 0xC9};

// The data of a PNG's IDAT chunks, one after another.
Bytes IdatData(const Bytes& png) {
    Bytes data;
    // Starts behind the eight-byte signature. A chunk takes twelve bytes besides its data, four
    // each for length, type and checksum, so fewer than twelve left end the walk.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        // The length is big-endian and counts the data alone: 0, 0, 1, 44 gives 300, and the next
        // chunk begins 312 bytes further on.
        const std::size_t length = std::size_t{png[at]} << 24 | std::size_t{png[at + 1]} << 16 |
                                   std::size_t{png[at + 2]} << 8 | png[at + 3];
        if (std::equal(png.begin() + at + 4, png.begin() + at + 8, "IDAT"))
            data.insert(data.end(), png.begin() + at + 8, png.begin() + at + 8 + length);
        at += length + 12;
    }
    return data;
}

// An empty needle counts as found in a haystack that is not empty, so a PNG without IDAT data
// would prove nothing here.
bool Contains(const Bytes& haystack, const Bytes& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
           haystack.end();
}

// Rewrites one source once its conversion is done, as a program still
// saving it would, before its page is written.
class RewritingConverter : public QtImageConverter {
public:
    RewritingConverter(fs::path source, Bytes bytes)
        : m_source(std::move(source)), m_bytes(std::move(bytes)) {}
    ConversionResult Convert(const fs::path& source, const FileAt& target,
                             const ConversionOptions& options) override {
        // The conversion has to finish on the old bytes first, so that its result describes a
        // picture the file no longer holds.
        ConversionResult result = QtImageConverter::Convert(source, target, options);
        if (source == m_source) {
            // Later than before, even where the clock is coarse.
            const auto before = fs::last_write_time(source);
            WriteFileBytes(source, m_bytes);
            // The time is set by hand after the write, because the write itself sets it to the
            // current time.
            fs::last_write_time(source, before + std::chrono::seconds(5));
        }
        return result;
    }

private:
    // Both members are only read after construction, so conversions on several threads need no
    // lock for them.
    fs::path m_source;
    Bytes m_bytes;
};

TEST_F(JobTest, RealConverterConvertsThePngAndKeepsEveryJpeg) {
    QtImageConverter real;

    fs::path a = Jpeg("a.jpg", 40, 30);
    fs::path b = pictures() / "b.png";
    QImage png(20, 10, QImage::Format_ARGB32);
    // Over white, alpha 128 blends this to about (132, 227, 142) in every pixel.
    png.fill(QColor(10, 200, 30, 128));
    ASSERT_TRUE(png.save(QString::fromStdString(b.string()), "PNG"));
    // The upper-case extension must not change how the file is handled: its bytes are compared
    // below like those of the first.
    fs::path c = Jpeg("c.JPG", 50, 20);
    // A phone picture taken turned: Exif orientation 6 asks for a quarter
    // turn clockwise, which the page does; the JPEG stays as it is.
    fs::path camera = pictures() / "camera.jpg";
    WriteFileBytes(camera, MakeExifJpeg(24, 16, 6));

    CreatePdfRequest request;
    request.pictures = {a, b, c, camera};
    request.output = dir() / "real.pdf";
    request.tempRoot = tempRoot();
    CreatePdfResult result = CreatePdf(request, prompts, real);

    ASSERT_EQ(result.status, CreatePdfStatus::Written) << result.error;
    // These are the sizes as stored: the turned picture stays 24 by 16 and does not become 16 by
    // 24.
    EXPECT_EQ(ImageSizes(request.output),
              (std::vector<std::pair<int, int>>{{40, 30}, {20, 10}, {50, 20}, {24, 16}}));
    // The pictures count from one here, so 1, 3 and 4 are the JPEGs and 2 is the PNG, which
    // result.pictures holds at index 1.
    EXPECT_EQ(EmbeddedJpeg(request.output, 1, dir().path()), ReadFileBytes(a));
    EXPECT_EQ(EmbeddedJpeg(request.output, 3, dir().path()), ReadFileBytes(c));
    EXPECT_EQ(EmbeddedJpeg(request.output, 4, dir().path()), ReadFileBytes(camera));
    // One colour over white: stored with one bit a pixel.
    EXPECT_EQ(result.pictures[1].handling, PictureHandling::OneBit);
    std::string report;
    EXPECT_TRUE(QpdfCheckPasses(request.output, &report)) << report;
    // One message in all: the note of success, with no warning beside it.
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].caption, "Saved:");
    EXPECT_TRUE(ScratchGone());
}

TEST_F(JobTest, AConvertedJpegCutShortIsNamedAsDamagedAsAKeptOneIs) {
    QtImageConverter real;
    // Arithmetic coding: a PDF cannot hold it, so it is decoded, and the
    // decoder makes up the rest of a cut file without a word.
    const Bytes arithmetic = MakeArithmeticJpeg(96, 64);
    // Guards the fixture: a JPEG with the usual Huffman coding could be kept as it is, and the
    // test would miss the decoding it is about.
    ASSERT_NE(std::search(arithmetic.begin(), arithmetic.end(), kSof9.begin(), kSof9.end()),
              arithmetic.end());
    fs::path whole = pictures() / "whole.jpg";
    WriteFileBytes(whole, arithmetic);
    fs::path cut = pictures() / "cut.jpg";
    // Half the bytes still hold the header with the picture's size, which is why both pages
    // measure 96 by 64 below.
    WriteFileBytes(cut, Bytes(arithmetic.begin(), arithmetic.begin() + arithmetic.size() / 2));

    CreatePdfRequest request = Request({whole, cut});
    CreatePdfResult result = CreatePdf(request, prompts, real);

    ASSERT_EQ(result.status, CreatePdfStatus::Written) << result.error;
    EXPECT_EQ(ImageSizes(request.output), (std::vector<std::pair<int, int>>{{96, 64}, {96, 64}}));
    for (const PictureOutcome& picture : result.pictures)
        EXPECT_EQ(picture.handling, PictureHandling::Converted);
    EXPECT_FALSE(result.pictures[0].damaged);
    EXPECT_TRUE(result.pictures[1].damaged);
    EXPECT_EQ(result.pictures[1].reason, Reason(ReasonId::PartlyDamaged));
    std::vector<RecordedMessage> warnings = MessagesOf(MessageKind::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].text.find(cut.string() + " is damaged: only part of it may show"),
              std::string::npos)
        << warnings[0].text;
    EXPECT_EQ(warnings[0].text.find(whole.string()), std::string::npos) << warnings[0].text;
}

TEST_F(JobTest, ALosslessPngIsCopiedFromItsFileAndNotWhenItChangedMeanwhile) {
    // The helper returns a path, and a fatal ASSERT works only in a function returning void, hence
    // the EXPECT on saving.
    const auto png = [&](const char* name, QColor colour) {
        QImage picture(30, 20, QImage::Format_RGB32);
        picture.fill(colour);
        picture.setPixelColor(3, 4, Qt::black);
        const fs::path file = pictures() / name;
        EXPECT_TRUE(picture.save(QString::fromStdString(file.string()), "PNG"));
        return file;
    };
    const fs::path kept = png("kept.png", QColor(20, 120, 200));
    const fs::path changing = png("changing.png", QColor(200, 20, 20));
    // Read before the run, since the converter replaces this file's content during it.
    const Bytes changingBefore = ReadFileBytes(changing);
    const Bytes other = ReadFileBytes(png("other.png", QColor(20, 200, 20)));
    RewritingConverter converter(changing, other);

    CreatePdfRequest request = Request({kept, changing});
    request.compression = Compression::Lossless;
    const CreatePdfResult result = CreatePdf(request, prompts, converter);

    ASSERT_EQ(result.status, CreatePdfStatus::Written) << result.error;
    EXPECT_EQ(result.pictures[0].handling, PictureHandling::Lossless);
    const Bytes pdf = ReadFileBytes(output());
    // A PNG's IDAT data is one zlib stream that a PDF can hold unchanged, so a copied picture
    // shows up as one unbroken run of bytes.
    EXPECT_TRUE(Contains(pdf, IdatData(ReadFileBytes(kept))));
    EXPECT_FALSE(result.pictures[1].hasPage);
    EXPECT_EQ(result.pictures[1].reason.id, ReasonId::Changed);
    // Neither version may be in the PDF: the old data would mean the change went unseen, the new
    // data that the page was copied from a file nobody had checked.
    EXPECT_FALSE(Contains(pdf, IdatData(changingBefore)));
    EXPECT_FALSE(Contains(pdf, IdatData(other)));
    EXPECT_TRUE(QpdfCheckPasses(output()));
    EXPECT_TRUE(ScratchGone());
}

}  // namespace
}  // namespace quirelle::testing
