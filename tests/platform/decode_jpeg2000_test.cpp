// JPEG 2000 through openjpeg: pictures coded losslessly by opj_compress
// come back exactly, in every layout of components the decoder sorts out.
#include <gtest/gtest.h>
#include <QBuffer>
#include <QColorSpace>
#include <QImage>

#include "platform/decode/jpeg2000_decoder.h"
#include "tests/platform/decode_test_support.h"
#include "tests/support/jpeg2000_fixtures.h"

namespace quirelle {
namespace {

using testing::Bytes;
using testing::DecodeBytes;

QByteArray AsQt(const Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

// Raw planes, one component after another, 8 bits or (past 8) 16 bits
// big-endian a sample, as opj_compress reads them: sample(component, x, y).
template <typename Sample>
std::filesystem::path RawPlanes(const testing::TempDir& dir, int width, int height,
                                int components, int bits, Sample sample) {
    Bytes raw;
    for (int c = 0; c < components; ++c)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int v = sample(c, x, y);
                if (bits > 8)
                    raw.push_back(static_cast<unsigned char>(v >> 8));
                raw.push_back(static_cast<unsigned char>(v));
            }
    const auto file = dir / "planes.raw";
    testing::WriteFileBytes(file, raw);
    return file;
}

testing::Jp2Recipe Named(std::uint32_t space) {
    testing::Jp2Recipe boxes;
    boxes.enumerated = space;
    return boxes;
}

std::string RawFormat(int width, int height, int components, int bits) {
    return std::to_string(width) + "," + std::to_string(height) + "," +
           std::to_string(components) + "," + std::to_string(bits) + ",u";
}

TEST(DecodeJpeg2000, LosslessPicturesComeBackExactly) {
    testing::TempDir dir;
    QImage colour = testing::Quadrants().convertToFormat(QImage::Format_RGB888);
    for (int x = 0; x < colour.width(); ++x)
        colour.setPixel(x, 5, qRgb(x * 4, 255 - x * 4, x));  // not flat
    const QImage grey = colour.convertToFormat(QImage::Format_Grayscale8);
    ASSERT_TRUE(colour.save(QString::fromStdString((dir / "colour.ppm").string())));
    ASSERT_TRUE(grey.save(QString::fromStdString((dir / "grey.pgm").string())));
    const struct {
        const char* name;
        Bytes file;
        const QImage& picture;
    } cases[] = {
        {"colour.jp2", testing::OpjCompressed(dir / "colour.ppm", dir.path(), "colour.jp2"),
         colour},
        {"colour.j2k", testing::OpjCompressed(dir / "colour.ppm", dir.path(), "colour.j2k"),
         colour},
        {"grey.jp2", testing::OpjCompressed(dir / "grey.pgm", dir.path(), "grey.jp2"), grey},
        {"tiled, several resolutions",
         testing::OpjCompressed(dir / "colour.ppm", dir.path(), "tiled.jp2", "-t 16,16 -n 3"),
         colour},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.file.empty());
        const HeaderInfo header = testing::ProbeBytes(AsQt(c.file));
        ASSERT_TRUE(header.ok) << header.reason;
        EXPECT_EQ(header.width, 64u);
        EXPECT_EQ(header.height, 32u);
        EXPECT_EQ(header.format, c.picture.format());
        const DecodeResult decoded = DecodeBytes(AsQt(c.file));
        ASSERT_TRUE(decoded.ok) << decoded.reason;
        EXPECT_EQ(decoded.picture.image, c.picture);
        EXPECT_EQ(decoded.picture.dpiX, 0);
    }
}

TEST(DecodeJpeg2000, DepthsComponentsAndColourSpaces) {
    testing::TempDir dir;
    const int w = 20, h = 10;
    // Three resolutions at most in a picture this small.
    const auto coded = [&](int components, int bits, auto sample) {
        return testing::OpjCompressed(RawPlanes(dir, w, h, components, bits, sample), dir.path(),
                                      "planes.j2k", "-n 3", RawFormat(w, h, components, bits));
    };
    const auto gradient = [](int c, int x, int y) { return (x * 13 + y * 7 + c * 50) % 256; };

    // 12 bits are scaled to 16: 4095 is white.
    DecodeResult decoded = DecodeBytes(
        AsQt(coded(1, 12, [](int, int x, int y) { return x == 0 && y == 0 ? 4095 : x * 200; })));
    ASSERT_TRUE(decoded.ok) << decoded.reason;
    ASSERT_EQ(decoded.picture.image.format(), QImage::Format_Grayscale16);
    EXPECT_EQ(reinterpret_cast<const quint16*>(decoded.picture.image.constScanLine(0))[0], 65535);
    EXPECT_EQ(reinterpret_cast<const quint16*>(decoded.picture.image.constScanLine(0))[3],
              (600u * 65535 + 2047) / 4095);

    // Five components: the first three are the colours, as PDF readers take them.
    decoded = DecodeBytes(AsQt(coded(5, 8, gradient)));
    ASSERT_TRUE(decoded.ok) << decoded.reason;
    EXPECT_EQ(decoded.picture.image.format(), QImage::Format_RGB888);
    EXPECT_EQ(decoded.picture.image.pixel(7, 3),
              qRgb(gradient(0, 7, 3), gradient(1, 7, 3), gradient(2, 7, 3)));

    // Four components without a colour space are CMYK; named, they are
    // what the JP2 says.
    const Bytes cmyk = coded(4, 8, [](int c, int x, int) { return c == 3 ? x * 10 : c * 100; });
    const std::pair<Bytes, QRgb> fours[] = {
        {cmyk, qRgb(255, 155, 55)},
        {testing::Jp2Of(cmyk, Named(12)), qRgb(255, 155, 55)},
    };
    for (const auto& [file, atZero] : fours) {
        decoded = DecodeBytes(AsQt(file));
        ASSERT_TRUE(decoded.ok) << decoded.reason;
        EXPECT_EQ(decoded.picture.image.pixel(0, 0), atZero);
        // Black of 100 takes 100/255 of every colour.
        const QColor darker = decoded.picture.image.pixelColor(10, 0);
        EXPECT_TRUE(testing::Near(darker, QColor(155, 94, 33), 1)) << darker.name().toStdString();
    }

    // sYCC: full-range BT.601.
    decoded = DecodeBytes(AsQt(testing::Jp2Of(
        coded(3, 8, [](int c, int, int) { return c == 2 ? 192 : 128; }), Named(18))));
    ASSERT_TRUE(decoded.ok) << decoded.reason;
    EXPECT_TRUE(testing::Near(decoded.picture.image.pixelColor(4, 4), QColor(218, 82, 128), 1));

    // Colours subsampled two to one, as sYCC files keep them: every pixel
    // of the grid gets its share.
    Bytes planes;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            planes.push_back(static_cast<unsigned char>(x * 10));
    for (int k = 0; k < 2 * (w / 2) * (h / 2); ++k)
        planes.push_back(128);
    testing::WriteFileBytes(dir / "sub.raw", planes);
    decoded = DecodeBytes(AsQt(testing::Jp2Of(
        testing::OpjCompressed(dir / "sub.raw", dir.path(), "sub.j2k", "-n 3",
                               RawFormat(w, h, 3, 8) + "@1x1:2x2:2x2"),
        Named(18))));
    ASSERT_TRUE(decoded.ok) << decoded.reason;
    EXPECT_EQ(decoded.picture.image.size(), QSize(w, h));
    EXPECT_EQ(decoded.picture.image.pixel(19, 9), qRgb(190, 190, 190));

    // Opacity, from the channel definitions opj_compress writes for RGBA.
    QImage rgba(w, h, QImage::Format_RGBA8888);
    rgba.fill(QColor(10, 20, 30, 100));
    ASSERT_TRUE(rgba.save(QString::fromStdString((dir / "alpha.png").string())));
    decoded = DecodeBytes(
        AsQt(testing::OpjCompressed(dir / "alpha.png", dir.path(), "a.jp2", "-n 3")));
    ASSERT_TRUE(decoded.ok) << decoded.reason;
    EXPECT_EQ(decoded.picture.image.format(), QImage::Format_RGBA8888);
    EXPECT_EQ(decoded.picture.image.pixelColor(3, 3), QColor(10, 20, 30, 100));

    // One bit a pixel, told by the header.
    const Bytes bilevel = coded(1, 1, [](int, int x, int) { return x % 2; });
    EXPECT_TRUE(testing::ProbeBytes(AsQt(bilevel)).oneBit);
    decoded = DecodeBytes(AsQt(bilevel));
    ASSERT_TRUE(decoded.ok) << decoded.reason;
    EXPECT_EQ(decoded.picture.image.pixel(1, 0), qRgb(255, 255, 255));
    EXPECT_EQ(decoded.picture.image.pixel(2, 0), qRgb(0, 0, 0));
}

TEST(DecodeJpeg2000, TheJp2sProfileAndResolution) {
    testing::TempDir dir;
    const QImage picture = testing::Quadrants().convertToFormat(QImage::Format_RGB888);
    ASSERT_TRUE(picture.save(QString::fromStdString((dir / "q.ppm").string())));
    const Bytes codestream = testing::OpjCompressed(dir / "q.ppm", dir.path(), "q.j2k");
    const QByteArray adobe = testing::AdobeRgbProfile();
    testing::Jp2Recipe boxes;
    boxes.profile = Bytes(adobe.begin(), adobe.end());
    boxes.extraHeader = testing::ResolutionBox(200, 100, true);
    const DecodeResult decoded = DecodeBytes(AsQt(testing::Jp2Of(codestream, boxes)));
    ASSERT_TRUE(decoded.ok) << decoded.reason;
    EXPECT_EQ(decoded.picture.image.colorSpace().primaries(), QColorSpace::Primaries::AdobeRgb);
    EXPECT_NEAR(decoded.picture.dpiX, 200, 0.05);
    EXPECT_NEAR(decoded.picture.dpiY, 100, 0.05);
    QImage asStored = decoded.picture.image;
    asStored.setColorSpace(QColorSpace());
    EXPECT_EQ(asStored, picture);
}

// A preview's decode at a reduced resolution gives what openjpeg's own
// opj_decompress -r gives, pixel for pixel, with the picture's own size
// beside it; where no coarser level is small enough, or the codestream has
// none, the whole picture.
TEST(DecodeJpeg2000, PreviewsAtAReducedResolution) {
    testing::TempDir dir;
    QImage photo(203, 131, QImage::Format_RGB888);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, (x / 9) % 2 ? qRgb(x, 255 - y, 40) : qRgb(250 - y, 30, x));
    ASSERT_TRUE(photo.save(QString::fromStdString((dir / "photo.ppm").string())));
    const auto coded = [&](const std::string& name, const std::string& options) {
        return testing::OpjCompressed(dir / "photo.ppm", dir.path(), name, options);
    };
    const struct {
        const char* name;
        Bytes file;
        int leastSide;
        int reduce;  // opj_decompress's -r, -1 for the whole picture
    } cases[] = {
        {"quarter of a JP2", coded("p.jp2", "-n 5"), 40, 2},
        // The picture lies at (3, 5) on the reference grid, which is
        // halved with it.
        {"codestream off the grid's origin", coded("off.j2k", "-n 5 -d 3,5"), 40, 2},
        {"tiles, as few levels as there are", coded("tiled.jp2", "-n 4 -t 64,64"), 10, 3},
        {"no level below the picture", coded("one.jp2", "-n 1"), 40, -1},
        {"the picture as small as the preview", coded("p.jp2", "-n 5"), 150, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.file.empty());
        QImage expected = photo;
        if (c.reduce >= 0) {
            const auto file = dir / "file.j2k";
            testing::WriteFileBytes(file, c.file);
            const auto reference = dir / "reference.ppm";
            ASSERT_TRUE(testing::Run("opj_decompress -i '" + file.string() + "' -o '" +
                                     reference.string() + "' -r " + std::to_string(c.reduce) +
                                     " >/dev/null 2>&1"));
            expected = QImage(QString::fromStdString(reference.string()))
                           .convertToFormat(QImage::Format_RGB888);
            ASSERT_FALSE(expected.isNull());
            ASSERT_LT(expected.width(), photo.width());
        }
        QByteArray bytes = AsQt(c.file);
        QBuffer buffer(&bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        const DecodeResult decoded = DecodePictureSmall(buffer, c.leastSide, 100'000'000);
        ASSERT_TRUE(decoded.ok) << decoded.reason;
        EXPECT_EQ(decoded.picture.width, 203u);
        EXPECT_EQ(decoded.picture.height, 131u);
        EXPECT_GE(std::max(decoded.picture.image.width(), decoded.picture.image.height()),
                  std::min(c.leastSide, 203));
        EXPECT_EQ(decoded.picture.image, expected);
    }

    // The limit is on what is decoded: a preview of a picture too large
    // to convert.
    QByteArray bytes = AsQt(cases[0].file);
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    const std::uint64_t limit = 60 * 40;
    EXPECT_EQ(decode::DecodeJpeg2000(buffer, limit).reason.id, ReasonId::TooLarge);
    const DecodeResult small = decode::DecodeJpeg2000Reduced(buffer, 40, limit);
    ASSERT_TRUE(small.ok) << small.reason;
    EXPECT_EQ(small.picture.image.size(), QSize(51, 33));
    EXPECT_EQ(decode::DecodeJpeg2000Reduced(buffer, 120, limit).reason.id, ReasonId::TooLarge);
}

TEST(DecodeJpeg2000, DamagedAndTooLargePictures) {
    testing::TempDir dir;
    const QImage picture = testing::Quadrants().convertToFormat(QImage::Format_RGB888);
    ASSERT_TRUE(picture.save(QString::fromStdString((dir / "q.ppm").string())));
    const Bytes file = testing::OpjCompressed(dir / "q.ppm", dir.path(), "q.jp2");
    ASSERT_FALSE(file.empty());

    // Refused from the header, before its pixels take memory.
    DecodeResult decoded = testing::DecodeBytes(AsQt(file), 0, 64 * 31);
    EXPECT_EQ(decoded.reason.id, ReasonId::TooLarge);

    // A header cut short, and a codestream cut in its main header.
    for (std::size_t keep : {std::size_t{40}, std::size_t{120}}) {
        decoded = DecodeBytes(AsQt(Bytes(file.begin(), file.begin() + keep)));
        EXPECT_FALSE(decoded.ok) << keep;
        EXPECT_EQ(decoded.reason.id, ReasonId::Damaged) << keep;
        EXPECT_FALSE(testing::ProbeBytes(AsQt(Bytes(file.begin(), file.begin() + keep))).ok);
    }
    // openjpeg's header holds about a kilobyte for each component of each
    // tile: a header declaring more of them than the file has bytes (each
    // codes a packet of one byte at least) is refused before openjpeg
    // reads it, so that a small file cannot take gigabytes. Tiled files of
    // a few components still open.
    const struct {
        int components;
        bool opens;
    } tiled[] = {{3, true}, {600, false}};
    for (const auto& c : tiled) {
        testing::CodestreamRecipe recipe;
        recipe.width = recipe.height = 256;
        recipe.tileSide = 64;
        recipe.components = c.components;
        const Bytes codestream = testing::HandMadeCodestream(recipe);
        if (!c.opens) {
            ASSERT_LT(codestream.size(), 16u * c.components);
        }
        // Alone, and in a JPX file, which JP2 readers do not show.
        testing::Jp2Recipe jpx;
        jpx.brand = "jpx ";
        jpx.compatible = {"jpx "};
        for (const Bytes& file : {codestream, testing::Jp2Of(codestream, jpx)}) {
            const HeaderInfo header = testing::ProbeBytes(AsQt(file));
            EXPECT_EQ(header.ok, c.opens) << c.components;
            if (!c.opens) {
                EXPECT_EQ(header.reason.id, ReasonId::Damaged);
                EXPECT_EQ(DecodeBytes(AsQt(file)).reason.id, ReasonId::Damaged);
            }
        }
    }
    // Cut in its data, openjpeg makes what it can of it: a picture of the
    // full size or none, never anything else.
    decoded = DecodeBytes(AsQt(Bytes(file.begin(), file.begin() + file.size() * 2 / 3)));
    if (decoded.ok) {
        EXPECT_EQ(decoded.picture.image.size(), picture.size());
    }
}

}  // namespace
}  // namespace quirelle
