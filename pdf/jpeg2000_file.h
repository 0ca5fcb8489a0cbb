// The JPEG 2000 reader: what a PDF needs to know to embed a JP2 file, or a
// raw codestream, as it is (/JPXDecode): its size, components, bit depth,
// colour space and resolution, and whether its codestream is whole. It
// reads the file's boxes and the codestream's main header, and walks the
// tile-parts to the end-of-codestream marker without reading their data.
// Standard C++ only; the file is read through a callback, and every box,
// marker segment and tile-part is checked against the file's size.
#pragma once

#include <cstdint>
#include <vector>

#include "pdf/file_pieces.h"

namespace quirelle {

struct Jpeg2000Image {
    // A raw codestream, which states no colour space: it is read as the
    // device space of its components. Else a JP2 file.
    bool codestream = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int components = 0;        // 1 grey, 3 RGB, 4 CMYK
    std::uint32_t tiles = 0;   // of the codestream's grid
    int bitsPerComponent = 0;  // the precision of every component, 1 to 16
    // The JP2's colour box: the ICC profile it carries, or empty for an
    // enumerated space (sRGB, grey, CMYK).
    std::vector<unsigned char> iccProfile;
    // The JP2's resolution box: its display resolution, else its capture
    // resolution; 0 when it states none.
    double dpiX = 0;
    double dpiY = 0;
    // Where the codestream's end-of-codestream marker lies in the file.
    std::uint64_t endMarker = 0;
};

enum class Jpeg2000Status {
    // A JPEG 2000 picture PDF readers show as it is: `image` is filled.
    Keepable,
    // One they show otherwise or not at all (more than 4 components, a
    // palette, alpha, sYCC, subsampled components, Part 2 or HTJ2K coding,
    // ...): decode it.
    NotKeepable,
    // Its boxes or its codestream are cut short or broken: the decoder may
    // still make something of it, but not the whole picture.
    Damaged,
    NotJpeg2000,
    ReadFailed,  // the read callback failed
};

// Looks at the JPEG 2000 file of `fileSize` bytes. `image` is filled for a
// Keepable one; otherwise it holds what was read before the reader
// stopped (the resolution of a JP2 header among it). `pieces`, when given,
// receives every piece of the header read (the boxes' headers, the JP2
// header box, the codestream's main header; not the tile-parts), to tell
// later whether the file, or its copy, still holds them.
Jpeg2000Status ReadJpeg2000(const FileReadAt& read, std::uint64_t fileSize, Jpeg2000Image& image,
                            std::vector<FilePiece>* pieces = nullptr);

// True when the first bytes of a file (at least 12 of them, fewer for a
// shorter file) are a JP2 signature box or the start of a codestream.
bool IsJpeg2000Start(const unsigned char* head, std::size_t count);

}  // namespace quirelle
