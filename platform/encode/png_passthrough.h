// Putting a PNG into the PDF without decoding it: its IDAT data already
// is a zlib stream of PNG-predicted rows, which is what a Flate image with
// /Predictor 15 holds.
#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/image_converter.h"

class QIODevice;

namespace quirelle {

enum class PassthroughOutcome {
    Taken,       // `result` declares the stream and names its ranges of the file
    Unsuitable,  // not such a PNG, or damaged: decode it instead
};

struct PngPassthrough {
    PassthroughOutcome outcome = PassthroughOutcome::Unsuitable;
    ConversionResult result;
};

// Takes the concatenated IDAT data of the PNG in `device` (read from its
// start) as it lies in the file, its chunks' data as the result's
// sourceRanges (the caller fills in which file), when a PDF reader shows that data as
// the PNG looks: not interlaced, grey, RGB or palette of at most 8 bits,
// without tRNS, without EXIF data (which may turn the picture), and in
// sRGB (no gAMA/cHRM saying otherwise) or with an ICC profile of its own,
// which `result.image.iccProfile` then carries (palette pictures with a
// profile are decoded instead). The chunks' CRCs are checked and the data
// is inflated as it is read, a piece at a time (neither it nor its rows is
// held whole), so a damaged PNG is Unsuitable, never copied.
// A PNG of more than `pixelLimit` pixels is Unsuitable too, so that the
// decoder refuses it as it refuses every other picture of that size. A
// PNG of two colours (1-bit grey, a palette of two) is Unsuitable, for
// Group 4; so is, under Compression::Auto, one that is neither a palette
// picture nor grey of at most 4 bits, whose colours decide.
PngPassthrough PassPngThrough(QIODevice& device, std::uint64_t pixelLimit,
                              Compression compression = Compression::Lossless);

}  // namespace quirelle
