// The decoder behind each row of the table of formats (picture_formats.h),
// kept apart from the table so that the names and signatures need neither
// Qt's image classes nor any codec library.
#pragma once

#include <cstdint>

#include "platform/decode/picture_decoder.h"
#include "platform/decode/picture_formats.h"

class QIODevice;

namespace quirelle {

// What reads a format. Plain functions, so that a row can point at a
// decoder that lives behind a library loaded on first use. They read the
// device from its start, as ProbePictureHeader and DecodePicture do.
struct FormatDecoder {
    HeaderInfo (*probe)(QIODevice& device);
    DecodeResult (*decode)(QIODevice& device, int frame, std::uint64_t pixelLimit);
    // For a format that decodes at a fraction of its size, what
    // DecodePictureSmall calls; null for the others, which decode whole.
    DecodeResult (*decodeSmall)(QIODevice& device, int leastSide, std::uint64_t pixelLimit) =
        nullptr;
    // The first picture as JpegPlanes where the file holds it so, else as
    // `decode` gives it; null for a format whose pictures never are.
    DecodeResult (*decodeJpegPlanes)(QIODevice& device, std::uint64_t pixelLimit) = nullptr;
};

// The decoder of `format`; null for a row that has none (a table the
// tests hold to one for every row).
const FormatDecoder* DecoderOf(const PictureFormat& format);

// The reader of files that carry no row's signature: Qt's own readers,
// which find the format by content.
const FormatDecoder& FallbackDecoder();

}  // namespace quirelle
