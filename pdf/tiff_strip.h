// The TIFF directory reader: what a PDF needs to know to embed a page of a
// TIFF as it is, the one strip of a CCITT Group 4 (T.6) picture being the
// data of a /CCITTFaxDecode image. Classic TIFF in either byte order;
// BigTIFF and everything else is for the decoder. Standard C++ only; the
// file is read through a callback, and every offset is checked against
// the file's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pdf/file_pieces.h"

namespace quirelle {

struct TiffStrip {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t offset = 0;  // of the strip in the file
    std::uint64_t length = 0;
    // Photometric interpretation min-is-black: the coded white runs show
    // black, which a PDF says with /BlackIs1 true.
    bool blackIs1 = false;
    int orientation = 1;  // the Orientation tag, the same eight values as EXIF's; 1 when invalid
    double dpiX = 0;      // 0 when the file states no resolution
    double dpiY = 0;
    int pages = 1;  // directories in the file
};

enum class TiffStripStatus {
    Keepable,     // `strip` is filled
    NotKeepable,  // a TIFF, but not one Group 4 strip a PDF holds as it is: decode it
    NotTiff,
    ReadFailed,  // the read callback failed
};

// A piece of the file the reader looked at, to tell later whether the file
// changed, and how the file is read.
using TiffRead = FilePiece;
using TiffReadAt = FileReadAt;

// Looks at directory `page` (0-based) of the TIFF of `fileSize` bytes. It
// is Keepable when it is one strip of Group 4 data of one 1-bit sample
// (min-is-white or min-is-black), fill order 1, without uncompressed mode,
// lying inside the file. `reads`, when given, receives every piece read.
// `strip.pages` is set whenever the file is a TIFF whose directories could
// be counted, also when the page is not keepable.
TiffStripStatus FindGroup4Strip(const TiffReadAt& read, std::uint64_t fileSize, int page,
                                TiffStrip& strip, std::vector<TiffRead>* reads = nullptr);

// True when Group 4 data ends with its end-of-facsimile-block code (two
// EOL codes), followed only by zero bits: `tail` holds the data's last
// bytes. Data cut short, or followed by anything else, ends otherwise.
bool Group4HasEnd(const unsigned char* tail, std::size_t count);

}  // namespace quirelle
