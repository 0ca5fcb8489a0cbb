// TIFF through libtiff, whose RGBA reader takes every layout Qt's reader
// gets wrong or refuses: tiles larger than the page, separate colour planes.
#pragma once

#include <QByteArray>

#include <cstdint>

#include "platform/decode/picture_decoder.h"

class QIODevice;

namespace quirelle::decode {

HeaderInfo ProbeTiff(QIODevice& device);
// Page `page` (0-based), turned as its Orientation tag says; Grayscale8
// for a grey page without alpha, else RGBX8888, or RGBA8888_Premultiplied
// when the page has alpha.
DecodeResult DecodeTiff(QIODevice& device, int page, std::uint64_t pixelLimit);

}  // namespace quirelle::decode
