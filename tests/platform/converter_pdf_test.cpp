// The converter's streams as a PDF reader shows them: each staged stream
// goes into a one-page document through the streamed writer, poppler
// renders the page, and the page must look like the source picture.
#include <gtest/gtest.h>
#include <QColorSpace>
#include <QImage>

#include <unistd.h>
#include <cstdio>

#include "pdf/pdf_document_writer.h"
#include "platform/qt_image_converter.h"
#include "tests/platform/decode_test_support.h"
#include "tests/platform/image_stream.h"
#include "tests/platform/picture_fixtures.h"
#include "tests/support/pdf_tools.h"

namespace quirelle {
namespace {

using testing::Bytes;

// The document, written to a file as the job writes it.
class FileOutput : public PdfOutput {
public:
    // A failed open leaves m_file null and is not reported here; Write, Rewind and Close then
    // return false and Position returns 0.
    explicit FileOutput(const std::filesystem::path& file)
        : m_file(std::fopen(file.c_str(), "wb")) {}
    ~FileOutput() override { Close(); }
    // fclose writes out what stdio still holds, so a late write error shows only in this result.
    // Clearing m_file lets the destructor call Close again without closing twice; that second call
    // just returns false.
    bool Close() {
        const bool ok = m_file && std::fclose(m_file) == 0;
        m_file = nullptr;
        return ok;
    }
    bool Write(const void* data, std::size_t size) override {
        return m_file && std::fwrite(data, 1, size, m_file) == size;
    }
    std::uint64_t Position() const override {
        return m_file ? static_cast<std::uint64_t>(std::ftell(m_file)) : 0;
    }
    // The flush comes first: bytes still in the buffer would otherwise be written by fseek after
    // the cut and lengthen the file again. The seek is needed too, since ftruncate leaves the file
    // offset where it was and the next write would leave a gap of zeros.
    bool Rewind(std::uint64_t position) override {
        return m_file && std::fflush(m_file) == 0 &&
               ::ftruncate(fileno(m_file), static_cast<off_t>(position)) == 0 &&
               std::fseek(m_file, static_cast<long>(position), SEEK_SET) == 0;
    }

private:
    std::FILE* m_file;
};

class ConverterPdfTest : public ::testing::Test {
protected:
    // Output pixels for each point. A page point holds one picture pixel, so each pixel is drawn
    // as a 4 x 4 block at 72 * 4 = 288 dpi.
    static constexpr int kScale = 4;

    // The converted picture on its page, as poppler draws it.
    QImage Rendered(const std::string& name, const Bytes& bytes, bool lossless) {
        const auto source = dir / name;
        testing::WriteFileBytes(source, bytes);
        const auto staged = dir / "staged";
        ConversionOptions options;
        options.compression = lossless ? Compression::Lossless : Compression::Jpeg;
        const ConversionResult result = converter.Convert(source, staged, options);
        EXPECT_TRUE(result.ok) << result.reason;
        if (!result.ok)
            return {};
        // Kept for the test body, which checks the filter after this returns. A failed conversion
        // returns above and leaves the previous value.
        image = result.image;
        const Bytes stream = testing::ConvertedStream(result, source, staged);
        const auto pdf = dir / "page.pdf";
        {
            FileOutput output(pdf);
            PdfDocumentWriter writer(output);
            const double w = result.image.width;
            const double h = result.image.height;
            PagePlacement placement;
            placement.widthPt = w;
            placement.heightPt = h;
            // PDF draws an image in a unit square, so this matrix stretches it to w by h points
            // from the page's origin and it covers the page exactly.
            placement.image = {w, 0, 0, h, 0, 0};
            EXPECT_EQ(writer.Begin(), PdfWriteStatus::Ok);
            EXPECT_EQ(writer.AddPage(
                          result.image, placement,
                          [&](PdfOutput& out) { return out.Write(stream.data(), stream.size()); }),
                      PdfWriteStatus::Ok);
            EXPECT_EQ(writer.Finish(), PdfWriteStatus::Ok);
            // Closed here rather than by the destructor, so that a failed flush fails the test and
            // the tools below read a whole file.
            EXPECT_TRUE(output.Close());
        }
        std::string report;
        EXPECT_TRUE(testing::QpdfCheckPasses(pdf, &report)) << report;
        const auto prefix = dir / "page";
        // With -singlefile pdftoppm adds no page number to the prefix, so the result is read back
        // as page.png.
        const testing::CommandOutput run = testing::RunCommand(
            "pdftoppm -r " + std::to_string(72 * kScale) + " -png -singlefile " +
            testing::ShellQuote(pdf) + " " + testing::ShellQuote(prefix));
        EXPECT_EQ(run.status, 0) << run.output;
        // Drawn at one pixel a point, poppler smooths neighbouring pixels
        // together; drawn larger, the middle of each block is the pixel.
        const QImage drawn(QString::fromStdString(prefix.string() + ".png"));
        return testing::BlockMiddles(drawn, kScale);
    }

    testing::TempDir dir;
    QtImageConverter converter;
    PdfImage image;
};

TEST_F(ConverterPdfTest, EveryKindOfStreamShowsThePicture) {
    using testing::PngRecipe;
    Bytes palette;
    for (int i = 0; i < 4; ++i)
        palette.insert(palette.end(), {static_cast<unsigned char>(i * 80), 200,
                                       static_cast<unsigned char>(250 - i * 80)});
    PngRecipe indexed;
    indexed.width = 12;
    indexed.height = 6;
    indexed.colourType = 3;
    indexed.bitDepth = 2;
    indexed.chunks = {{"PLTE", palette}};
    // Twelve 2-bit pixels fill 3 bytes, so six rows take 18. The cast keeps the low byte: i = 7
    // gives 259, stored as 3.
    for (int i = 0; i < 18; ++i)
        indexed.samples.push_back(static_cast<unsigned char>(i * 37));
    PngRecipe bits;
    bits.width = 20;
    bits.height = 5;
    bits.colourType = 0;
    bits.bitDepth = 1;
    // Twenty 1-bit pixels need 3 bytes a row, the last 4 bits being padding, so five rows take 15.
    for (int i = 0; i < 15; ++i)
        bits.samples.push_back(static_cast<unsigned char>(i * 53));
    QImage adobe = testing::Solid(8, 8, QColor(200, 30, 30));
    // This only labels the samples, which stay 200, 30, 30. Read as Adobe RGB they are a stronger
    // red in sRGB, about 233, 24, 24, as the case below expects.
    adobe.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    const QImage pattern = testing::Pattern(40, 30);
    const QImage teal = testing::Solid(80, 64, QColor(30, 140, 150));
    const QImage grey = testing::Pattern(40, 30, QImage::Format_Grayscale8);

    struct Case {
        const char* name;
        Bytes bytes;
        bool lossless;
        QImage expected;
        int tolerance;
        PdfImageFilter filter;
    } cases[] = {
        {"rgb.png", testing::Encoded(pattern, "PNG"), true, pattern, 1, PdfImageFilter::Flate},
        {"rgb.bmp", testing::Encoded(pattern, "BMP"), true, pattern, 1, PdfImageFilter::Flate},
        {"grey.bmp", testing::Encoded(grey, "PNG"), true, grey, 1, PdfImageFilter::Flate},
        {"palette.png", MakePng(indexed), true, QImage(), 1, PdfImageFilter::Flate},
        {"one-bit.png", MakePng(bits), true, QImage(), 1, PdfImageFilter::CcittG4},
        // The profile goes with the samples; the reader applies it.
        {"adobe.png", testing::Encoded(adobe, "PNG"), true,
         testing::Solid(8, 8, QColor(233, 24, 24)), 8, PdfImageFilter::Flate},
        {"photo.png", testing::Encoded(teal, "PNG"), false, teal, 4, PdfImageFilter::Dct},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The recipe pictures have no QImage to compare with, so Qt's own reading of the same
        // bytes is the reference.
        if (c.expected.isNull())
            c.expected = QImage::fromData(c.bytes.data(), static_cast<int>(c.bytes.size()));
        const QImage page = Rendered(c.name, c.bytes, c.lossless);
        ASSERT_FALSE(page.isNull());
        EXPECT_EQ(image.filter, c.filter);
        EXPECT_LE(testing::LargestDifference(page, c.expected), c.tolerance);
    }
}

}  // namespace
}  // namespace quirelle
