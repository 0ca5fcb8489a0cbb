// The formats left to Qt's image readers and plugins (JPEG, GIF, TIFF,
// WebP, ICO, TGA, ...).
#pragma once

#include <cstdint>

#include "platform/decode/picture_decoder.h"

class QIODevice;

namespace quirelle::decode {

HeaderInfo ProbeWithQt(QIODevice& device);
DecodeResult DecodeWithQt(QIODevice& device, int frame, std::uint64_t pixelLimit);

}  // namespace quirelle::decode
