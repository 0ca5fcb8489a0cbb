// Decoding one picture of any readable format into pixels, with what its
// file says about them. The decoder is chosen by the file's content, never
// by its name: a PNG named .jpg is read as a PNG.
//
// A QCoreApplication must exist while Qt's readers are used (they find
// their plugins through it). Every function here is safe to call from
// several threads at once on different devices.
#pragma once

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/message.h"

class QIODevice;

namespace quirelle {

// A picture's YCbCr planes, upright, where they are coded as a JFIF JPEG
// codes its own: the BT.601 matrix at full range, 8 bits a sample, in sRGB,
// opaque, each chroma sample covering the block of luma samples it is
// subsampled from. A JPEG encoder takes them as they are, without the turn
// to RGB and back. `owner` keeps the memory the planes point into.
struct JpegPlanes {
    int width = 0;  // the picture's, which is the luma plane's
    int height = 0;
    // Chroma planes are halved this many times across and down: 1, 1 for
    // 4:2:0; 1, 0 for 4:2:2; 0, 0 for 4:4:4. A plane of the halved size
    // holds (width + shift) >> shift samples a row.
    int chromaShiftX = 1;
    int chromaShiftY = 1;
    const std::uint8_t* data[3] = {};  // Y, Cb, Cr
    std::ptrdiff_t stride[3] = {};     // bytes from a row to the next
    std::shared_ptr<const void> owner;

    bool empty() const { return data[0] == nullptr; }
};

struct DecodedPicture {
    // Already upright (EXIF orientation, HEIF irot/imir, JPEG XL
    // orientation applied). image.colorSpace() is the file's own (ICC
    // profile, PNG gAMA/cHRM/sRGB) when the file states one, and left
    // invalid when it does not: then the pixels are taken to be sRGB.
    // Null when `planes` holds the picture.
    QImage image;
    JpegPlanes planes;  // only when asked for with DecodeInto::JpegPlanes
    double dpiX = 0;  // the resolution the file states, 0 when it states none
    double dpiY = 0;
    int frameCount = 1;    // pages of a TIFF, frames of an animation; 1 otherwise
    bool palette = false;  // the source stored palette indices
    // The picture's own size, upright, from DecodePictureSmall (whose image
    // may be a fraction of it); 0 from DecodePicture, whose image is it.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// What a decode gives.
enum class DecodeInto {
    Image,       // a QImage
    JpegPlanes,  // JpegPlanes where the file holds the picture so, else a QImage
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
    // True when DecodeInto::JpegPlanes gives the planes of this picture;
    // then what that decode holds at its peak, planes included, in bytes
    // a pixel.
    bool jpegPlanes = false;
    double jpegPlanesBytesPerPixel = 0;
};

// `device` is open for reading and random access (a QFile on a regular
// file, a QBuffer); both functions read it from its start and leave its
// position anywhere. The caller keeps ownership.

// Reads only as much of the file as tells its format, size and frame count.
HeaderInfo ProbePictureHeader(QIODevice& device);

// Decodes frame `frame` (0-based) of the file. A picture of more than
// `pixelLimit` pixels is refused from its header, before any pixel memory
// is taken; a header whose size cannot fit in a file of this length is
// called damaged rather than too large. With DecodeInto::JpegPlanes the
// first frame comes as planes where its decoder can give them so, and as
// an image otherwise.
DecodeResult DecodePicture(QIODevice& device, int frame, std::uint64_t pixelLimit,
                           DecodeInto into = DecodeInto::Image);

// Decodes the first frame for a preview of `leastSide` pixels a side:
// smaller than the picture where its format can skip the detail
// (JPEG 2000's resolution levels), then no side shorter than `leastSide`
// unless the picture's is; whole otherwise. `pixelLimit` bounds what is
// decoded; picture.width and height are always set.
DecodeResult DecodePictureSmall(QIODevice& device, int leastSide, std::uint64_t pixelLimit);

}  // namespace quirelle
