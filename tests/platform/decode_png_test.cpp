/*
 * Most tests here build PNG files byte by byte, decode them through DecodeBytes and check the
 * picture or the refusal that comes back. Png() joins signature, IHDR, optional extra chunks,
 * compressed rows and IEND, and a test that needs other filters or several IDAT chunks assembles
 * the same parts itself. The interlaced test instead has ImageMagick write the file and takes Qt's
 * own reading as the expected picture. Nothing is shared between tests beyond these helpers.
 */
#include <gtest/gtest.h>
#include <QColorSpace>

#include <zlib.h>

#include "platform/message_texts.h"
#include "tests/platform/decode_test_support.h"
#include "tests/support/jpeg_fixtures.h"

namespace quirelle {
namespace {

using testing::BigEndian32;
using testing::DecodeBytes;
using testing::Near;
using testing::PngChunk;

// compressBound gives room enough for any input of this length. compress takes that room in `size`
// and puts the written length back there, so the truncate must come after it.
QByteArray Deflated(const QByteArray& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    QByteArray out(static_cast<qsizetype>(size), '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size,
             reinterpret_cast<const Bytef*>(raw.constData()), static_cast<uLong>(raw.size()));
    out.truncate(static_cast<qsizetype>(size));
    return out;
}

// A non-interlaced PNG whose rows (each without its filter byte) are given;
// `chunks` go between IHDR and IDAT.
QByteArray Png(int width, int height, int depth, int colourType, const QList<QByteArray>& rows,
               const QByteArray& chunks = {}) {
    // Thirteen bytes: two 4-byte sizes, depth, colour type, then three zeros for the compression
    // method, the filter method and no interlacing.
    const QByteArray ihdr = BigEndian32(width) + BigEndian32(height) +
                            QByteArray(1, static_cast<char>(depth)) +
                            QByteArray(1, static_cast<char>(colourType)) + QByteArray(3, '\0');
    QByteArray raw;
    // Filter type 0 leaves a row's bytes as they are, so the values a test lists are the samples
    // the decoder meets.
    for (const QByteArray& row : rows)
        raw += QByteArray(1, '\0') + row;
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr) + chunks +
           PngChunk("IDAT", Deflated(raw)) + PngChunk("IEND", {});
}

// Takes ints so that 0xFF or 255 can be listed without a narrowing error; the cast keeps the low
// eight bits.
QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out.append(static_cast<char>(v));
    return out;
}

// Three 16-bit pixels: the colour key itself, a colour that differs from it
// only in the low bytes, and white.
QByteArray KeyedRgb16() {
    // Samples are big-endian, six bytes a pixel. Cut to their high bytes, the first two pixels are
    // both 12 56 9A, so a decoder that compares with the key after reducing to 8 bits would
    // wrongly clear the second one too.
    const QByteArray row = Bytes({0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC,    //
                                  0x12, 0x00, 0x56, 0x00, 0x9A, 0x00,    //
                                  0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});  //
    return Png(3, 1, 16, 2, {row}, PngChunk("tRNS", Bytes({0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC})));
}

TEST(DecodePng, ReadsWhatEachKindOfPngHolds) {
    const QColor keyNear(0x12, 0x56, 0x9A);
    // How some expectations arise: the tRNS of the palette case has one byte for two entries, and
    // an entry without one is opaque, so red vanishes and blue stays. In 0b01000000 the leftmost
    // pixel is the top bit, giving black, white, black. Grey 0x8000 of 0xFFFF is about 127.5 of
    // 255, hence 128.
    struct Case {
        const char* what;
        QByteArray png;
        QList<QColor> onWhite;  // the first pixels of the top row, laid over white
        bool palette;
    } cases[] = {
        {"16-bit RGB with a colour key: only the key is transparent",
         KeyedRgb16(),
         {Qt::white, keyNear, Qt::white},
         false},
        {"palette with a transparent entry",
         Png(2, 1, 8, 3, {Bytes({0, 1})},
             PngChunk("PLTE", Bytes({255, 0, 0, 0, 0, 255})) + PngChunk("tRNS", Bytes({0}))),
         {Qt::white, Qt::blue},
         true},
        {"1-bit grey",
         Png(3, 1, 1, 0, {Bytes({0b01000000})}),
         {Qt::black, Qt::white, Qt::black},
         false},
        {"1-bit grey with black as its colour key",
         Png(3, 1, 1, 0, {Bytes({0b01000000})}, PngChunk("tRNS", Bytes({0, 0}))),
         {Qt::white, Qt::white, Qt::white},
         false},
        {"grey with alpha",
         Png(2, 1, 8, 4, {Bytes({0, 255, 0, 0})}),
         {Qt::black, Qt::white},
         false},
        {"16-bit grey",
         Png(2, 1, 16, 0, {Bytes({0xFF, 0xFF, 0x80, 0x00})}),
         {Qt::white, QColor(128, 128, 128)},
         false},
        {"RGBA",
         Png(2, 1, 8, 6, {Bytes({255, 0, 0, 255, 0, 255, 0, 0})}),
         {Qt::red, Qt::white},
         false},
    };
    for (const Case& c : cases) {
        const DecodeResult result = DecodeBytes(c.png);
        ASSERT_TRUE(result.ok) << c.what << ": " << result.reason;
        EXPECT_EQ(result.picture.palette, c.palette) << c.what;
        // Only the listed pixels are looked at, and the tolerance of 2 absorbs rounding from 16
        // bits and from blending.
        for (int x = 0; x < c.onWhite.size(); ++x)
            EXPECT_TRUE(Near(testing::OnWhite(result.picture.image, x, 0), c.onWhite[x], 2))
                << c.what << ", pixel " << x;
    }
}

// The rows of `pixels` (bpp bytes a pixel) each filtered with the type
// `typeOf(y)` gives, as a PNG encoder would store them.
QByteArray FilteredRows(const QList<QByteArray>& pixels, int bpp, int (*typeOf)(int)) {
    QByteArray raw;
    // Stands in for the row above the first one, which the filters take as all zero.
    const QByteArray zeros(pixels.front().size(), '\0');
    for (int y = 0; y < pixels.size(); ++y) {
        const auto* row = reinterpret_cast<const unsigned char*>(pixels[y].constData());
        // Both choices are const objects that outlive the loop body, so no temporary is made and
        // the pointer stays valid.
        const auto* up =
            reinterpret_cast<const unsigned char*>((y ? pixels[y - 1] : zeros).constData());
        const int type = typeOf(y);
        raw.append(static_cast<char>(type));
        for (int i = 0; i < pixels[y].size(); ++i) {
            // The neighbours left, above and above left, taken from the unfiltered bytes. Left of
            // the first pixel they count as zero.
            const int a = i >= bpp ? row[i - bpp] : 0, b = up[i], c = i >= bpp ? up[i - bpp] : 0;
            const int p = a + b - c;
            const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            // Ties go to a, then b, then c, and the order matters: a = 0, b = 180, c = 120 gives p
            // = 60 and distances 60, 120, 60, so a is chosen and not c.
            const int paeth = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
            const int predictor[] = {0, a, b, (a + b) / 2, paeth};
            // The difference wraps modulo 256: 60 - 240 is stored as 76, and adding 240 back gives
            // 316, which is 60 again in a byte.
            raw.append(static_cast<char>(row[i] - predictor[type]));
        }
    }
    return raw;
}

// Runs four pixel layouts through six filter choices and compares the stored bytes row by row, so
// a wrong predictor shows in the very row where it happens.
TEST(DecodePng, UndoesEveryRowFilterForEveryPixelSize) {
    // The first five use one filter for the whole picture. The last changes with the row, 1, 4, 2,
    // 0, 3 and then again, so each filter also follows a row of another type.
    int (*const types[])(int) = {
        [](int) { return 0; }, [](int) { return 1; }, [](int) { return 2; },
        [](int) { return 3; }, [](int) { return 4; }, [](int y) { return (y * 3 + 1) % 5; },
    };
    const int width = 31, height = 17;
    // 1-bit grey stays packed: 4 bytes a row, the filters taking one byte
    // for a pixel.
    const struct {
        int colourType, depth, bpp, rowBytes;
        QImage::Format format;
    } kinds[] = {{0, 8, 1, width, QImage::Format_Grayscale8},
                 {2, 8, 3, width * 3, QImage::Format_RGB888},
                 {6, 8, 4, width * 4, QImage::Format_RGBA8888},
                 {0, 1, 1, (width + 7) / 8, QImage::Format_Mono}};
    for (const auto& kind : kinds) {
        // Few distinct values, so that Paeth's ties between neighbours occur.
        std::uint32_t seed = 12345;
        QList<QByteArray> pixels;
        for (int y = 0; y < height; ++y) {
            QByteArray row;
            for (int i = 0; i < kind.rowBytes; ++i) {
                // Unsigned arithmetic wraps, which keeps the sequence the same on every run and
                // platform. The next line takes bits from 16 up, since the low bits of such a
                // generator repeat quickly.
                seed = seed * 1103515245u + 12345u;
                // Gives 0, 60, 120, 180 or 240. All are even, so in the 1-bit rows the one padding
                // bit after pixel 31 is zero and whole bytes can be compared.
                row.append(static_cast<char>(((seed >> 16) % 5) * 60));
            }
            pixels.append(row);
        }
        for (int t = 0; t < 6; ++t) {
            const QByteArray ihdr = BigEndian32(width) + BigEndian32(height) +
                                    Bytes({kind.depth, kind.colourType, 0, 0, 0});
            // The image data in chunks of a few bytes, as writers split it,
            // the first one empty.
            const QByteArray data = Deflated(FilteredRows(pixels, kind.bpp, types[t]));
            QByteArray chunks = PngChunk("IDAT", {});
            // Chunks hold 5 bytes for the first filter choice and 20 for the last; mid() returns
            // just what is left at the end. The compressed stream runs on across chunk borders.
            for (qsizetype at = 0; at < data.size(); at += 3 * t + 5)
                chunks += PngChunk("IDAT", data.mid(at, 3 * t + 5));
            const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr) +
                                   chunks + PngChunk("IEND", {});
            const DecodeResult result = DecodeBytes(png);
            ASSERT_TRUE(result.ok) << result.reason;
            const QImage& image = result.picture.image;
            // Must hold before the rows are compared: in another format the same picture would
            // have other bytes, or fewer than rowBytes in a line.
            ASSERT_EQ(image.format(), kind.format);
            for (int y = 0; y < height; ++y) {
                // Only rowBytes are compared because QImage pads its lines to four bytes: 31 grey
                // bytes sit in a line of 32.
                EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(image.constScanLine(y)),
                                     kind.rowBytes),
                          pixels[y])
                    << "colour type " << kind.colourType << ", filters " << t << ", row " << y;
            }
        }
    }
}

TEST(DecodePng, ReadsInterlacedPicturesLikeQt) {
    testing::TempDir dir;
    const auto file = dir / "interlaced.png";
    // Neither 37 nor 23 is a multiple of 8, so the interlacing passes end in incomplete blocks.
    // The second picture has several pixels to a byte, which the passes must place bit by bit.
    for (const char* picture :
         {"-size 37x23 gradient:red-blue",
          "-size 37x23 pattern:checkerboard -monochrome -define png:bit-depth=1 "
          "-define png:color-type=0"}) {
        SCOPED_TRACE(picture);
        ASSERT_TRUE(testing::Run(std::string("/usr/bin/convert ") + picture +
                                 " -interlace PNG " + file.string()));
        const QByteArray png = testing::ReadFixture(file);
        const DecodeResult result = DecodeBytes(png);
        ASSERT_TRUE(result.ok) << result.reason;
        // The pixels as stored; the file's gAMA and cHRM state sRGB, which
        // this decoder leaves unstated and Qt spells out.
        QImage expected = QImage::fromData(png).convertToFormat(QImage::Format_RGB32);
        QImage actual = result.picture.image.convertToFormat(QImage::Format_RGB32);
        EXPECT_FALSE(actual.colorSpace().isValid());
        // Drops the tag without touching pixel values; a colour conversion here would change them.
        expected.setColorSpace(QColorSpace());
        ASSERT_EQ(actual.size(), expected.size());
        EXPECT_EQ(actual, expected);
    }
}

TEST(DecodePng, TakesTheColourSpaceAndResolutionFromTheFile) {
    const QByteArray row = Bytes({10, 200});
    const QByteArray adobe = QColorSpace(QColorSpace::AdobeRgb).iccProfile();
    // An iCCP chunk is a name ended by a zero byte, a compression method byte and the compressed
    // profile. The explicit length 5 keeps the zero in.
    const QByteArray iccp = QByteArray("look\0", 5) + QByteArray(1, '\0') + Deflated(adobe);
    // x = 11811 dots a metre (300 dpi), y = 5906 (150 dpi), unit metre.
    const QByteArray phys = BigEndian32(11811) + BigEndian32(5906) + QByteArray(1, '\1');

    // gAMA holds the gamma times 100000, so this states 1.0, a linear picture.
    const DecodeResult linear =
        DecodeBytes(Png(2, 1, 8, 0, {row}, PngChunk("gAMA", BigEndian32(100000))));
    ASSERT_TRUE(linear.ok) << linear.reason;
    EXPECT_TRUE(linear.picture.image.colorSpace().isValid());
    EXPECT_FLOAT_EQ(linear.picture.image.colorSpace().gamma(), 1.0f);

    const DecodeResult srgb = DecodeBytes(Png(2, 1, 8, 0, {row}, PngChunk("sRGB", Bytes({0}))));
    ASSERT_TRUE(srgb.ok) << srgb.reason;
    EXPECT_EQ(srgb.picture.image.colorSpace(), QColorSpace(QColorSpace::SRgb));

    // Colour type 2 needs three bytes a pixel, so the two-byte row is repeated to make the six
    // bytes of two pixels.
    const DecodeResult profiled = DecodeBytes(
        Png(2, 1, 8, 2, {row + row + row}, PngChunk("iCCP", iccp) + PngChunk("pHYs", phys)));
    ASSERT_TRUE(profiled.ok) << profiled.reason;
    EXPECT_EQ(profiled.picture.image.colorSpace().primaries(), QColorSpace::Primaries::AdobeRgb);
    EXPECT_NEAR(profiled.picture.dpiX, 300, 0.01);
    // 5906 dots a metre are 150.0124 dpi, which a tolerance of 0.01 would reject; 11811 come to
    // 299.9994.
    EXPECT_NEAR(profiled.picture.dpiY, 150, 0.02);

    // With no such chunks the colour space stays invalid and the resolution is 0, which is how the
    // decoder says that the file states neither.
    const DecodeResult plain = DecodeBytes(Png(2, 1, 8, 0, {row}));
    ASSERT_TRUE(plain.ok) << plain.reason;
    EXPECT_FALSE(plain.picture.image.colorSpace().isValid());
    EXPECT_EQ(plain.picture.dpiX, 0);
}

TEST(DecodePng, RefusesDamagedAndOversizedPictures) {
    const QByteArray good = Png(4, 4, 8, 2, QList<QByteArray>(4, QByteArray(12, '\x40')));
    // Points at the chunk's type name. Its length field starts four bytes before, at idat - 4, and
    // its data four bytes after, at idat + 4.
    const qsizetype idat = good.indexOf("IDAT");
    QByteArray badCrc = good;
    // Changes the third data byte, just past the two-byte zlib header, and leaves the chunk's CRC
    // as it was.
    badCrc[idat + 6] = static_cast<char>(badCrc[idat + 6] ^ 0x55);
    // The third case replaces the length and type of IDAT with a tEXt chunk claiming 0x60000000
    // bytes. In the last, 4 x 4 is 16 pixels, one above the limit of 15, and the message must name
    // both.
    struct Case {
        const char* what;
        QByteArray png;
        std::uint64_t limit;
        std::string reason;
    } cases[] = {
        {"cut inside its data", good.left(idat + 8), 100'000'000,
         "cannot be decoded: the picture is damaged or incomplete"},
        {"image data that fails its check", badCrc, 100'000'000,
         "cannot be decoded: the picture is damaged or incomplete"},
        {"a chunk that claims to be longer than the file",
         good.left(idat - 4) + BigEndian32(0x60000000) + QByteArray("tEXt") + good.mid(idat + 4),
         100'000'000, "cannot be decoded: the picture is damaged or incomplete"},
        {"over the limit", good, 15,
         "is too large: 4 x 4 pixels, the limit is 15 pixels; scale it down and add it again"},
    };
    for (const Case& c : cases) {
        const DecodeResult result = DecodeBytes(c.png, 0, c.limit);
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_EQ(ReasonText(result.reason), c.reason) << c.what;
        EXPECT_EQ(result.failure, DecodeFailure::Picture) << c.what;
    }
    // Frames count from 0, so 1 asks for a second one.
    EXPECT_FALSE(DecodeBytes(good, 1).ok) << "a PNG has one frame";
}

}  // namespace
}  // namespace quirelle
