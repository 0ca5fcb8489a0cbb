// HEIC (HEVC in HEIF) and AVIF (AV1 in HEIF) through libheif.
#pragma once

#include <QByteArray>

#include <cstdint>

#include "platform/decode/picture_decoder.h"

class QIODevice;

namespace quirelle::decode {

HeaderInfo ProbeHeif(QIODevice& device);
// The primary image, turned and mirrored as its irot/imir boxes say and
// cropped by clap; RGB888 or RGBA8888 (alpha not premultiplied). With
// DecodeInto::JpegPlanes, the YCbCr planes of its AV1 frame instead, where
// every AV1 stream of the file codes 8-bit 4:2:0, 4:2:2 or 4:4:4 with the
// BT.601 matrix (or none stated) at full range, the container states no
// other, no ICC profile nor other colour space, no alpha, and neither
// turns, mirrors nor crops the primary image. HEVC streams are not read
// that far: HEIC comes as an image.
DecodeResult DecodeHeif(QIODevice& device, std::uint64_t pixelLimit,
                        DecodeInto into = DecodeInto::Image);

}  // namespace quirelle::decode
