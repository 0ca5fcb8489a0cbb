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

TEST(DecodeHeif, TheBuildCarriesTheDecoders) {
    EXPECT_TRUE(heif_have_decoder_for_format(heif_compression_HEVC));
    EXPECT_TRUE(heif_have_decoder_for_format(heif_compression_AV1));
}

TEST(DecodeHeif, HeicComesUprightWithItsProfile) {
    const QByteArray heic = testing::Heic(testing::Quadrants(), 6, testing::AdobeRgbProfile());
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
    profile.write(testing::AdobeRgbProfile());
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
    const QByteArray heic = testing::Heic(testing::Quadrants(), 1, {});
    for (const qsizetype keep : {qsizetype{24}, heic.size() / 2, heic.size() - 40}) {
        const DecodeResult result = DecodeBytes(heic.left(keep));
        EXPECT_FALSE(result.ok) << keep;
        EXPECT_EQ(result.failure, DecodeFailure::Picture) << keep << ": " << result.reason;
    }
}

}  // namespace
}  // namespace quirelle
