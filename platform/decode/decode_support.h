// What the format decoders behind DecodePicture share: the reason texts,
// the pixel-limit check and reading a device whole.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <string>

#include "platform/decode/picture_decoder.h"

class QIODevice;

namespace quirelle::decode {

inline constexpr const char* kUnreadableFormat = "is not a picture format this program can read";
inline constexpr const char* kDamaged = "cannot be decoded: the picture is damaged or incomplete";
inline constexpr const char* kNoMemory = "not enough memory";
inline constexpr const char* kUnreadable = "cannot be read: the file is missing or unreadable";

DecodeResult Refused(std::string reason, DecodeFailure failure = DecodeFailure::Picture);
inline DecodeResult Damaged() {
    return Refused(kDamaged);
}
inline DecodeResult OutOfMemory() {
    return Refused(kNoMemory, DecodeFailure::NoMemory);
}
HeaderInfo HeaderRefused(std::string reason);

// "100 megapixels", or the exact count when it is not whole millions.
std::string Megapixels(std::uint64_t pixels);

std::string TooLargeReason(std::uint64_t width, std::uint64_t height, std::uint64_t limit);

// The refusal for a header of width x height, or an ok result when it is
// within `limit`. A size over the limit that no honest file of
// `fileBytes` bytes could hold, at most `pixelsPerByte` pixels for each
// byte of the file, is called damaged: telling the user to scale down a
// 95-byte file helps nobody.
DecodeResult CheckSize(std::uint64_t width, std::uint64_t height, std::uint64_t limit,
                       std::uint64_t fileBytes, std::uint64_t pixelsPerByte);

// The first `count` bytes of the device (fewer when it is shorter), read
// from its start.
QByteArray Head(QIODevice& device, qint64 count);

// Reads the whole device into `bytes`: ok, or refused as unreadable or for
// want of memory.
DecodeResult ReadAll(QIODevice& device, QByteArray& bytes);

// dots per metre as a QImage keeps them, to dots per inch.
double DotsPerInch(int dotsPerMetre);

}  // namespace quirelle::decode
