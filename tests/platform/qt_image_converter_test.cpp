/*
 * Feeds pictures through QtImageConverter and checks the JPEG files, probes and refusals that come
 * back. Sources come from Qt, from bytes assembled by hand, from shared JPEG fixtures and from the
 * avifenc command. The fixture keeps sources and outputs in separate temporary folders; its
 * Convert runs one conversion, loads the result into output and holds the declared size,
 * components and length against the bytes on disk, so a test may look at output after a successful
 * call. Walk reads the JPEG markers that a decoded picture does not show.
 */
#include "platform/qt_image_converter.h"
#include "platform/message_texts.h"
#include "platform/readable_formats.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QTransform>

#include <sys/stat.h>
#include <zlib.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>
#include <thread>

#include "pdf/jpeg_file.h"
#include "platform/decode/picture_decoder.h"
#include "tests/platform/decode_test_support.h"
#include "tests/platform/picture_fixtures.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/support/pdf_tools.h"

namespace quirelle {
namespace {

// These tests are of the conversion to JPEG, which Automatic leaves to
// photographs.
ConversionOptions JpegOnly() {
    ConversionOptions options;
    options.compression = Compression::Jpeg;
    return options;
}

using testing::Bytes;
using testing::Encoded;
using testing::PutBig32;
using testing::PutPngChunk;
using testing::Solid;
using testing::TempDir;

// BMP numbers are stored low byte first, the reverse of PNG's: 62 becomes 3E 00 00 00 here, where
// PutBig32 writes 00 00 00 3E.
void PutLittle32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void PutLittle16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

// A valid PNG header claiming the given size, with no pixel data behind it.
Bytes PngHeaderOnly(std::uint32_t width, std::uint32_t height) {
    Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes ihdr;
    PutBig32(ihdr, width);
    PutBig32(ihdr, height);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, not interlaced
    PutPngChunk(png, "IHDR", ihdr);
    // The chunk is present but empty, so the file is complete in its structure and what it lacks
    // is the pixels.
    PutPngChunk(png, "IDAT", {});
    PutPngChunk(png, "IEND", {});
    return png;
}

// A 1-bit grey PNG of black and white stripes, as scanners write them.
Bytes OneBitPng(std::uint32_t width, std::uint32_t height) {
    Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes ihdr;
    PutBig32(ihdr, width);
    PutBig32(ihdr, height);
    ihdr.insert(ihdr.end(), {1, 0, 0, 0, 0});
    PutPngChunk(png, "IHDR", ihdr);
    Bytes rows;
    for (std::uint32_t y = 0; y < height; ++y) {
        rows.push_back(0);  // no filter
        // Eight pixels share a byte, so a width of 40 adds 5 bytes after the filter byte. A set
        // bit is white: two rows of solid white are followed by two rows that change between four
        // black and four white pixels.
        rows.insert(rows.end(), (width + 7) / 8, y % 4 < 2 ? 0xFF : 0x0F);
    }
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    Bytes deflated(size);
    compress(deflated.data(), &size, rows.data(), static_cast<uLong>(rows.size()));
    // compressBound gave the worst case; cut back to the bytes written, or the IDAT would carry
    // stray zeros behind the zlib stream.
    deflated.resize(size);
    PutPngChunk(png, "IDAT", deflated);
    PutPngChunk(png, "IEND", {});
    return png;
}

// An 8-bit BMP with a two-colour palette. With `rleRows` the pixel data is
// BI_RLE8 and the caller gives the encoded rows (bottom row first).
Bytes Bmp8(std::int32_t width, std::int32_t height, const Bytes& pixels, bool rle) {
    // Where the pixels start: 14 bytes of file header, 40 of info header and two palette entries
    // of 4 bytes, 62 in all. It must change along with the palette below.
    const std::uint32_t offset = 14 + 40 + 8;
    Bytes bmp = {'B', 'M'};
    PutLittle32(bmp, offset + static_cast<std::uint32_t>(pixels.size()));
    PutLittle32(bmp, 0);
    PutLittle32(bmp, offset);
    PutLittle32(bmp, 40);
    // Both sides are written as signed 32-bit values. A positive height means that the bottom row
    // is stored first.
    PutLittle32(bmp, static_cast<std::uint32_t>(width));
    PutLittle32(bmp, static_cast<std::uint32_t>(height));
    PutLittle16(bmp, 1);
    PutLittle16(bmp, 8);
    // 0 stands for plain rows and 1 for BI_RLE8.
    PutLittle32(bmp, rle ? 1 : 0);
    PutLittle32(bmp, static_cast<std::uint32_t>(pixels.size()));
    PutLittle32(bmp, 2835);
    PutLittle32(bmp, 2835);
    // The number of palette entries in use. Left at 0 it would mean all 256 colours of an 8-bit
    // bitmap, which would not fit before the pixel offset.
    PutLittle32(bmp, 2);
    PutLittle32(bmp, 0);
    bmp.insert(bmp.end(), {0xFF, 0x00, 0x00, 0x00});  // 0: blue (B, G, R, 0)
    bmp.insert(bmp.end(), {0x00, 0x00, 0xFF, 0x00});  // 1: red
    bmp.insert(bmp.end(), pixels.begin(), pixels.end());
    return bmp;
}

// 16 x 16, BI_RLE8: the bottom half red (index 1), the top half blue.
Bytes RleBmp() {
    Bytes rows;
    // Each row is one run, 16 pixels of a single index, followed by the end-of-line pair 0, 0. The
    // first eight rows written are the bottom half, so y < 8 gives index 1, red.
    for (int y = 0; y < 16; ++y)
        rows.insert(rows.end(), {16, static_cast<unsigned char>(y < 8), 0, 0});
    // The pair 0, 1 marks the end of the bitmap.
    rows.insert(rows.end(), {0, 1});
    return Bmp8(16, 16, rows, true);
}

// 1 x 1, its only colour red: the smallest GIF there is (Qt writes none).
Bytes RedGif() {
    return {'G', 'I',  'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0,    0,    0xFF, 0,    0,    0,   0,
            0,   0x2C, 0,   0,   0,   0,   1, 0, 1, 0, 0,    0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
}

using testing::Near;

// What Walk finds in a JPEG's markers. With no frame header before the scan, sof stays -1 and
// components 0, which no expectation here accepts.
struct JpegLayout {
    bool jfifFirst = false;
    bool hasApp1 = false;
    int sof = -1;  // the frame marker's low byte: 0xC0 for baseline
    int components = 0;
};

// Steps from segment to segment by their lengths, starting behind the two-byte start marker, and
// keeps the first frame header it meets. It ends at the start of the scan, at a byte that is not
// 0xFF where a marker should be, or when fewer than four bytes are left.
JpegLayout Walk(const Bytes& jpeg) {
    JpegLayout layout;
    // The comparison takes five bytes, so the zero that ends the JFIF identifier is checked
    // through the literal's own terminator.
    layout.jfifFirst = jpeg.size() > 11 && jpeg[0] == 0xFF && jpeg[1] == 0xD8 && jpeg[2] == 0xFF &&
                       jpeg[3] == 0xE0 && std::equal(jpeg.begin() + 6, jpeg.begin() + 11, "JFIF");
    size_t pos = 2;
    while (pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF) {
        const int marker = jpeg[pos + 1];
        // The length is stored high byte first: 00 10 means 16.
        const size_t length = (static_cast<size_t>(jpeg[pos + 2]) << 8) | jpeg[pos + 3];
        if (marker == 0xE1)
            layout.hasApp1 = true;
        // C0 to CF are frame headers except C4 (Huffman tables), C8 (reserved) and CC (arithmetic
        // coding conditions). Without the exceptions a table placed ahead of the frame would be
        // taken for it.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
            marker != 0xCC && layout.sof < 0) {
            layout.sof = marker;
            // Behind the marker and the length, two bytes each, come one byte of precision, two of
            // height and two of width, which puts the component count at offset 9.
            if (pos + 9 < jpeg.size())
                layout.components = jpeg[pos + 9];
        }
        // Entropy-coded data follows the scan header and has no segment lengths, so the walk
        // cannot go on past it.
        if (marker == 0xDA)
            break;
        // The length counts its own two bytes but not the marker's: a segment of length 16 takes
        // 18 bytes.
        pos += 2 + length;
    }
    return layout;
}

// Shared ground for the conversion tests. GoogleTest builds a new fixture for each test, so the
// folders, the converter and output start afresh every time.
class ConverterTest : public ::testing::Test {
protected:
    std::filesystem::path Source(const std::string& name, const Bytes& bytes) {
        auto path = dir / name;
        testing::WriteFileBytes(path, bytes);
        return path;
    }

    // Converts and, on success, checks that the result is a JPEG the PDF
    // writer takes as it is.
    ConversionResult Convert(const std::filesystem::path& source) {
        ConversionResult result = converter.Convert(source, target, JpegOnly());
        // A refusal is handed back unchecked, and output then keeps what an earlier call left in
        // it. Tests have to assert ok before they look at output.
        if (result.ok) {
            output = QImage(QString::fromStdString(target.string()), "JPEG");
            EXPECT_FALSE(output.isNull());
            const Bytes jpeg = testing::ReadFileBytes(target);
            std::uint16_t width = 0, height = 0;
            EXPECT_EQ(JpegReadDimensions(jpeg.data(), static_cast<std::int32_t>(jpeg.size()), width,
                                         height),
                      1);
            EXPECT_EQ(width, output.width());
            EXPECT_EQ(height, output.height());
            // The declaration the writer is given matches the staged bytes.
            EXPECT_EQ(result.image.filter, PdfImageFilter::Dct);
            EXPECT_EQ(result.image.width, width);
            EXPECT_EQ(result.image.height, height);
            // The count comes from the frame header itself, because a decoded QImage need not show
            // whether the file was stored as grey or colour.
            EXPECT_EQ(result.image.components, Walk(jpeg).components);
            EXPECT_EQ(result.image.length, jpeg.size());
            EXPECT_EQ(result.failure, ConversionFailure::None);
        }
        return result;
    }

    // Bare file names, in whatever order the folder gives them. Sources live in the other folder,
    // so anything listed here was put there by a conversion or by the test itself.
    std::vector<std::filesystem::path> Entries() const {
        std::vector<std::filesystem::path> names;
        for (const auto& entry : std::filesystem::directory_iterator(outDir.path()))
            names.push_back(entry.path().filename());
        return names;
    }

    TempDir dir;
    TempDir outDir;
    // Built from outDir, so it must stay declared after it: members are initialised in the order
    // of declaration.
    std::filesystem::path target = outDir / "001.jpg";
    QtImageConverter converter;
    QImage output;
};

TEST_F(ConverterTest, ReadsEveryInstalledFormat) {
    const QColor teal(30, 140, 150);
    const Bytes jpeg = testing::MakeJfifJpeg(24, 16);
    const Bytes progressive = testing::MakeProgressiveJpeg(24, 16);
    // A JPEG source is lossy already: its own decoded pixels are the mark.
    auto firstPixel = [](const Bytes& bytes) {
        // Goes through Qt's own decoder, so the expected colour already includes the loss of the
        // source's compression.
        return QImage::fromData(bytes.data(), static_cast<int>(bytes.size())).pixelColor(0, 0);
    };
    struct Case {
        const char* name;
        Bytes bytes;
        int width, height;
        QColor color;
    } cases[] = {
        {"a.png", Encoded(Solid(40, 30, teal), "PNG"), 40, 30, teal},
        {"a.bmp", Encoded(Solid(40, 30, teal), "BMP"), 40, 30, teal},
        {"a.tif", Encoded(Solid(40, 30, teal), "TIFF"), 40, 30, teal},
        {"a.webp", Encoded(Solid(40, 30, teal), "WEBP", 100), 40, 30, teal},
        {"a.ico", Encoded(Solid(32, 32, teal), "ICO"), 32, 32, teal},
        {"a.gif", RedGif(), 1, 1, QColor(255, 0, 0)},
        {"a.JPG", jpeg, 24, 16, firstPixel(jpeg)},
        {"progressive.jpeg", progressive, 24, 16, firstPixel(progressive)},
        // The content decides, whatever the name says.
        {"png-named.jpg", Encoded(Solid(40, 30, teal), "PNG"), 40, 30, teal},
        {"no-extension", Encoded(Solid(40, 30, teal), "PNG"), 40, 30, teal},
        {"bmp-named.png", Encoded(Solid(40, 30, teal), "BMP"), 40, 30, teal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConversionResult result = Convert(Source(c.name, c.bytes));
        ASSERT_TRUE(result.ok) << result.reason;
        EXPECT_EQ(output.width(), c.width);
        EXPECT_EQ(output.height(), c.height);
        EXPECT_TRUE(Near(output.pixelColor(0, 0), c.color, 24));
        // Cases share one target. With the old file gone, a conversion that claims success but
        // writes nothing cannot pass on the previous case's picture.
        std::filesystem::remove(target);
    }
}

TEST_F(ConverterTest, DecodesRunLengthEncodedBitmapsBottomRowFirst) {
    ConversionResult result = Convert(Source("a.rle", RleBmp()));
    ASSERT_TRUE(result.ok) << result.reason;
    ASSERT_EQ(output.size(), QSize(16, 16));
    // Both points lie well away from the border at row 8, where JPEG blurs the two colours into
    // each other. Rows read in the wrong order would swap blue and red.
    EXPECT_TRUE(Near(output.pixelColor(2, 2), QColor(0, 0, 255), 40));
    EXPECT_TRUE(Near(output.pixelColor(2, 13), QColor(255, 0, 0), 40));
}

TEST_F(ConverterTest, LaysTransparentPixelsOverWhite) {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // The top half stays fully transparent and the bottom half becomes red at about half strength,
    // so one picture tests both cases.
    for (int y = 16; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            image.setPixelColor(x, y, QColor(255, 0, 0, 128));
    ConversionResult result = Convert(Source("alpha.png", Encoded(image, "PNG")));
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_TRUE(Near(output.pixelColor(4, 4), QColor(255, 255, 255), 6));
    // Red at alpha 128 over white leaves 255 * (1 - 128 / 255) = 127 in green and blue, while red
    // stays at 255.
    EXPECT_TRUE(Near(output.pixelColor(4, 28), QColor(255, 127, 127), 12));
}

TEST_F(ConverterTest, TurnsCameraPicturesUpright) {
    // Orientation 6: the stored picture must be turned a quarter clockwise,
    // so its bottom-left corner becomes the top-left one.
    ConversionResult result = Convert(Source("camera.jpg", testing::MakeExifJpeg(64, 32, 6)));
    ASSERT_TRUE(result.ok) << result.reason;
    ASSERT_EQ(output.size(), QSize(32, 64));
    // The same fixture with orientation 1, which asks for no turn, gives the pixels as they are
    // stored.
    QImage stored(
        QString::fromStdString(Source("plain.jpg", testing::MakeExifJpeg(64, 32, 1)).string()));
    ASSERT_EQ(stored.size(), QSize(64, 32));
    // A quarter turn clockwise takes stored (x, y) to (31 - y, x): (0, 31) goes to (0, 0), (0, 0)
    // to (31, 0) and (63, 0) to (31, 63). Three corners tell this turn from a mirrored one or one
    // the other way.
    EXPECT_TRUE(Near(output.pixelColor(0, 0), stored.pixelColor(0, 31), 20));
    EXPECT_TRUE(Near(output.pixelColor(31, 0), stored.pixelColor(0, 0), 20));
    EXPECT_TRUE(Near(output.pixelColor(31, 63), stored.pixelColor(63, 0), 20));
}

TEST_F(ConverterTest, WritesBaselineJfifWithoutMetadata) {
    // The component count is the one expected in the output: grey sources, even at 1 bit per
    // pixel, must stay at one component and not grow to three.
    struct Case {
        const char* name;
        Bytes bytes;
        int components;
    } cases[] = {
        {"colour.png", Encoded(Solid(40, 30, QColor(10, 200, 30)), "PNG"), 3},
        {"grey.png", Encoded(Solid(40, 30, QColor(90, 90, 90), QImage::Format_Grayscale8), "PNG"),
         1},
        {"grey.jpeg", testing::MakeJfifJpeg(40, 30, testing::FixtureColor::Gray), 1},
        {"1-bit.png", OneBitPng(40, 30), 1},
        {"camera.JPG", testing::MakeExifJpeg(40, 30, 3), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConversionResult result = Convert(Source(c.name, c.bytes));
        ASSERT_TRUE(result.ok) << result.reason;
        const JpegLayout layout = Walk(testing::ReadFileBytes(target));
        EXPECT_TRUE(layout.jfifFirst);
        EXPECT_EQ(layout.sof, 0xC0);
        EXPECT_EQ(layout.components, c.components);
        // Exif data travels in an APP1 segment, so the camera picture's must not reach the output.
        EXPECT_FALSE(layout.hasApp1);
        // The finished file stands alone in the folder, with no temporary file beside it.
        EXPECT_EQ(Entries(), std::vector<std::filesystem::path>{"001.jpg"});
        std::filesystem::remove(target);
    }
}

TEST_F(ConverterTest, RefusesWhatItCannotReadAndLeavesNothing) {
    std::filesystem::create_directory(dir / "folder.png");
    // Opening a named pipe for reading normally blocks until somebody writes to it. No one does
    // here, so a converter that simply opened the path would hang the test.
    ASSERT_EQ(mkfifo((dir / "pipe.png").c_str(), 0600), 0);
    struct Case {
        std::filesystem::path source;
        ReasonId reason;
    } cases[] = {
        {dir / "missing.png", ReasonId::Missing},
        {dir / "folder.png", ReasonId::NotRegularFile},
        {dir / "pipe.png", ReasonId::NotRegularFile},
        {Source("notes.png", Bytes{'J', 'u', 's', 't', ' ', 't', 'e', 'x', 't', '\n'}),
         ReasonId::UnknownFormat},
        {Source("empty.bmp", {}), ReasonId::UnknownFormat},
        {Source("cut.png",
                [] {
                    Bytes png = Encoded(Solid(40, 30, Qt::red), "PNG");
                    // Half the file still has the PNG signature, so the format is recognised and
                    // the refusal must speak of damage, not of an unknown format.
                    png.resize(png.size() / 2);
                    return png;
                }()),
         ReasonId::Damaged},
        // Headers claiming more pixels than their few bytes could hold:
        // refused as damaged before any pixel memory is taken.
        {Source("huge.png", PngHeaderOnly(100000, 100000)), ReasonId::Damaged},
        {Source("huge.bmp", Bmp8(16000, 16000, {}, false)), ReasonId::Damaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source.filename().string());
        // Calls the converter itself, as the fixture's extra checks apply to successes only. The
        // target is the same for all rows, and the folder must be empty after each.
        ConversionResult result = converter.Convert(c.source, target, JpegOnly());
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.failure, ConversionFailure::Picture);
        EXPECT_EQ(result.reason.id, c.reason) << result.reason;
        EXPECT_TRUE(Entries().empty());
    }
}

TEST_F(ConverterTest, HonoursItsPixelLimit) {
    // The limit is inclusive: 40 x 25 is exactly 1000 pixels and passes, 40 x 26 is 1040 and is
    // refused.
    QtImageConverter small(1000);
    auto source = Source("a.png", Encoded(Solid(40, 25, Qt::red), "PNG"));
    EXPECT_TRUE(small.Convert(source, target, JpegOnly()).ok);
    std::filesystem::remove(target);
    source = Source("b.png", Encoded(Solid(40, 26, Qt::red), "PNG"));
    ConversionResult result = small.Convert(source, target, JpegOnly());
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.reason.id, ReasonId::TooLarge);
    EXPECT_EQ(ReasonText(result.reason)
                  .rfind("is too large: 40 x 26 pixels, the limit is 1000 pixels", 0),
              0u)
        << result.reason;
    EXPECT_TRUE(Entries().empty());
    // The probe of the same converter must apply the same limit and give the same reason as the
    // conversion.
    const PictureProbe probe = small.Probe(source);
    EXPECT_FALSE(probe.ok);
    EXPECT_EQ(probe.reason, result.reason);
}

TEST_F(ConverterTest, ReportsATargetThatCannotBeWritten) {
    auto source = Source("a.png", Encoded(Solid(40, 30, Qt::red), "PNG"));
    // Root may write anywhere, so aim below a regular file instead.
    testing::WriteFileBytes(outDir / "file", {'x'});
    ConversionResult result = converter.Convert(source, outDir / "file" / "001.jpg", JpegOnly());
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.reason.id, ReasonId::CopyNotCreated);
    // The folder part of the target is a regular file, which the system reports as ENOTDIR.
    EXPECT_EQ(result.reason.error, ENOTDIR);
    EXPECT_EQ(result.reason.folder, outDir / "file");
    // Environment sets a trouble with the output place apart from Picture, which the unreadable
    // sources above give.
    EXPECT_EQ(result.failure, ConversionFailure::Environment);
    EXPECT_EQ(result.error, ENOTDIR);
    EXPECT_EQ(Entries(), std::vector<std::filesystem::path>{"file"});
}

TEST_F(ConverterTest, ConvertsOnSeveralThreadsAtOnce) {
    const Bytes png = Encoded(Solid(300, 200, QColor(20, 90, 200)), "PNG");
    const Bytes jpeg = testing::MakeExifJpeg(120, 80, 6);
    constexpr int kThreads = 6, kEach = 4;
    std::vector<std::filesystem::path> sources;
    // All 24 sources are on disk before the first thread starts: odd numbers are PNGs, even ones
    // camera JPEGs.
    for (int i = 0; i < kThreads * kEach; ++i)
        sources.push_back(
            Source(std::to_string(i) + (i % 2 ? ".png" : ".JPG"), i % 2 ? png : jpeg));
    // Threads write neighbouring elements at once. Separate ints allow that without a lock,
    // whereas vector<bool> packs its elements into shared words and would make it a data race.
    std::vector<int> ok(kThreads * kEach, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int k = 0; k < kEach; ++k) {
                // Gives each thread its own block of indices, so that no two share a result or an
                // output file: thread 2 takes 8 to 11.
                const int i = t * kEach + k;
                ok[i] =
                    converter.Convert(sources[i], outDir / (std::to_string(i) + ".jpg"), JpegOnly())
                        .ok;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int i = 0; i < kThreads * kEach; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(ok[i]);
        QImage image(QString::fromStdString((outDir / (std::to_string(i) + ".jpg")).string()));
        // The JPEGs are 120 x 80 with orientation 6, so they come out as 80 x 120.
        EXPECT_EQ(image.size(), i % 2 ? QSize(300, 200) : QSize(80, 120));
    }
    EXPECT_EQ(Entries().size(), static_cast<size_t>(kThreads * kEach));
}

// Smooth colours across the picture, more of them than a palette holds,
// with a translucent right half when `alpha`.
QImage Photo(int width, int height, bool alpha) {
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The halves split at width / 2 rounded down: in a picture 203 wide, columns from 101
            // on are translucent.
            const int a = alpha && x >= width / 2 ? 90 : 255;
            // The factors keep the channels in range at any size: red runs from 40 to below 240,
            // green from 30 to below 220, and blue from 220 down to above 40.
            image.setPixelColor(x, y, QColor(40 + 200 * x / width, 30 + 190 * y / height,
                                             220 - 180 * (x + y) / (width + height), a));
        }
    }
    return image;
}

// The mean difference of the two pictures' channels, both opaque or laid
// over white, on 0..255.
double MeanDifference(const QImage& a, const QImage& b) {
    // 255 is the largest mean there can be, so pictures of different sizes fail any sensible bound
    // and are not read out of range.
    if (a.size() != b.size())
        return 255;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = testing::OnWhite(a, x, y);
            const QColor q = testing::OnWhite(b, x, y);
            sum += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) +
                   std::abs(p.blue() - q.blue());
        }
    }
    // Averaged over three channels per pixel: if every pixel is off by 3 in red alone, the result
    // is 1.
    return sum / (3.0 * a.width() * a.height());
}

// AVIF pictures coded as JPEG's own YCbCr go to the encoder as their
// planes; others are turned into RGB first. Either way the page shows
// what avifdec shows, and several conversions at once (each thread keeping
// its decoder) write the same bytes as one alone.
TEST_F(ConverterTest, WritesAvifFromItsPlanesWhereTheyAreJpegsOwn) {
    const auto png = dir / "photo.png";
    const auto translucent = dir / "translucent.png";
    // Odd sides, so that the chroma covers a last column and row alone.
    ASSERT_TRUE(Photo(203, 131, false).save(QString::fromStdString(png.string())));
    ASSERT_TRUE(Photo(203, 131, true).save(QString::fromStdString(translucent.string())));
    const struct Case {
        const char* name;
        std::string options;
        const std::filesystem::path* source;
        // Whether the decoder should hand over planes. Only 8-bit, full-range, opaque and unturned
        // pictures with the default matrix do so here; each later row changes one of these.
        bool planes;
        // avifdec leaves the container's turn to the viewer.
        QTransform turn = {};
    } cases[] = {
        {"420", "-y 420", &png, true},
        {"422", "-y 422", &png, true},
        {"444", "-y 444", &png, true},
        {"10-bit", "-y 420 -d 10", &png, false},
        {"alpha", "-y 420", &translucent, false},
        {"limited-range", "-y 420 -r limited", &png, false},
        {"bt709-matrix", "-y 420 --cicp 1/13/1", &png, false},
        {"turned", "-y 420 --irot 1", &png, false, QTransform().rotate(-90)},
    };
    std::vector<std::filesystem::path> avifs;
    std::vector<Bytes> alone;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto avif = dir / (std::string(c.name) + ".avif");
        const auto reference = dir / (std::string(c.name) + ".png");
        // Needs the avifenc and avifdec tools. A failure ends the test at once, so avifs and alone
        // have the same length whenever the threads below are reached.
        const testing::CommandOutput encoded =
            testing::RunCommand("avifenc -s 10 --min 0 --max 10 " + c.options + " " +
                                c.source->string() + " " + avif.string());
        ASSERT_EQ(encoded.status, 0) << encoded.output;
        ASSERT_TRUE(testing::Run("avifdec -d 8 " + avif.string() + " " + reference.string()));
        avifs.push_back(avif);

        QFile file(QString::fromStdString(avif.string()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Asks the decoder directly which way it takes, as the finished JPEG would not show it.
        const DecodeResult decoded = DecodePicture(file, 0, 100'000'000, DecodeInto::JpegPlanes);
        ASSERT_TRUE(decoded.ok);
        // Exactly one of the two is filled: planes without an image, or an image without planes.
        EXPECT_EQ(!decoded.picture.planes.empty(), c.planes);
        EXPECT_EQ(decoded.picture.image.isNull(), c.planes);
        const PictureProbe probe = converter.Probe(avif);
        // The probe must foresee the same choice from the file, with a memory figure for planes
        // where they will be used and 0 elsewhere.
        EXPECT_EQ(probe.planesMemoryNeeded > 0, c.planes);

        ASSERT_TRUE(Convert(avif).ok);
        // The turn is the identity except in the last case, where the reference is turned a
        // quarter anticlockwise to match the upright output.
        const QImage shown =
            QImage(QString::fromStdString(reference.string())).transformed(c.turn);
        EXPECT_LT(MeanDifference(output, shown), 2.0);
        // Kept in the order of the cases, to be compared byte for byte with the threaded runs.
        alone.push_back(testing::ReadFileBytes(target));
    }
    std::vector<std::thread> threads;
    std::vector<Bytes> together(avifs.size());
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            // Four threads share the files by stride: thread 0 takes 0 and 4, thread 1 takes 1 and
            // 5.
            for (std::size_t i = t; i < avifs.size(); i += 4) {
                const auto out = outDir / ("together-" + std::to_string(i) + ".jpg");
                // The fixture's Convert would not do here, since it writes the shared target and
                // output. A failed conversion leaves its entry empty, which cannot equal the bytes
                // from the run alone.
                if (converter.Convert(avifs[i], out, JpegOnly()).ok)
                    together[i] = testing::ReadFileBytes(out);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (std::size_t i = 0; i < avifs.size(); ++i)
        EXPECT_EQ(together[i], alone[i]) << cases[i].name;
}

TEST_F(ConverterTest, AJpegCutBeforeItsPictureDataIsRefusedByProbeAndConversion) {
    // Its frame header is there; its picture data is not. Qt's reader
    // fails its headers and leaves the pixel format it reports unset.
    Bytes cut = testing::MakeJfifJpeg(40, 30);
    // Starts behind the start marker and cuts in front of the first FF DA pair, the scan header,
    // so that the marker goes too.
    for (std::size_t i = 2; i + 1 < cut.size(); ++i) {
        if (cut[i] == 0xFF && cut[i + 1] == 0xDA) {
            cut.resize(i);
            break;
        }
    }
    const auto source = Source("cut.jpg", cut);
    // An unset value may happen to look valid on one run and not on another, so a single refusal
    // would prove little.
    for (int round = 0; round < 20; ++round) {
        const PictureProbe probe = converter.Probe(source);
        EXPECT_FALSE(probe.ok);
        EXPECT_EQ(probe.reason.id, ReasonId::Damaged);
    }
    const ConversionResult converted = converter.Convert(source, target, JpegOnly());
    EXPECT_FALSE(converted.ok);
    EXPECT_EQ(converted.failure, ConversionFailure::Picture);
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(ConverterTest, ProbesTheHeaderOnly) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool ok;
        std::uint32_t width, height;
    } cases[] = {
        {"a.png", Encoded(Solid(40, 30, Qt::red), "PNG"), true, 40, 30},
        // Orientation 6 turns the 64 x 32 stored picture on its side.
        {"camera.jpg", testing::MakeExifJpeg(64, 32, 6), true, 32, 64},
        // Only the header is there: the probe needs no more.
        {"header.png", PngHeaderOnly(3000, 2000), true, 3000, 2000},
        {"huge.png", PngHeaderOnly(100000, 100000), false, 0, 0},
        {"notes.png", Bytes{'t', 'e', 'x', 't'}, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto source = Source(c.name, c.bytes);
        const PictureProbe probe = converter.Probe(source);
        EXPECT_EQ(probe.ok, c.ok) << probe.reason;
        // Refused rows have no size to compare; the zeros in the table are fillers.
        if (!c.ok) {
            // The probe refuses with the words the conversion would use.
            EXPECT_TRUE(probe.reason);
            EXPECT_EQ(probe.reason, converter.Convert(source, target, JpegOnly()).reason);
            continue;
        }
        EXPECT_EQ(probe.width, c.width);
        EXPECT_EQ(probe.height, c.height);
        EXPECT_EQ(probe.frameCount, 1);
        // At least the decoded pixels themselves.
        EXPECT_GE(probe.memoryNeeded, std::uint64_t{c.width} * c.height * 4);
    }
    EXPECT_FALSE(converter.Probe(dir / "missing.png").ok);
}

TEST(ReadableFormats, OffersAllImagesFirstThenEachFormat) {
    QtImageConverter converter;
    const std::vector<FileFilter> filters = converter.ReadableFormats();
    // Must stop the test when it fails, as front() below needs a list that is not empty.
    ASSERT_GT(filters.size(), 6u);
    EXPECT_EQ(filters.front().description, "All Images");
    const auto& all = filters.front().patterns;
    for (const char* pattern :
         {"*.png", "*.jpg", "*.jpeg", "*.jfif", "*.gif", "*.bmp", "*.rle", "*.tif", "*.tiff",
          "*.webp", "*.ico", "*.heic", "*.avif", "*.jxl"}) {
        EXPECT_NE(std::find(all.begin(), all.end(), pattern), all.end()) << pattern;
    }
    // The one readable list and the filter agree.
    for (const std::string& extension : ReadableExtensions())
        EXPECT_NE(std::find(all.begin(), all.end(), "*." + extension), all.end()) << extension;
    size_t perFormat = 0;
    for (size_t i = 1; i < filters.size(); ++i) {
        EXPECT_FALSE(filters[i].description.empty());
        EXPECT_FALSE(filters[i].patterns.empty());
        perFormat += filters[i].patterns.size();
        for (const auto& pattern : filters[i].patterns)
            EXPECT_NE(std::find(all.begin(), all.end(), pattern), all.end()) << pattern;
    }
    // Every pattern counted was found in the full list above. The sum may exceed that list,
    // because formats can share a pattern, but a smaller sum means that some pattern is offered by
    // no single format.
    EXPECT_GE(perFormat, all.size());
    // Skips the first entry, which lists *.png too and would be found instead of the PNG format's
    // own.
    const auto png = std::find_if(filters.begin() + 1, filters.end(), [](const FileFilter& f) {
        return std::find(f.patterns.begin(), f.patterns.end(), "*.png") != f.patterns.end();
    });
    ASSERT_NE(png, filters.end());
    EXPECT_NE(png->description.find("PNG"), std::string::npos) << png->description;
}

}  // namespace
}  // namespace quirelle
