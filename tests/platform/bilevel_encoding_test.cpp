// Pictures of two colours: how their colours are counted, and their Group 4
// streams as libtiff decodes them and as MuPDF draws them on a page.
#include <gtest/gtest.h>
#include <QImage>

#include <cstring>
#include <utility>

#include "pdf/pdf_document_writer.h"
#include "platform/colour.h"
#include "platform/encode/bilevel_writer.h"
#include "platform/encode/colour_count.h"
#include "tests/platform/bilevel_fixtures.h"
#include "tests/support/pdf_tools.h"

namespace quirelle {
namespace {

using testing::Bitmap;
using testing::Bytes;

// Both colours are opaque, and by qGray the ink is clearly the darker: 54 against 220 for the
// paper. Tests that expect the darker colour to be coded black rely on that gap.
constexpr QRgb kInk = 0xFF1030A0u;    // blue ink
constexpr QRgb kPaper = 0xFFF8E878u;  // on yellow paper

// The bitmap in one of QImage's layouts, 1 bits as `ink`, 0 bits as `paper`.
QImage Painted(const Bitmap& bitmap, QImage::Format format, QRgb ink = 0xFF000000u,
               QRgb paper = 0xFFFFFFFFu) {
    const int w = static_cast<int>(bitmap.width), h = static_cast<int>(bitmap.height);
    // setPixel takes a palette index in these three formats, not a colour, so they are filled by
    // index. The other formats are painted as colours further down.
    if (format == QImage::Format_Mono || format == QImage::Format_MonoLSB ||
        format == QImage::Format_Indexed8) {
        QImage image(w, h, format);
        // Ink at index 1 in Mono, at index 0 in MonoLSB (the other order),
        // among unused entries in Indexed8.
        const bool inkFirst = format == QImage::Format_MonoLSB;
        QList<QRgb> table;
        if (format == QImage::Format_Indexed8)
            table = {0xFF00FF00u, paper, 0xFFFF0000u, ink};
        else
            table = inkFirst ? QList<QRgb>{ink, paper} : QList<QRgb>{paper, ink};
        image.setColorTable(table);
        // This gives ink 3 and paper 1 in Indexed8, ink 0 and paper 1 in MonoLSB, ink 1 and paper
        // 0 in Mono. The indices must match the table built above, or the picture comes out in the
        // wrong colours.
        const int inkIndex = format == QImage::Format_Indexed8 ? 3 : inkFirst ? 0 : 1;
        const int paperIndex = format == QImage::Format_Indexed8 ? 1 : 1 - inkIndex;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixel(x, y, bitmap.At(x, y) ? inkIndex : paperIndex);
        return image;
    }
    // The remaining layouts are painted once in RGB32 and converted by Qt. Black and white stay
    // exactly 0 and full scale in grey, 16-bit and RGB formats, so the same two colours reach the
    // encoder each time.
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, bitmap.At(x, y) ? ink : paper);
    return image.convertToFormat(format);
}

// What one encoding produced. The stream stays empty when the result is not ok, so tests assert on
// the result before they decode.
struct Written {
    ConversionResult result;
    Bytes stream;
};

// Runs the two steps a caller must take in this order: count the colours, then encode with that
// count. The staged file has the same name each time, so its bytes are read into memory before
// another call in the same directory can replace them.
Written Write(const QImage& image, const testing::TempDir& dir) {
    Written written;
    const ColourCount count = CountColours(image);
    written.result = WriteG4File(image, count, dir / "staged");
    if (written.result.ok)
        written.stream = testing::ReadFileBytes(dir / "staged");
    return written;
}

// Each row of the table is one picture with the kind, number of colours and greyness expected of
// it. Layout must not matter: the same text bitmap appears in five formats and has to count as
// black and white in all of them.
TEST(CountColours, KindsOfPictures) {
    const Bitmap text = testing::TextLike(37, 11, 1);
    // Red and green together number the columns, so all 300 differ: column 255 is (255, 0, 9) and
    // column 256 is (0, 1, 9). The second row repeats the first and adds no colour.
    QImage gradient(300, 2, QImage::Format_RGB32);
    for (int x = 0; x < 300; ++x)
        for (int y = 0; y < 2; ++y)
            gradient.setPixel(x, y, qRgb(x % 256, x / 256, 9));
    // The first 200 columns are 200 different colours. The same picture is counted again below
    // with a limit of 199.
    QImage few = gradient.copy(0, 0, 200, 2);
    // Greys from 0 to 232 in steps of 8, so thirty levels without pure white.
    QImage greyLevels(30, 1, QImage::Format_Grayscale8);
    for (int x = 0; x < 30; ++x)
        greyLevels.setPixel(x, 0, qRgb(x * 8, x * 8, x * 8));
    QImage indexed(4, 1, QImage::Format_Indexed8);
    indexed.setColorCount(256);  // entries never used do not count
    // Only entries 7 and 9 are used by pixels: the row is 7, 7, 9, 7. The expected count is
    // therefore 2, not 256.
    indexed.setColor(7, kInk);
    indexed.setColor(9, kPaper);
    indexed.fill(7);
    indexed.setPixel(2, 0, 9);
    // A single colour that is neither black nor white still counts as TwoColours, with one entry
    // in its list. The all-white picture below has one entry too, but is BlackAndWhite.
    QImage solidRed(5, 5, QImage::Format_RGB32);
    solidRed.fill(qRgb(255, 0, 0));
    QImage white(5, 5, QImage::Format_Grayscale8);
    white.fill(255);
    // Rows of 13 pixels of index 0, the 3 bits past them in the last byte
    // set to index 1: padding, not pixels.
    const auto paddedWhite = [](QImage::Format format) {
        QImage image(13, 3, format);
        image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        image.fill(0);
        // Of 13 pixels, 8 fill the first byte and 5 the second. Mono starts at the high bit, so
        // the spare bits are the low three, 0x07; MonoLSB starts at the low bit, so they are the
        // high three, 0xE0. Counting whole bytes would find a black that no pixel has.
        for (int y = 0; y < image.height(); ++y)
            image.scanLine(y)[1] = format == QImage::Format_Mono ? 0x07 : 0xE0;
        return image;
    };

    struct Case {
        const char* name;
        QImage image;
        ColourKind kind;
        std::size_t colours;
        bool grey;
    } cases[] = {
        {"1-bit", Painted(text, QImage::Format_Mono), ColourKind::BlackAndWhite, 2, true},
        {"1-bit, black first", Painted(text, QImage::Format_MonoLSB), ColourKind::BlackAndWhite, 2,
         true},
        {"grey of 0 and 255", Painted(text, QImage::Format_Grayscale8), ColourKind::BlackAndWhite,
         2, true},
        {"16-bit grey", Painted(text, QImage::Format_Grayscale16), ColourKind::BlackAndWhite, 2,
         true},
        {"RGB black and white", Painted(text, QImage::Format_RGB888), ColourKind::BlackAndWhite, 2,
         true},
        {"all white", white, ColourKind::BlackAndWhite, 1, true},
        {"1-bit all white, padding set", paddedWhite(QImage::Format_Mono),
         ColourKind::BlackAndWhite, 1, true},
        {"1-bit all white, padding set, black first", paddedWhite(QImage::Format_MonoLSB),
         ColourKind::BlackAndWhite, 1, true},
        {"ink on paper", Painted(text, QImage::Format_RGB32, kInk, kPaper), ColourKind::TwoColours,
         2, false},
        {"two greys",
         Painted(text, QImage::Format_Grayscale8, qRgb(40, 40, 40), qRgb(220, 220, 220)),
         ColourKind::TwoColours, 2, true},
        {"a palette of 256, two used", indexed, ColourKind::TwoColours, 2, false},
        {"one colour", solidRed, ColourKind::TwoColours, 1, false},
        {"200 colours", few, ColourKind::Few, 200, false},
        {"30 greys", greyLevels, ColourKind::Few, 30, true},
        {"300 colours", gradient, ColourKind::Many, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ColourCount count = CountColours(c.image);
        EXPECT_EQ(count.kind, c.kind);
        EXPECT_EQ(count.colours.size(), c.colours);
        // For Many the expected list is empty although the picture has 300 colours, and greyness
        // is not checked.
        if (c.kind != ColourKind::Many) {
            EXPECT_EQ(count.grey, c.grey);
        }
    }
    EXPECT_EQ(CountColours(few, 199).kind, ColourKind::Many) << "over a smaller limit";
    const ColourCount inkOnPaper = CountColours(Painted(text, QImage::Format_RGB32, kInk, kPaper));
    // The order in which the colours are listed is left open. The comparison includes the alpha
    // byte, which is 0xFF in both constants.
    EXPECT_TRUE((inkOnPaper.colours == std::vector<QRgb>{kPaper, kInk}) ||
                (inkOnPaper.colours == std::vector<QRgb>{kInk, kPaper}));
}

// Qt's own conversion is the reference. The two formats differ both in bit order and, through
// Painted, in which index is the ink, so a mix-up of either shows. The 37 columns also leave a
// last byte with only 5 pixels in it.
TEST(GreyImage, OneBitPicturesComeOutAsQtConvertsThem) {
    const Bitmap text = testing::TextLike(37, 9, 3);
    for (QImage::Format format : {QImage::Format_Mono, QImage::Format_MonoLSB}) {
        for (const auto& [ink, paper] : {std::pair<QRgb, QRgb>{0xFF000000u, 0xFFFFFFFFu},
                                         {qRgb(40, 40, 40), qRgb(220, 220, 220)},
                                         {kInk, kPaper}}) {
            SCOPED_TRACE(::testing::Message() << format << " ink " << std::hex << ink);
            const QImage bits = Painted(text, format, ink, paper);
            const QImage grey = GreyImage(bits);
            const QImage expected = bits.convertToFormat(QImage::Format_Grayscale8);
            ASSERT_EQ(grey.format(), QImage::Format_Grayscale8);
            ASSERT_EQ(grey.size(), expected.size());
            // Rows are compared over the width alone. Qt pads scan lines to four bytes, so a row
            // of 37 grey pixels occupies 40, and the last 3 hold nothing the two images must agree
            // on.
            for (int y = 0; y < grey.height(); ++y) {
                EXPECT_EQ(std::memcmp(grey.constScanLine(y), expected.constScanLine(y),
                                      static_cast<std::size_t>(grey.width())),
                          0)
                    << "row " << y;
            }
        }
    }
}

// One bitmap goes through nine pixel layouts, and libtiff must decode the same bits from each
// stream. At 203 columns a row ends 3 pixels into its last byte, so the row end is tested as well.
TEST(WriteG4File, EveryLayoutGivesTheSameBits) {
    const Bitmap text = testing::TextLike(203, 47, 2);
    testing::TempDir dir;
    for (QImage::Format format :
         {QImage::Format_Mono, QImage::Format_MonoLSB, QImage::Format_Indexed8,
          QImage::Format_Grayscale8, QImage::Format_Grayscale16, QImage::Format_RGB32,
          QImage::Format_ARGB32, QImage::Format_RGB888, QImage::Format_RGBX64}) {
        SCOPED_TRACE(format);
        const Written written = Write(Painted(text, format), dir);
        ASSERT_TRUE(written.result.ok) << written.result.reason;
        const PdfImage& image = written.result.image;
        EXPECT_EQ(image.filter, PdfImageFilter::CcittG4);
        EXPECT_EQ(image.width, text.width);
        EXPECT_EQ(image.height, text.height);
        EXPECT_EQ(image.components, 1);
        EXPECT_EQ(image.bitsPerComponent, 1);
        EXPECT_TRUE(image.palette.empty());
        // With BlackIs1 false, a PDF reader decodes black pixels to 0, which is black in a grey
        // image. Plain black and white thus needs neither a palette nor an inversion.
        EXPECT_FALSE(image.blackIs1);
        // The length is what the PDF declares for the stream, so it has to match the bytes in the
        // file exactly.
        EXPECT_EQ(image.length, written.stream.size());
        Bitmap decoded;
        ASSERT_TRUE(testing::DecodeG4WithLibtiff(written.stream, text.width, text.height, decoded));
        EXPECT_EQ(testing::FirstDifference(decoded, text), "");
    }
    // Anything but two colours is refused, and leaves no file.
    QImage three(3, 1, QImage::Format_RGB32);
    // Three pixels of three colours make the smallest picture that cannot be coded in one bit.
    three.setPixel(0, 0, kInk);
    three.setPixel(1, 0, kPaper);
    three.setPixel(2, 0, qRgb(1, 2, 3));
    EXPECT_FALSE(WriteG4File(three, CountColours(three), dir / "three").ok);
    EXPECT_FALSE(std::filesystem::exists(dir / "three"));
}

// Colours other than black and white must survive as a palette of six bytes, RGB for index 0 and
// then for index 1. The Mono case shows that one bit per pixel is not enough to count as black and
// white: its colour table decides.
TEST(WriteG4File, TwoColoursBecomeAnIndexedImageOfThem) {
    const Bitmap text = testing::TextLike(64, 20, 3);
    testing::TempDir dir;
    for (QImage::Format format :
         {QImage::Format_RGB32, QImage::Format_Indexed8, QImage::Format_Mono}) {
        SCOPED_TRACE(format);
        const Written written = Write(Painted(text, format, kInk, kPaper), dir);
        ASSERT_TRUE(written.result.ok) << written.result.reason;
        // The darker colour is the ink, coded black, index 0.
        EXPECT_EQ(written.result.image.palette,
                  (std::vector<unsigned char>{0x10, 0x30, 0xA0, 0xF8, 0xE8, 0x78}));
        // The palette changes nothing in the coding: ink pixels are still the black runs, so the
        // decoded bits equal the text bitmap directly.
        Bitmap decoded;
        ASSERT_TRUE(testing::DecodeG4WithLibtiff(written.stream, text.width, text.height, decoded));
        EXPECT_EQ(testing::FirstDifference(decoded, text), "");
    }
    // With one colour there is no second to put in the palette, so the colour is expected twice
    // and either index draws it.
    QImage red(9, 4, QImage::Format_RGB32);
    red.fill(qRgb(200, 0, 0));
    const Written solid = Write(red, dir);
    ASSERT_TRUE(solid.result.ok);
    EXPECT_EQ(solid.result.image.palette, (std::vector<unsigned char>{200, 0, 0, 200, 0, 0}));
}

// The stream on a page of its own size at `dpi`, drawn by MuPDF at that
// resolution.
testing::Raster OnAPage(const Bytes& stream, const PdfImage& image, double dpi,
                        const testing::TempDir& dir) {
    // A PdfOutput that keeps the document in memory. Its position is simply the number of bytes so
    // far, and rewinding cuts off what was written after the given position.
    struct Output : PdfOutput {
        std::string bytes;
        bool Write(const void* data, std::size_t size) override {
            bytes.append(static_cast<const char*>(data), size);
            return true;
        }
        std::uint64_t Position() const override { return bytes.size(); }
        bool Rewind(std::uint64_t position) override {
            bytes.resize(position);
            return true;
        }
    } output;
    PdfDocumentWriter writer(output);
    PagePlacement placement;
    // A pixel is 1/dpi of an inch and an inch is 72 points, so drawing at the same dpi gives one
    // drawn pixel for each picture pixel. 301 columns at 72 dpi make 301 points; 65000 at 600 dpi
    // make 7800.
    placement.widthPt = image.width * 72.0 / dpi;
    placement.heightPt = image.height * 72.0 / dpi;
    // The matrix stretches the unit square of a PDF image over the whole page with no offset, so
    // picture and page edges coincide.
    placement.image = {placement.widthPt, 0, 0, placement.heightPt, 0, 0};
    EXPECT_EQ(writer.Begin(), PdfWriteStatus::Ok);
    // The callback passes on the encoded bytes as they are, so MuPDF decodes exactly what the
    // encoder wrote.
    EXPECT_EQ(
        writer.AddPage(image, placement,
                       [&](PdfOutput& out) { return out.Write(stream.data(), stream.size()); }),
        PdfWriteStatus::Ok);
    EXPECT_EQ(writer.Finish(), PdfWriteStatus::Ok);
    const auto pdf = dir / "page.pdf";
    testing::WriteFileBytes(pdf, Bytes(output.bytes.begin(), output.bytes.end()));
    std::string report;
    EXPECT_TRUE(testing::QpdfCheckPasses(pdf, &report)) << report;
    std::string error;
    // The flag is set only for a picture with a palette. A failure here is recorded without
    // leaving the function, since gtest's fatal assertions need a void return; the caller then
    // compares whatever raster came back.
    testing::Raster raster =
        testing::MupdfRender(pdf, 1, dpi, dir.path(), !image.palette.empty(), &error);
    EXPECT_TRUE(error.empty()) << error;
    return raster;
}

// Where the drawn page differs from the bitmap painted in `ink` and
// `paper`, or "" when every pixel is the picture's.
std::string DrawnDifference(const testing::Raster& drawn, const Bitmap& bitmap, QRgb ink,
                            QRgb paper) {
    // Sizes are compared first, which also keeps the pixel lookups below inside both pictures.
    if (drawn.width != static_cast<int>(bitmap.width) ||
        drawn.height != static_cast<int>(bitmap.height))
        return "drawn " + std::to_string(drawn.width) + " x " + std::to_string(drawn.height);
    for (int y = 0; y < drawn.height; ++y) {
        for (int x = 0; x < drawn.width; ++x) {
            const QRgb want = bitmap.At(x, y) ? ink : paper;
            const unsigned char* p = drawn.At(x, y);
            // A raster of one channel is compared with the grey of the wanted colour, 0 for black
            // and 255 for white; otherwise all three channels must match exactly, with no
            // tolerance.
            const bool same = drawn.channels == 1 ? p[0] == qGray(want)
                                                  : p[0] == qRed(want) && p[1] == qGreen(want) &&
                                                        p[2] == qBlue(want);
            if (!same)
                return std::to_string(x) + ", " + std::to_string(y);
        }
    }
    return "";
}

// Each bitmap is encoded, put on a page and drawn, and each pixel must come back. Widths that
// leave a partial byte, a page of one pixel and a very wide row are where run lengths and row ends
// are most easily wrong.
TEST(WriteG4File, PagesDrawnByMupdfAreThePicture) {
    testing::TempDir dir;
    Bitmap dot(1, 1);
    dot.Set(0, 0, true);
    struct Case {
        const char* name;
        Bitmap bitmap;
        double dpi;
    } cases[] = {
        {"a text page", testing::TextLike(301, 97, 4), 72},
        {"a width not a multiple of 8", testing::TextLike(13, 17, 5), 72},
        {"1 x 1 black", dot, 72},
        {"1 x 1 white", Bitmap(1, 1), 72},
        {"65 000 columns", testing::TextLike(65000, 24, 6), 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Written written = Write(Painted(c.bitmap, QImage::Format_Mono), dir);
        ASSERT_TRUE(written.result.ok) << written.result.reason;
        EXPECT_EQ(DrawnDifference(OnAPage(written.stream, written.result.image, c.dpi, dir),
                                  c.bitmap, 0xFF000000u, 0xFFFFFFFFu),
                  "");
        // The other polarity: the negative coded, declared with BlackIs1.
        Bitmap negative = c.bitmap;
        // The padding bits flip too, which does no harm because Painted reads pixels only through
        // At.
        for (auto& byte : negative.bits)
            byte = static_cast<unsigned char>(~byte);
        Written inverted = Write(Painted(negative, QImage::Format_Mono), dir);
        ASSERT_TRUE(inverted.result.ok);
        // The flag swaps the meaning of the decoded bits, so the black runs of the negative are
        // drawn white. Negative and flag cancel out, and the page must show the original bitmap
        // again.
        inverted.result.image.blackIs1 = true;
        EXPECT_EQ(DrawnDifference(OnAPage(inverted.stream, inverted.result.image, c.dpi, dir),
                                  c.bitmap, 0xFF000000u, 0xFFFFFFFFu),
                  "");
    }
    // Last, the palette is tested on a drawn page: index 0 must appear as the blue ink and index 1
    // as the yellow paper.
    const Bitmap text = testing::TextLike(120, 40, 7);
    const Written coloured = Write(Painted(text, QImage::Format_RGB32, kInk, kPaper), dir);
    ASSERT_TRUE(coloured.result.ok);
    EXPECT_EQ(DrawnDifference(OnAPage(coloured.stream, coloured.result.image, 72, dir), text, kInk,
                              kPaper),
              "");
}

}  // namespace
}  // namespace quirelle
