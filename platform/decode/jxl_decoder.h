// JPEG XL through libjxl.
#pragma once

#include <QByteArray>

#include <cstdint>

#include "platform/decode/picture_decoder.h"

class QIODevice;

namespace quirelle::decode {

HeaderInfo ProbeJxl(QIODevice& device);
// The first frame, turned as the file's orientation says; Grayscale8,
// RGB888 or RGBA8888 (alpha not premultiplied).
DecodeResult DecodeJxl(QIODevice& device, std::uint64_t pixelLimit);

}  // namespace quirelle::decode
