// The formats left to Qt's image readers and plugins (JPEG, GIF, TIFF,
// WebP, ICO, TGA, ...).
#pragma once

#include <cstdint>

#include "platform/decode/picture_decoder.h"

class QIODevice;

namespace quirelle::decode {

// Qt finds the format by content, or, with `format` (Qt's name of it:
// "tga"), reads the file as that format only: for a format whose header
// another of Qt's readers mistakes for its own.
HeaderInfo ProbeWithQt(QIODevice& device, const char* format = nullptr);
DecodeResult DecodeWithQt(QIODevice& device, int frame, std::uint64_t pixelLimit,
                          const char* format = nullptr);

}  // namespace quirelle::decode
