/*
 * Chooses a decoder from the file's first bytes and hands the probe or decode on to it. Files of
 * unknown format, and formats without a decoder of their own, go to the fallback.
 */
#include "platform/decode/picture_decoder.h"

#include <QIODevice>

#include "platform/decode/decode_support.h"
#include "platform/decode/format_decoders.h"

namespace quirelle {
namespace {

const PictureFormat* FormatOf(QIODevice& device) {
    return SniffPictureFormat(decode::Head(device, kSniffBytes));
}

const FormatDecoder& DecoderOf(const PictureFormat* format) {
    const FormatDecoder* own = format ? DecoderOf(*format) : nullptr;
    return own ? *own : FallbackDecoder();
}

}  // namespace

HeaderInfo ProbePictureHeader(QIODevice& device) {
    return DecoderOf(FormatOf(device)).probe(device);
}

DecodeResult DecodePicture(QIODevice& device, int frame, std::uint64_t pixelLimit,
                           DecodeInto into) {
    const PictureFormat* format = FormatOf(device);
    // A format of one picture (the primary image of a HEIF file, the first
    // frame of a JPEG XL animation) has no other to give.
    if (frame != 0 && format && format->frames == Frames::One)
        return decode::NoSuchFrame(frame);
    const FormatDecoder& decoder = DecoderOf(format);
    // Planes are a wish, not a promise: for a later frame, or a decoder without this function, the
    // ordinary decode answers.
    if (into == DecodeInto::JpegPlanes && frame == 0 && decoder.decodeJpegPlanes)
        return decoder.decodeJpegPlanes(device, pixelLimit);
    return decoder.decode(device, frame, pixelLimit);
}

DecodeResult DecodePictureSmall(QIODevice& device, int leastSide, std::uint64_t pixelLimit) {
    const FormatDecoder& decoder = DecoderOf(FormatOf(device));
    // Without a small decode the whole picture is decoded, and `pixelLimit` then applies to its
    // full size.
    DecodeResult result = decoder.decodeSmall ? decoder.decodeSmall(device, leastSide, pixelLimit)
                                              : decoder.decode(device, 0, pixelLimit);
    DecodedPicture& picture = result.picture;
    // A width of 0 means the decoder left the size unset. A reduced decode that did set it, say
    // 4000 for an image 1000 wide, keeps its value.
    if (result.ok && picture.width == 0) {
        picture.width = static_cast<std::uint32_t>(picture.image.width());
        picture.height = static_cast<std::uint32_t>(picture.image.height());
    }
    return result;
}

}  // namespace quirelle
