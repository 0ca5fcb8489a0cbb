// What the format decoders behind DecodePicture share: their reasons, the
// pixel-limit check and reading a device.
#pragma once

#include <QByteArray>
#include <QImage>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/decode/picture_decoder.h"

class QIODevice;

namespace quirelle::decode {

inline const Reason kUnreadableFormat{ReasonId::UnknownFormat};
inline const Reason kDamaged{ReasonId::Damaged};
inline const Reason kNoMemory{ReasonId::NoMemory};
// The device gave fewer bytes than it holds.
inline const Reason kUnreadable{ReasonId::Unreadable, EIO};

DecodeResult Refused(Reason reason, DecodeFailure failure = DecodeFailure::Picture);
inline DecodeResult Damaged() {
    return Refused(kDamaged);
}
inline DecodeResult OutOfMemory() {
    return Refused(kNoMemory, DecodeFailure::NoMemory);
}
HeaderInfo HeaderRefused(Reason reason);
// The refusal of a frame number the file does not have.
DecodeResult NoSuchFrame(int frame);

Reason TooLargeReason(std::uint64_t width, std::uint64_t height, std::uint64_t limit);

// The refusal for a header of width x height, or an ok result. A file of
// fewer than `leastFileBytes` bytes cannot hold a picture of that size, so
// its header is damaged (telling the user to scale down a 95-byte file
// helps nobody); otherwise a size over `limit` is too large.
DecodeResult CheckSize(std::uint64_t width, std::uint64_t height, std::uint64_t limit,
                       std::uint64_t fileBytes, std::uint64_t leastFileBytes);

// The fewest bytes in which any of the block-based codecs read here can
// hold width x height pixels: a loose bound of a million pixels to the byte
// (run-length BMPs, flat GIFs and JPEG XL groups come nowhere near it), for
// formats without a tighter one of their own.
std::uint64_t LeastFileBytes(std::uint64_t width, std::uint64_t height);

// Reads the next `count` bytes of the device into `into`: false when it
// ends or fails first.
bool ReadExactly(QIODevice& device, void* into, std::size_t count);

// The first `count` bytes of the device (fewer when it is shorter), read
// from its start.
QByteArray Head(QIODevice& device, qint64 count);

// Reads the whole device into `bytes`: ok, or refused as unreadable or for
// want of memory.
DecodeResult ReadAll(QIODevice& device, QByteArray& bytes);

// The stored rows turned the way an EXIF or TIFF orientation (1 to 8; 1
// is as stored) says the picture is seen.
QImage Upright(const QImage& stored, int orientation);

// dots per metre as a QImage keeps them, to dots per inch.
double DotsPerInch(int dotsPerMetre);

}  // namespace quirelle::decode
