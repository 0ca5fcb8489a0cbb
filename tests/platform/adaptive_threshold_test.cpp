// Black and white from a photo of a page under uneven light.
#include "platform/encode/adaptive_threshold.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/qt_image_converter.h"
#include "tests/platform/bilevel_fixtures.h"
#include "tests/platform/image_stream.h"

namespace quirelle {
namespace {

using testing::Bitmap;

// The text of `text` photographed: paper lit from the right, deep in
// shadow on the left (the ink there lighter than the paper on the right),
// with the grain of a camera.
QImage Photographed(const Bitmap& text) {
    QImage photo(static_cast<int>(text.width), static_cast<int>(text.height),
                 QImage::Format_Grayscale8);
    std::mt19937 random(3);
    std::normal_distribution<double> grain(0, 4);
    for (int y = 0; y < photo.height(); ++y) {
        uchar* line = photo.scanLine(y);
        for (int x = 0; x < photo.width(); ++x) {
            const double paper = 70 + 165.0 * x / photo.width() + 10.0 * y / photo.height();
            const double level = (text.At(x, y) ? 0.35 * paper : paper) + grain(random);
            line[x] = static_cast<uchar>(std::clamp(level, 0.0, 255.0));
        }
    }
    return photo;
}

// The share of pixels where `bits` (1 black) and the Mono image differ.
double Wrong(const Bitmap& bits, const QImage& mono) {
    std::size_t wrong = 0;
    for (std::uint32_t y = 0; y < bits.height; ++y)
        for (std::uint32_t x = 0; x < bits.width; ++x)
            wrong +=
                bits.At(x, y) != (mono.pixelIndex(static_cast<int>(x), static_cast<int>(y)) == 1);
    return static_cast<double>(wrong) / (bits.width * bits.height);
}

TEST(AdaptiveThreshold, TheWindowFollowsTheResolution) {
    EXPECT_EQ(ThresholdWindow(2480, 3508, 300), 39) << "an eighth of an inch at 300 dpi";
    EXPECT_EQ(ThresholdWindow(4960, 7016, 600), 75);
    // A phone's 72 dpi is no page's: the picture is taken to be one.
    EXPECT_EQ(ThresholdWindow(3000, 4000, 72), 45);
    EXPECT_EQ(ThresholdWindow(3000, 4000, 0), 45);
    EXPECT_EQ(ThresholdWindow(120, 90, 0), 15) << "never below a few strokes";
}

TEST(AdaptiveThreshold, ShadowsGoAndTheTextStays) {
    const Bitmap text = testing::TextLike(600, 400, 11);
    const QImage photo = Photographed(text);
    const QImage bits = AdaptiveThreshold(photo, ThresholdWindow(600, 400, 150));
    ASSERT_FALSE(bits.isNull());
    EXPECT_EQ(bits.format(), QImage::Format_Mono);
    EXPECT_LT(Wrong(text, bits), 0.01);
    // One threshold for the whole page blackens the shadow instead.
    QImage global(photo.width(), photo.height(), QImage::Format_Mono);
    global.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            global.setPixel(x, y, photo.pixelColor(x, y).red() < 128 ? 1 : 0);
    EXPECT_GT(Wrong(text, global), 0.2);
}

TEST(AdaptiveThreshold, TheConverterStoresBlackAndWhiteAsGroupFourAndGreyAsGrey) {
    const Bitmap text = testing::TextLike(300, 200, 12);
    QImage colour = Photographed(text).convertToFormat(QImage::Format_RGB32);
    // A tint, which grey takes away.
    for (int y = 0; y < colour.height(); ++y)
        for (int x = 0; x < colour.width(); ++x) {
            const QRgb p = colour.pixel(x, y);
            colour.setPixel(x, y, qRgb(qRed(p), qGreen(p), std::min(255, qBlue(p) + 20)));
        }
    testing::TempDir dir;
    const auto source = dir / "page.png";
    ASSERT_TRUE(colour.save(QString::fromStdString(source.string()), "PNG"));
    QtImageConverter converter;
    ConversionOptions options;
    options.colour = ColourMode::BlackAndWhite;
    ConversionResult result = converter.Convert(source, dir / "bw", options);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.image.filter, PdfImageFilter::CcittG4);
    EXPECT_TRUE(result.image.palette.empty());
    std::string error;
    const QImage shown =
        testing::DecodeImageStream(testing::ReadFileBytes(dir / "bw"), result.image, &error);
    ASSERT_FALSE(shown.isNull()) << error;
    QImage mono(shown.width(), shown.height(), QImage::Format_Mono);
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            mono.setPixel(x, y, qRed(shown.pixel(x, y)) < 128 ? 1 : 0);
    EXPECT_LT(Wrong(text, mono), 0.02);

    options.colour = ColourMode::Grey;
    options.compression = Compression::Lossless;
    result = converter.Convert(source, dir / "grey", options);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.image.filter, PdfImageFilter::Flate);
    EXPECT_EQ(result.image.components, 1);
}

}  // namespace
}  // namespace quirelle
