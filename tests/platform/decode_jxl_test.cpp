#include <gtest/gtest.h>
#include <QColorSpace>
#include <QTransform>

#include <jxl/encode.h>
#include <memory>

#include "tests/platform/decode_test_support.h"
#include "tests/support/jpeg_fixtures.h"

namespace quirelle {
namespace {

using testing::DecodeBytes;
using testing::ShowsQuadrants;

// `picture` encoded losslessly by libjxl with an orientation (1..8, as in
// EXIF) and, when given, an ICC profile.
QByteArray Jxl(const QImage& picture, int orientation, const QByteArray& icc) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    std::unique_ptr<JxlEncoder, void (*)(JxlEncoder*)> encoder(JxlEncoderCreate(nullptr),
                                                               JxlEncoderDestroy);
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = static_cast<uint32_t>(rgb.width());
    info.ysize = static_cast<uint32_t>(rgb.height());
    info.bits_per_sample = 8;
    info.num_color_channels = 3;
    info.uses_original_profile = JXL_TRUE;
    info.orientation = static_cast<JxlOrientation>(orientation);
    EXPECT_EQ(JxlEncoderSetBasicInfo(encoder.get(), &info), JXL_ENC_SUCCESS);
    if (icc.isEmpty()) {
        JxlColorEncoding srgb;
        JxlColorEncodingSetToSRGB(&srgb, JXL_FALSE);
        JxlEncoderSetColorEncoding(encoder.get(), &srgb);
    } else {
        EXPECT_EQ(JxlEncoderSetICCProfile(encoder.get(),
                                          reinterpret_cast<const uint8_t*>(icc.constData()),
                                          static_cast<size_t>(icc.size())),
                  JXL_ENC_SUCCESS);
    }
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder.get(), nullptr);
    JxlEncoderSetFrameLossless(settings, JXL_TRUE);
    const JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN,
                                static_cast<size_t>(rgb.bytesPerLine())};
    EXPECT_EQ(JxlEncoderAddImageFrame(settings, &format, rgb.constBits(),
                                      static_cast<size_t>(rgb.sizeInBytes())),
              JXL_ENC_SUCCESS);
    JxlEncoderCloseInput(encoder.get());
    QByteArray out(4096, '\0');
    size_t used = 0;
    for (;;) {
        auto* next = reinterpret_cast<uint8_t*>(out.data()) + used;
        size_t room = static_cast<size_t>(out.size()) - used;
        const JxlEncoderStatus status = JxlEncoderProcessOutput(encoder.get(), &next, &room);
        used = static_cast<size_t>(next - reinterpret_cast<uint8_t*>(out.data()));
        if (status != JXL_ENC_NEED_MORE_OUTPUT) {
            EXPECT_EQ(status, JXL_ENC_SUCCESS);
            break;
        }
        out.resize(out.size() * 2);
    }
    out.truncate(static_cast<qsizetype>(used));
    return out;
}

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
        const QByteArray jxl = Jxl(testing::Quadrants(), c.orientation, adobe);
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

TEST(DecodeJxl, RefusesDamagedFiles) {
    const QByteArray jxl = Jxl(testing::Quadrants(), 1, {});
    for (const qsizetype keep : {qsizetype{8}, jxl.size() / 2, jxl.size() - 4}) {
        const DecodeResult result = DecodeBytes(jxl.left(keep));
        EXPECT_FALSE(result.ok) << keep;
        EXPECT_EQ(result.reason, "cannot be decoded: the picture is damaged or incomplete") << keep;
    }
    EXPECT_FALSE(DecodeBytes(jxl, 1).ok);
}

}  // namespace
}  // namespace quirelle
