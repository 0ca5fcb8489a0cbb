#include "platform/encode/picture_encoder.h"

#include <QImage>

#include <algorithm>

#include "platform/colour.h"
#include "platform/encode/flate_writer.h"
#include "platform/encode/staged_file.h"
#include "platform/jpeg_writer.h"

namespace quirelle {
namespace {

// Below this on either side, 4:2:0 chroma would blur colours across a
// large share of the picture.
constexpr int kFullChromaBelow = 64;

}  // namespace

ConversionResult EncodePicture(QImage image, bool palette, const FileAt& target,
                               const ConversionOptions& options) {
    if (image.isNull())
        return PictureFailure(ReasonId::NoPixels);
    if (!ConvertToSrgb(image) || !LayOverWhite(image))
        return MemoryFailure();
    if (options.lossless || image.width() > kMaxJpegSide || image.height() > kMaxJpegSide)
        return WriteFlateFile(image, target);
    JpegSettings settings;
    settings.quality = options.quality;
    settings.fullChroma = palette || std::min(image.width(), image.height()) < kFullChromaBelow;
    return WriteJpegFile(image, target, settings);
}

}  // namespace quirelle
