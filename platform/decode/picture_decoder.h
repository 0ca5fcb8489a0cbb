// Decoding one picture of any readable format into pixels, with what its
// file says about them. The decoder is chosen by the file's content, never
// by its name: a PNG named .jpg is read as a PNG.
//
// A QCoreApplication must exist while Qt's readers are used (they find
// their plugins through it). Every function here is safe to call from
// several threads at once on different devices.
#pragma once

#include <QImage>

#include <cstdint>
#include <string>

#include "platform/message.h"

class QIODevice;

namespace quirelle {

struct DecodedPicture {
    // Already upright (EXIF orientation, HEIF irot/imir, JPEG XL
    // orientation applied). image.colorSpace() is the file's own (ICC
    // profile, PNG gAMA/cHRM/sRGB) when the file states one, and left
    // invalid when it does not: then the pixels are taken to be sRGB.
    QImage image;
    double dpiX = 0;  // the resolution the file states, 0 when it states none
    double dpiY = 0;
    int frameCount = 1;    // pages of a TIFF, frames of an animation; 1 otherwise
    bool palette = false;  // the source stored palette indices
    // The picture's own size, upright, from DecodePictureSmall (whose image
    // may be a fraction of it); 0 from DecodePicture, whose image is it.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

enum class DecodeFailure {
    None,
    Picture,   // the picture itself: unknown format, damaged, too large
    NoMemory,  // memory ran out while decoding a picture that may be good
};

struct DecodeResult {
    bool ok = false;
    // When !ok, why: UnknownFormat, Damaged, TooLarge, NoMemory, ...
    Reason reason;
    DecodeFailure failure = DecodeFailure::None;
    DecodedPicture picture;
};

struct HeaderInfo {
    bool ok = false;
    Reason reason;  // when !ok, as for DecodeResult
    // 0 x 0 when the format only learns its size while decoding.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int frameCount = 1;
    int bytesPerPixel = 4;  // of the decoded image that DecodePicture returns
    // What the header says of the colours, where it says it: one bit a
    // pixel, or palette indices. The pixels themselves may tell more.
    bool oneBit = false;
    bool palette = false;
    // Its format, when the header tells; Format_Invalid when it does not.
    QImage::Format format = QImage::Format_Invalid;
    // What the decoder holds at its peak beside that image, in bytes a
    // pixel: the codec's own planes and buffers, a turned copy, ...
    double workingBytesPerPixel = 0;
};

// `device` is open for reading and random access (a QFile on a regular
// file, a QBuffer); both functions read it from its start and leave its
// position anywhere. The caller keeps ownership.

// Reads only as much of the file as tells its format, size and frame count.
HeaderInfo ProbePictureHeader(QIODevice& device);

// Decodes frame `frame` (0-based) of the file. A picture of more than
// `pixelLimit` pixels is refused from its header, before any pixel memory
// is taken; a header whose size cannot fit in a file of this length is
// called damaged rather than too large.
DecodeResult DecodePicture(QIODevice& device, int frame, std::uint64_t pixelLimit);

// Decodes the first frame for a preview of `leastSide` pixels a side:
// smaller than the picture where its format can skip the detail
// (JPEG 2000's resolution levels), then no side shorter than `leastSide`
// unless the picture's is; whole otherwise. `pixelLimit` bounds what is
// decoded; picture.width and height are always set.
DecodeResult DecodePictureSmall(QIODevice& device, int leastSide, std::uint64_t pixelLimit);

}  // namespace quirelle
