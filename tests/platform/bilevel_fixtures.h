// 1-bit pictures for the Group 4 coder and the converter tests: bitmaps
// with the edges of text, TIFF files of them in every coding libtiff
// writes, and libtiff's own decoding of a Group 4 stream, which is the
// independent reader our coder is held against.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/jpeg_fixtures.h"

namespace quirelle::testing {

// Rows of (width + 7) / 8 bytes, the leftmost pixel in the top bit, 1
// black.
struct Bitmap {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Bytes bits;

    Bitmap() = default;
    Bitmap(std::uint32_t w, std::uint32_t h);
    std::size_t rowBytes() const { return (std::size_t{width} + 7) / 8; }
    bool At(std::uint32_t x, std::uint32_t y) const;
    void Set(std::uint32_t x, std::uint32_t y, bool black);
    const unsigned char* Row(std::uint32_t y) const { return bits.data() + y * rowBytes(); }
    bool operator==(const Bitmap& other) const;
};

// Letters of a page: strokes of one to a few pixels with the runs, steps
// and gaps that exercise every mode of the coder, the same for the same
// seed.
Bitmap TextLike(std::uint32_t width, std::uint32_t height, unsigned seed);

// Where `a` and `b` differ first, as "x, y", or "" when they are equal.
std::string FirstDifference(const Bitmap& a, const Bitmap& b);

struct TiffRecipe {
    int compression = 4;  // COMPRESSION_CCITTFAX4; 1 none, 2 RLE, 3 Group 3, 5 LZW, 32773 PackBits
    bool group3TwoD = false;         // Group 3 with 2-D coding (T4Options bit 0)
    std::uint32_t t6Options = 0;     // Group 4: T6Options, stated when not 0
    int fillOrder = 1;               // 2: the first pixel in the lowest bit
    bool minIsBlack = false;         // photometric 1: 0 bits black (the bitmap's bits are flipped)
    std::uint32_t rowsPerStrip = 0;  // 0: one strip
    int orientation = 1;
    float dpi = 0;  // stated for both directions when not 0
    bool bigEndian = false;
};

// The bitmap as a TIFF file that libtiff writes.
Bytes TiffOf(const Bitmap& bitmap, const TiffRecipe& recipe = {});

// A TIFF of several pages, each a Group 4 picture in one strip.
Bytes MultiPageG4Tiff(const Bitmap* pages, int count);

// Sets the value of `tag` (a SHORT or LONG of one value) in the first
// directory of a little-endian TIFF; false when the tag is not there.
bool PatchTiffTag(Bytes& tiff, std::uint16_t tag, std::uint32_t value);

// libtiff's decoding of a Group 4 stream of `width` x `height`; false
// when libtiff reports an error or the stream does not give every row.
bool DecodeG4WithLibtiff(const Bytes& stream, std::uint32_t width, std::uint32_t height,
                         Bitmap& decoded);

// libtiff's own Group 4 coding of the bitmap: the strip of a one-strip TIFF.
Bytes LibtiffG4(const Bitmap& bitmap);

}  // namespace quirelle::testing
