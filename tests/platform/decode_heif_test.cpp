#include <gtest/gtest.h>
#include <QColorSpace>
#include <QFile>
#include <QTransform>

#include <libheif/heif.h>
#include <cstring>
#include <memory>

#include "tests/platform/decode_test_support.h"
#include "tests/support/jpeg_fixtures.h"

namespace quirelle {
namespace {

using testing::DecodeBytes;
using testing::ShowsQuadrants;

QByteArray AdobeRgbProfile() {
    return QColorSpace(QColorSpace::AdobeRgb).iccProfile();
}

heif_error Append(heif_context*, const void* data, size_t size, void* user) {
    static_cast<QByteArray*>(user)->append(static_cast<const char*>(data),
                                           static_cast<qsizetype>(size));
    return {heif_error_Ok, heif_suberror_Unspecified, ""};
}

// `picture` encoded as HEIC by libheif, with an orientation (irot/imir
// boxes) and, when given, an ICC profile.
QByteArray Heic(const QImage& picture, heif_orientation orientation, const QByteArray& icc) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    std::unique_ptr<heif_context, void (*)(heif_context*)> context(heif_context_alloc(),
                                                                   heif_context_free);
    heif_image* raw = nullptr;
    EXPECT_EQ(heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB,
                                heif_chroma_interleaved_RGB, &raw)
                  .code,
              heif_error_Ok);
    std::unique_ptr<heif_image, void (*)(const heif_image*)> image(raw, heif_image_release);
    heif_image_add_plane(image.get(), heif_channel_interleaved, rgb.width(), rgb.height(), 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(plane + y * stride, rgb.constScanLine(y), static_cast<size_t>(rgb.width()) * 3);
    if (!icc.isEmpty())
        heif_image_set_raw_color_profile(image.get(), "prof", icc.constData(),
                                         static_cast<size_t>(icc.size()));
    heif_encoder* encoder = nullptr;
    EXPECT_EQ(
        heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &encoder).code,
        heif_error_Ok);
    heif_encoder_set_lossy_quality(encoder, 95);
    heif_encoder_set_parameter(encoder, "chroma", "444");
    std::unique_ptr<heif_encoding_options, void (*)(heif_encoding_options*)> options(
        heif_encoding_options_alloc(), heif_encoding_options_free);
    options->image_orientation = orientation;
    EXPECT_EQ(
        heif_context_encode_image(context.get(), image.get(), encoder, options.get(), nullptr).code,
        heif_error_Ok);
    heif_encoder_release(encoder);
    QByteArray out;
    heif_writer writer{1, Append};
    EXPECT_EQ(heif_context_write(context.get(), &writer, &out).code, heif_error_Ok);
    return out;
}

TEST(DecodeHeif, TheBuildCarriesTheDecoders) {
    EXPECT_TRUE(heif_have_decoder_for_format(heif_compression_HEVC));
    EXPECT_TRUE(heif_have_decoder_for_format(heif_compression_AV1));
}

TEST(DecodeHeif, HeicComesUprightWithItsProfile) {
    const QByteArray heic =
        Heic(testing::Quadrants(), heif_orientation_rotate_90_cw, AdobeRgbProfile());
    const HeaderInfo header = testing::ProbeBytes(heic);
    ASSERT_TRUE(header.ok) << header.reason;
    EXPECT_EQ(header.width, 32u);
    EXPECT_EQ(header.height, 64u);
    const DecodeResult result = DecodeBytes(heic);
    ASSERT_TRUE(result.ok) << result.reason;
    // The pixels keep Adobe RGB values: the profile goes with them, and
    // read through it they show the source's colours in sRGB terms only
    // after conversion, so the source is compared in the same space.
    EXPECT_EQ(result.picture.image.colorSpace().primaries(), QColorSpace::Primaries::AdobeRgb);
    QImage asStored = result.picture.image.convertToFormat(QImage::Format_RGB32);
    asStored.setColorSpace(QColorSpace());
    EXPECT_TRUE(ShowsQuadrants(asStored, QTransform().rotate(90), 16));
    EXPECT_EQ(result.picture.frameCount, 1);
    EXPECT_FALSE(DecodeBytes(heic, 1).ok);
}

TEST(DecodeHeif, AvifComesUprightWithItsProfile) {
    testing::TempDir dir;
    const auto png = dir / "source.png";
    const auto icc = dir / "adobe.icc";
    const auto avif = dir / "turned.avif";
    ASSERT_TRUE(testing::Quadrants().save(QString::fromStdString(png.string())));
    QFile profile(QString::fromStdString(icc.string()));
    ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
    profile.write(AdobeRgbProfile());
    profile.close();
    // irot 1 turns a quarter anticlockwise; imir 1 then mirrors left to right.
    ASSERT_TRUE(testing::Run("avifenc -s 10 --min 0 --max 8 --yuv 444 --irot 1 --imir 1 --icc " +
                             icc.string() + " " + png.string() + " " + avif.string()));
    const DecodeResult result = DecodeBytes(testing::ReadFixture(avif));
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_EQ(result.picture.image.colorSpace().primaries(), QColorSpace::Primaries::AdobeRgb);
    QImage asStored = result.picture.image.convertToFormat(QImage::Format_RGB32);
    asStored.setColorSpace(QColorSpace());
    EXPECT_TRUE(
        ShowsQuadrants(asStored, QTransform().rotate(-90) * QTransform::fromScale(-1, 1), 16));
}

TEST(DecodeHeif, RefusesDamagedFiles) {
    const QByteArray heic = Heic(testing::Quadrants(), heif_orientation_normal, {});
    for (const qsizetype keep : {qsizetype{24}, heic.size() / 2, heic.size() - 40}) {
        const DecodeResult result = DecodeBytes(heic.left(keep));
        EXPECT_FALSE(result.ok) << keep;
        EXPECT_EQ(result.failure, DecodeFailure::Picture) << keep << ": " << result.reason;
    }
}

}  // namespace
}  // namespace quirelle
