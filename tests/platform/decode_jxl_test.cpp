#include <gtest/gtest.h>
#include <QColorSpace>
#include <QTransform>

#include "platform/message_texts.h"
#include "tests/platform/decode_test_support.h"
#include "tests/support/jpeg_fixtures.h"

namespace quirelle {
namespace {

using testing::DecodeBytes;
using testing::ShowsQuadrants;

TEST(DecodeJxl, ComesUprightWithItsProfile) {
    const QByteArray adobe = QColorSpace(QColorSpace::AdobeRgb).iccProfile();
    // Orientation 8: the picture is shown turned a quarter anticlockwise;
    // 2: mirrored left to right.
    const struct {
        int orientation;
        QTransform shown;
        QSize size;
    } cases[] = {
        {8, QTransform().rotate(-90), {32, 64}},
        {2, QTransform::fromScale(-1, 1), {64, 32}},
    };
    for (const auto& c : cases) {
        const QByteArray jxl = testing::Jxl(testing::Quadrants(), c.orientation, adobe);
        const HeaderInfo header = testing::ProbeBytes(jxl);
        ASSERT_TRUE(header.ok) << header.reason;
        EXPECT_EQ(QSize(header.width, header.height), c.size) << c.orientation;
        const DecodeResult result = DecodeBytes(jxl);
        ASSERT_TRUE(result.ok) << result.reason;
        EXPECT_EQ(result.picture.image.colorSpace().primaries(), QColorSpace::Primaries::AdobeRgb);
        QImage asStored = result.picture.image;
        asStored.setColorSpace(QColorSpace());
        // Lossless: the stored values come back exactly.
        EXPECT_TRUE(ShowsQuadrants(asStored, c.shown, 0)) << c.orientation;
    }
}

TEST(DecodeJxl, LossyPicturesComeInSrgb) {
    // A lossy file holds its pixels in the codec's own space; the decoder
    // delivers them in sRGB, so a picture in Adobe RGB must come out with
    // the colours it had in sRGB terms.
    testing::TempDir dir;
    const auto png = dir / "adobe.png";
    const auto jxl = dir / "lossy.jxl";
    QImage source = testing::Quadrants();
    source.setColorSpace(QColorSpace::AdobeRgb);
    ASSERT_TRUE(source.save(QString::fromStdString(png.string())));
    ASSERT_TRUE(testing::Run("cjxl -d 0.5 " + png.string() + " " + jxl.string()));
    const DecodeResult result = DecodeBytes(testing::ReadFixture(jxl));
    ASSERT_TRUE(result.ok) << result.reason;
    QImage shown = result.picture.image;
    if (shown.colorSpace().isValid())
        shown.convertToColorSpace(QColorSpace::SRgb);
    QImage expected = source.convertToFormat(QImage::Format_RGB32);
    expected.convertToColorSpace(QColorSpace::SRgb);
    EXPECT_TRUE(testing::Near(shown.pixelColor(16, 8), expected.pixelColor(16, 8), 10));
    EXPECT_TRUE(testing::Near(shown.pixelColor(48, 24), expected.pixelColor(48, 24), 10));
}

TEST(DecodeJxl, ProbesALargeFileByItsHeader) {
    // Noise does not compress: the file is far longer than the part the
    // probe reads first.
    QImage noise(300, 200, QImage::Format_RGB32);
    std::uint32_t seed = 1;
    for (int y = 0; y < noise.height(); ++y) {
        for (int x = 0; x < noise.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            noise.setPixel(x, y, seed >> 8);
        }
    }
    const QByteArray jxl = testing::Jxl(noise, 6, {});
    ASSERT_GT(jxl.size(), 64 * 1024);
    const HeaderInfo header = testing::ProbeBytes(jxl);
    ASSERT_TRUE(header.ok) << header.reason;
    EXPECT_EQ(QSize(header.width, header.height), QSize(200, 300));
    EXPECT_EQ(header.bytesPerPixel, 3);
}

TEST(DecodeJxl, RefusesDamagedFiles) {
    const QByteArray jxl = testing::Jxl(testing::Quadrants(), 1, {});
    for (const qsizetype keep : {qsizetype{8}, jxl.size() / 2, jxl.size() - 4}) {
        const DecodeResult result = DecodeBytes(jxl.left(keep));
        EXPECT_FALSE(result.ok) << keep;
        EXPECT_EQ(ReasonText(result.reason),
                  "cannot be decoded: the picture is damaged or incomplete")
            << keep;
    }
    EXPECT_FALSE(DecodeBytes(jxl, 1).ok);
}

}  // namespace
}  // namespace quirelle
