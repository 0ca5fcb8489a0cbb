// From decoded pixels to the staged image stream: the one place that picks
// the encoding and its settings for every decoder.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/decode/picture_decoder.h"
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

// What EncodeJpegPlanes holds beside the planes, in bytes a pixel: the
// JPEG in memory.
double JpegPlanesEncodingBytesPerPixel();

// Whether a conversion with `options` may take its picture as JpegPlanes:
// it keeps the colours and may store a JPEG.
bool TakesJpegPlanes(const ConversionOptions& options);

// Whether a picture of this size is written from its planes at all: its
// sides are those of a picture EncodePicture would store as 4:2:0 JPEG.
bool JpegPlanesFit(std::uint64_t width, std::uint64_t height);

// Writes a picture decoded as JpegPlanes to `target` as the JPEG
// EncodePicture would choose for it, straight from its planes (4:2:0, the
// chroma of other subsampling averaged down as libjpeg does). Nullopt when
// that choice needs the pixels (the planes are then left alone, and the
// picture is to be decoded as an image and given to EncodePicture): a side
// under 64 or too long for JPEG, or, under Compression::Auto, no more
// colours than a palette's worth (see HasMoreColoursThan).
std::optional<ConversionResult> EncodeJpegPlanes(const JpegPlanes& planes, const FileAt& target,
                                                 const ConversionOptions& options);

}  // namespace quirelle
