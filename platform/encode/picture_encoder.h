// From decoded pixels to the staged image stream: the one place that picks
// the encoding and its settings for every decoder.
#pragma once

#include <filesystem>

#include "platform/image_converter.h"

class QImage;

namespace quirelle {

// What EncodePicture holds at its peak beside a decoded image of `format`
// (a QImage::Format; Format_Invalid when unknown), in bytes a pixel: the
// copies it makes to lay the picture over white or to give the encoder a
// format it takes, and the encoder's output (a JPEG in memory; Flate goes
// to its file in pieces).
double EncodingBytesPerPixel(int format, bool lossless);

// Brings `image` into sRGB, lays it over white, and writes it to `target`
// as options.compression chooses (see Compression): Group 4 for two
// colours, zlib data, or a JPEG at options.quality, with full-resolution
// colour when the picture is small (under 64 pixels on a side) or
// `palette` says its colours come from a palette. A side too long for a
// JPEG always gives zlib data. options.colour may first make it grey, or
// black and white by an adaptive threshold whose window follows `dpi` (the
// resolution the file states, 0 for none), always stored as Group 4. `image` is consumed. When ok,
// `image` of the result declares the stream; dpi and frame count are the caller's to set.
ConversionResult EncodePicture(QImage image, bool palette, double dpi, const FileAt& target,
                               const ConversionOptions& options);

}  // namespace quirelle
