// BMPs whose pixels are described by bit masks (BI_BITFIELDS and
// BI_ALPHABITFIELDS, 16 and 32 bits a pixel), which Qt refuses when the
// header is of the 52- or 56-byte kinds and reads with the wrong scale for
// masks narrower than 8 bits; and 32-bit BI_RGB ones, whose fourth byte
// Qt ignores where writers put alpha in it. Every other BMP is left to Qt.
#pragma once

#include <QByteArray>

#include <cstdint>

#include "platform/decode/picture_decoder.h"

class QIODevice;

namespace quirelle::decode {

// True for a BMP that this reader takes, judged by its headers.
bool IsBitFieldBmp(const QByteArray& head);
HeaderInfo ProbeBitFieldBmp(QIODevice& device);
// RGB32, or ARGB32 when the alpha mask (the fourth byte of a BI_RGB
// pixel) carries any transparency and is not 0 throughout.
DecodeResult DecodeBitFieldBmp(QIODevice& device, std::uint64_t pixelLimit);

}  // namespace quirelle::decode
