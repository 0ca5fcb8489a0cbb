// GIF through giflib, its frames composed on the file's canvas (the
// logical screen) as browsers show them: what no frame has covered yet, and
// what a frame's disposal gives back "to the background", is transparent,
// so it shows white on the page. Qt fills both with the background colour,
// often black. The canvas size is known from the header, so one past the
// pixel limit is refused as too large with its size before any pixel
// memory is taken.
#pragma once

#include <cstdint>

#include "platform/decode/picture_decoder.h"

class QIODevice;

namespace quirelle::decode {

HeaderInfo ProbeGif(QIODevice& device);
// Frame `frame` (0-based) as it is shown: the frames before it drawn and
// disposed of in turn. A picture of one opaque frame over its whole canvas
// comes as Indexed8 with the file's palette; any other as ARGB32 when any
// of it is transparent, RGB32 else.
DecodeResult DecodeGif(QIODevice& device, int frame, std::uint64_t pixelLimit);

}  // namespace quirelle::decode
