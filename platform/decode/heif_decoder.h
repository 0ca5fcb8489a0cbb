// HEIC (HEVC in HEIF) and AVIF (AV1 in HEIF) through libheif.
#pragma once

#include <QByteArray>

#include <cstdint>

#include "platform/decode/picture_decoder.h"

class QIODevice;

namespace quirelle::decode {

HeaderInfo ProbeHeif(QIODevice& device);
// The primary image, turned and mirrored as its irot/imir boxes say and
// cropped by clap; RGB888 or RGBA8888 (alpha not premultiplied).
DecodeResult DecodeHeif(QIODevice& device, std::uint64_t pixelLimit);

}  // namespace quirelle::decode
