// JPEG 2000 (JP2 files and raw codestreams) through openjpeg, the library
// PDF readers decode it with: for the preview, the status marks and the
// pictures that are converted rather than kept as they are.
#pragma once

#include <QByteArray>

#include <cstdint>

#include "platform/decode/picture_decoder.h"

class QIODevice;

namespace quirelle::decode {

HeaderInfo ProbeJpeg2000(QIODevice& device);
// Grayscale8/16, RGB888, RGBA8888 (alpha not premultiplied) or
// RGBX64/RGBA64: each component scaled to 8 bits, or to 16 when one has
// more than 8; sYCC turned into RGB, CMYK into RGB the way a printer's
// inks would show, components past the colours and alpha left out. The
// JP2's ICC profile is the image's colour space, its resolution box the
// resolution.
DecodeResult DecodeJpeg2000(QIODevice& device, std::uint64_t pixelLimit);
// The same at the coarsest of the codestream's resolutions (a half, a
// quarter, ... of each side) whose longer side still has `leastSide`
// pixels, for a preview: openjpeg leaves the finer levels' code-blocks
// undecoded, so a photo is read in a fraction of the time and memory.
// `pixelLimit` bounds the pixels decoded; the picture's own size is in the
// result's width and height.
DecodeResult DecodeJpeg2000Reduced(QIODevice& device, int leastSide, std::uint64_t pixelLimit);

}  // namespace quirelle::decode
