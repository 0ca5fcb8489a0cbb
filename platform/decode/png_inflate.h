// The image data of the common PNGs (8 bits a sample, not interlaced, grey,
// RGB or RGBA, no colour key; and 1-bit grey, kept packed) inflated by
// ISA-L chunk by chunk where the file's data lies (27 ms for a 2400 x 1800
// photograph, against 80 ms for zlib's stream inflate inside libpng and
// 40 ms for libdeflate with the chunks joined first), and unfiltered in the
// same buffer, which the image then keeps: no second full-size copy.
#pragma once

#include <QImage>

#include <cstddef>

class QIODevice;

namespace quirelle::decode {

enum class InflatedRows {
    Done,      // `image` holds the picture
    NotTaken,  // nothing changed; the caller reads the rows another way
    NoMemory,
};

// `device` stands just after the first IDAT chunk's length and type, as
// libpng leaves it once it has read the header. Each row is `rowBytes`
// long; `filterBytes`, the bytes a pixel for the row filters, is 1, 3 or 4
// (1 for Grayscale8 and for Mono rows of packed bits, 3 for RGB888, 4 for
// RGBA8888). On NotTaken the device is put back where it stood. Data that
// does not inflate to the rows exactly, checksum and all (damage, data
// beyond the last row), is NotTaken, for libpng to judge.
InflatedRows InflatePngRows(QIODevice& device, int width, int height, std::size_t rowBytes,
                            int filterBytes, QImage::Format format, QImage& image);

}  // namespace quirelle::decode
