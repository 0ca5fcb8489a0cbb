// PNG through libpng: faster than Qt's reader, and right about 16-bit
// colour keys (tRNS), which Qt compares at 8 bits.
#pragma once

#include <QByteArray>

#include <cstdint>

#include "platform/decode/picture_decoder.h"

class QIODevice;

namespace quirelle::decode {

HeaderInfo ProbePng(QIODevice& device);
// The pixels come as Grayscale8/16, RGB888, RGBA8888, RGBX64 or RGBA64
// (alpha not premultiplied), straight from libpng's rows into the image.
DecodeResult DecodePng(QIODevice& device, std::uint64_t pixelLimit);

}  // namespace quirelle::decode
