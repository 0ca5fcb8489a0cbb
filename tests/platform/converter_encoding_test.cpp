// What the converter makes of a picture's pixels: colours into sRGB, JPEG
// chroma by picture, lossless streams that decode back exactly.
#include <gtest/gtest.h>
#include <QColorSpace>
#include <QImage>

#include <cmath>

#include "platform/qt_image_converter.h"
#include "tests/platform/image_stream.h"
#include "tests/platform/picture_fixtures.h"

namespace quirelle {
namespace {

using testing::Bytes;
using testing::Encoded;
using testing::Pattern;
using testing::PngSpec;
using testing::Solid;

ConversionOptions Lossless() {
    ConversionOptions options;
    options.lossless = true;
    return options;
}

// A grey PNG whose samples are linear light (gAMA 1.0), as scanners and
// renderers write them.
Bytes LinearGreyPng(unsigned char value) {
    PngSpec spec;
    spec.width = spec.height = 8;
    spec.colourType = 0;
    Bytes gamma;
    testing::PutBig32(gamma, 100000);
    spec.chunks = {{"gAMA", gamma}};
    spec.samples.assign(64, value);
    return MakePng(spec);
}

class EncodingTest : public ::testing::Test {
protected:
    // Converts the picture and reads the staged stream back as a PDF reader
    // would; a null image when that failed (the test has failed then too).
    QImage Convert(const std::string& name, const Bytes& bytes,
                   const ConversionOptions& options = {}) {
        const auto source = dir / name;
        testing::WriteFileBytes(source, bytes);
        result = converter.Convert(source, target, options);
        EXPECT_TRUE(result.ok) << result.reason;
        if (!result.ok)
            return {};
        stream = testing::ReadFileBytes(target);
        std::string error;
        QImage decoded = testing::DecodeImageStream(stream, result.image, &error);
        EXPECT_FALSE(decoded.isNull()) << error;
        return decoded;
    }

    testing::TempDir dir;
    testing::TempDir outDir;
    std::filesystem::path target = outDir / "001.jpg";
    QtImageConverter converter;
    ConversionResult result;
    Bytes stream;
};

TEST_F(EncodingTest, TurnsEveryColourSpaceIntoSrgb) {
    QImage adobe = Solid(16, 16, QColor(200, 30, 30));
    adobe.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    // Linear 120/255 is sRGB 0.715; Adobe RGB's (200, 30, 30) lies at
    // sRGB (233, 24, 24): worked out from the spaces' primaries and curves.
    struct Case {
        const char* name;
        Bytes bytes;
        QColor expected;
    } cases[] = {
        {"linear-grey.png", LinearGreyPng(120), QColor(182, 182, 182)},
        {"adobe.png", Encoded(adobe, "PNG"), QColor(233, 24, 24)},
        // Without a stated space the samples are sRGB already.
        {"plain.png", Encoded(Solid(16, 16, QColor(200, 30, 30)), "PNG"), QColor(200, 30, 30)},
    };
    for (const auto& c : cases) {
        for (bool lossless : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (lossless ? " lossless" : " JPEG"));
            const QImage page =
                Convert(c.name, c.bytes, lossless ? Lossless() : ConversionOptions{});
            ASSERT_FALSE(page.isNull());
            EXPECT_LE(
                testing::LargestDifference(page, Solid(page.width(), page.height(), c.expected)),
                lossless ? 2 : 6);
            EXPECT_TRUE(result.image.iccProfile.empty());
        }
    }
}

TEST_F(EncodingTest, KeepsFullColourResolutionForSmallAndPalettePictures) {
    // Four colours in four pixels: at 4:2:0 they blend into one (a channel
    // 255 off); at 4:4:4 only quantisation is left (57 at quality 75).
    QImage tiny(2, 2, QImage::Format_RGB32);
    tiny.setPixel(0, 0, qRgb(255, 0, 0));
    tiny.setPixel(1, 0, qRgb(0, 255, 0));
    tiny.setPixel(0, 1, qRgb(0, 0, 255));
    tiny.setPixel(1, 1, qRgb(255, 255, 0));
    const QImage stripes = [] {
        QImage image(200, 200, QImage::Format_Indexed8);
        image.setColorTable({qRgb(255, 0, 0), qRgb(0, 0, 255)});
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                image.setPixel(x, y, (x / 2) % 2);
        return image;
    }();
    struct Case {
        const char* name;
        QImage picture;
        int sampling;
        int tolerance;
    } cases[] = {
        {"tiny.png", tiny, 1, 64},
        {"tiny-palette.png", tiny.convertToFormat(QImage::Format_Indexed8), 1, 64},
        {"strip.png", Pattern(300, 63), 1, 255},
        {"stripes-palette.png", stripes, 1, 255},
        {"photo.png", Pattern(300, 200), 2, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage page = Convert(c.name, Encoded(c.picture, "PNG"));
        ASSERT_FALSE(page.isNull());
        EXPECT_EQ(result.image.filter, PdfImageFilter::Dct);
        EXPECT_EQ(testing::JpegLumaSampling(stream), c.sampling);
        EXPECT_LE(testing::LargestDifference(page, c.picture), c.tolerance);
    }
}

TEST_F(EncodingTest, QualityTradesSizeForFidelity) {
    const Bytes png = Encoded(Pattern(256, 256), "PNG");
    ConversionOptions low;
    low.quality = 10;
    ConversionOptions high;
    high.quality = 95;
    const QImage lowPage = Convert("a.png", png, low);
    const std::size_t lowSize = stream.size();
    const QImage highPage = Convert("a.png", png, high);
    ASSERT_FALSE(lowPage.isNull());
    ASSERT_FALSE(highPage.isNull());
    EXPECT_LT(lowSize * 2, stream.size());
    EXPECT_LT(testing::LargestDifference(highPage, Pattern(256, 256)),
              testing::LargestDifference(lowPage, Pattern(256, 256)));
}

TEST_F(EncodingTest, LosslessStreamsGiveBackEverySample) {
    QImage alpha = Pattern(40, 30, QImage::Format_ARGB32);
    for (int x = 0; x < 40; ++x)
        alpha.setPixelColor(x, 5, QColor(0, 0, 0, 0));
    QImage overWhite = alpha.convertToFormat(QImage::Format_RGB32);
    for (int x = 0; x < 40; ++x)
        overWhite.setPixel(x, 5, qRgb(255, 255, 255));
    const QImage grey = Pattern(33, 17, QImage::Format_Grayscale8);
    QImage deep = Pattern(20, 20, QImage::Format_RGBX64);
    struct Case {
        const char* name;
        Bytes bytes;
        QImage expected;
        int components;
        bool indexed;
    } cases[] = {
        {"rgb.bmp", Encoded(Pattern(41, 23), "BMP"), Pattern(41, 23), 3, false},
        {"grey.tif", Encoded(grey, "TIFF"), grey, 1, false},
        {"alpha.png", Encoded(alpha, "PNG"), overWhite, 3, false},
        {"sixteen.tif", Encoded(deep, "TIFF"), deep.convertToFormat(QImage::Format_RGB32), 3,
         false},
        {"palette.bmp", Encoded(Pattern(16, 16).convertToFormat(QImage::Format_Indexed8), "BMP"),
         Pattern(16, 16).convertToFormat(QImage::Format_Indexed8), 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage page = Convert(c.name, c.bytes, Lossless());
        ASSERT_FALSE(page.isNull());
        EXPECT_EQ(result.image.filter, PdfImageFilter::Flate);
        EXPECT_EQ(result.image.predictor, 15);
        EXPECT_EQ(result.image.bitsPerComponent, 8);
        EXPECT_EQ(result.image.components, c.components);
        EXPECT_EQ(result.image.palette.empty(), !c.indexed);
        EXPECT_EQ(testing::LargestDifference(page, c.expected), 0);
    }
}

TEST_F(EncodingTest, PicturesTooWideForAJpegGoInLosslessly) {
    for (int width : {65500, 65501, 65535}) {
        SCOPED_TRACE(width);
        const QImage line = Pattern(width, 2);
        const QImage page = Convert("line.png", Encoded(line, "PNG"));
        ASSERT_FALSE(page.isNull());
        EXPECT_EQ(result.image.filter, width > 65500 ? PdfImageFilter::Flate : PdfImageFilter::Dct);
        if (width > 65500) {
            EXPECT_EQ(testing::LargestDifference(page, line), 0);
        }
    }
}

}  // namespace
}  // namespace quirelle
