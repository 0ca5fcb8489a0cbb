#include "platform/encode/picture_encoder.h"

#include <QImage>

#include <algorithm>

#include "platform/colour.h"
#include "platform/encode/adaptive_threshold.h"
#include "platform/encode/bilevel_writer.h"
#include "platform/encode/colour_count.h"
#include "platform/encode/flate_writer.h"
#include "platform/encode/staged_file.h"
#include "platform/jpeg_writer.h"

namespace quirelle {
namespace {

// Below this on either side, 4:2:0 chroma would blur colours across a
// large share of the picture; Automatic stores such pictures without loss.
constexpr int kSmallSide = 64;
// Automatic: a palette's worth of colours is a drawing, a screenshot or
// an icon, which JPEG blurs and makes larger.
constexpr int kFewColours = 256;
// A grey picture of more levels than 4-bit grey holds, and no palette, is
// a photograph or a scan: only the count of colours tells a colour
// drawing from a photograph.
constexpr int kFewGreyLevels = 16;

// What Automatic does with a picture that is not of two colours.
bool AutoLossless(const QImage& image, bool palette, const ColourCount& count) {
    if (palette || std::min(image.width(), image.height()) < kSmallSide)
        return true;
    if (count.kind != ColourKind::Few)
        return false;
    return !count.grey || count.colours.size() <= static_cast<std::size_t>(kFewGreyLevels);
}

// The JPEG in memory (its buffer is sized for the worst case, but only
// what is written takes memory): colour noise at quality 75 and photos at
// quality 100 stay below this.
constexpr double kJpegColourBytes = 0.6;
constexpr double kJpegGreyBytes = 0.3;
// zlib's window and the pieces on their way to the file, spread over a
// picture of a few megapixels.
constexpr double kFlateBytes = 0.1;

}  // namespace

double EncodingBytesPerPixel(int format, bool lossless) {
    const auto f = static_cast<QImage::Format>(format);
    if (f <= QImage::Format_Invalid || f >= QImage::NImageFormats)
        return 4 + 4 + (lossless ? kFlateBytes : kJpegColourBytes);
    double bytes = 0;
    int encoded = format;
    if (!LaysOverWhiteInPlace(format)) {
        bytes += 4;
        encoded = QImage::Format_ARGB32;
    }
    if (lossless)
        return bytes + FlateCopyBytesPerPixel(encoded) + kFlateBytes;
    const bool grey = f == QImage::Format_Grayscale8 || f == QImage::Format_Grayscale16;
    return bytes + JpegCopyBytesPerPixel(encoded) + (grey ? kJpegGreyBytes : kJpegColourBytes);
}

ConversionResult EncodePicture(QImage image, bool palette, double dpi, const FileAt& target,
                               const ConversionOptions& options) {
    if (image.isNull())
        return PictureFailure(ReasonId::NoPixels);
    if (!ConvertToSrgb(image) || !LayOverWhite(image))
        return MemoryFailure();
    if (options.colour != ColourMode::Keep) {
        image = GreyImage(image);
        if (image.isNull())
            return MemoryFailure();
        palette = false;
    }
    if (options.colour == ColourMode::BlackAndWhite) {
        const QImage bits =
            AdaptiveThreshold(image, ThresholdWindow(image.width(), image.height(), dpi));
        if (bits.isNull())
            return MemoryFailure();
        ColourCount count;
        count.kind = ColourKind::BlackAndWhite;
        count.colours = {qRgb(255, 255, 255), qRgb(0, 0, 0)};
        count.grey = true;
        return WriteG4File(bits, count, target);
    }
    const bool tooLongForJpeg = image.width() > kMaxJpegSide || image.height() > kMaxJpegSide;
    bool lossless = tooLongForJpeg;
    if (options.compression != Compression::Jpeg) {
        // Lossless only asks whether there are two colours: counting stops
        // at the third.
        const bool autoChoice = options.compression == Compression::Auto;
        const ColourCount count = CountColours(image, autoChoice ? kFewColours : 2);
        if (count.kind == ColourKind::BlackAndWhite || count.kind == ColourKind::TwoColours)
            return WriteG4File(image, count, target);
        lossless = lossless || !autoChoice || AutoLossless(image, palette, count);
    }
    if (lossless)
        return WriteFlateFile(image, target);
    JpegSettings settings;
    settings.quality = options.quality;
    settings.fullChroma = palette || std::min(image.width(), image.height()) < kSmallSide;
    return WriteJpegFile(image, target, settings);
}

double JpegPlanesEncodingBytesPerPixel() {
    return kJpegColourBytes;
}

bool TakesJpegPlanes(const ConversionOptions& options) {
    return options.colour == ColourMode::Keep && options.compression != Compression::Lossless;
}

bool JpegPlanesFit(std::uint64_t width, std::uint64_t height) {
    return std::min(width, height) >= std::uint64_t{kSmallSide} &&
           std::max(width, height) <= std::uint64_t{kMaxJpegSide};
}

std::optional<ConversionResult> EncodeJpegPlanes(const JpegPlanes& planes, const FileAt& target,
                                                 const ConversionOptions& options) {
    if (!TakesJpegPlanes(options) || planes.width <= 0 || planes.height <= 0 ||
        !JpegPlanesFit(static_cast<std::uint64_t>(planes.width),
                       static_cast<std::uint64_t>(planes.height)))
        return std::nullopt;
    if (options.compression == Compression::Auto && !HasMoreColoursThan(planes, kFewColours))
        return std::nullopt;
    return WriteJpegPlanes(planes, target, options.quality);
}

}  // namespace quirelle
