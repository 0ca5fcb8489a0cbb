// Encoding decoded pixels as the JPEG the PDF writer embeds directly:
// baseline, JFIF header, no metadata.
#pragma once

#include <filesystem>

#include "platform/decode/picture_decoder.h"
#include "platform/image_converter.h"

class QImage;

namespace quirelle {

// libjpeg refuses larger frames (JPEG_MAX_DIMENSION).
inline constexpr int kMaxJpegSide = 65500;

struct JpegSettings {
    int quality = 75;  // 1..100; values outside are clamped
    // Full-resolution chroma (4:4:4) instead of 4:2:0, for pictures whose
    // colours sit in single pixels: tiny ones and palette ones.
    bool fullChroma = false;
};

// Encodes `image` (one component when the picture is greyscale) and writes
// it to `target` as a staged file (see WriteStagedFile), so a failure
// leaves nothing at `target`. When ok, `image` of the result declares the
// stream (Dct, size, components, length). Transparent pixels must already
// have been laid over a background: any alpha channel is ignored here. A
// side above kMaxJpegSide is refused as a Picture failure.
// The bytes a pixel of the copy WriteJpegFile makes of an image of
// `format` (a QImage::Format) before encoding it: 0 when it encodes the
// image as it is.
int JpegCopyBytesPerPixel(int format);

ConversionResult WriteJpegFile(const QImage& image, const FileAt& target,
                               const JpegSettings& settings = {});

// Encodes a picture's YCbCr planes at `quality` as 4:2:0 (4:4:4 and 4:2:2
// chroma averaged down as libjpeg would from RGB), without turning them
// into RGB, and stages the JPEG as WriteJpegFile does.
ConversionResult WriteJpegPlanes(const JpegPlanes& planes, const FileAt& target, int quality);

}  // namespace quirelle
