// JPEG 2000 files for tests: codestreams laid out by hand (their markers
// right, their coded data not), real ones coded by openjpeg's opj_compress,
// and the JP2 boxes around either.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/jpeg_fixtures.h"

namespace quirelle::testing {

// A codestream whose main header and tile-parts are well formed; the
// coded data are filler bytes no decoder makes a picture of.
struct CodestreamRecipe {
    std::uint32_t width = 40;
    std::uint32_t height = 24;
    int components = 3;
    std::uint32_t tileSide = 0;  // 0: one tile; else square tiles, tile 0 alone coded
    int bits = 8;
    bool sign = false;
    int subsampling = 1;  // of every component but the first
    std::uint16_t profile = 0;  // Rsiz
    bool capabilities = false;  // a CAP marker (Part 15, HTJ2K)
    int tileParts = 1;          // of the one tile, the last one's Psot 0 when `lastRunsToEnd`
    bool lastRunsToEnd = false;
    bool endMarker = true;  // EOC after the last tile-part
    // Code-blocks larger than the standard allows, which openjpeg refuses
    // from the main header.
    bool oversizedBlocks = false;
};
Bytes HandMadeCodestream(const CodestreamRecipe& recipe = {});

// One box: its 32-bit length, type and content.
Bytes Jp2Box(const char* type, const Bytes& content);

// The boxes of a JP2 file around `codestream`.
struct Jp2Recipe {
    std::string brand = "jp2 ";
    std::vector<std::string> compatible = {"jp2 "};
    // The colour box: an enumerated space (16 sRGB, 17 grey, 12 CMYK, 18
    // sYCC), or, when `profile` is not empty, an ICC profile (method 2).
    std::uint32_t enumerated = 16;
    Bytes profile;
    bool colour = true;  // false: no colour box at all
    // Boxes put in the JP2 header after the colour box (cdef, pclr, res ).
    Bytes extraHeader;
    // The image header's fields, 0 (-1 for bits) to take the codestream's.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int components = 0;
    int bits = -1;
    bool codestreamLengthZero = false;  // the jp2c box runs to the end of the file
    Bytes trailing;                     // boxes after the codestream
};
Bytes Jp2Of(const Bytes& codestream, const Jp2Recipe& recipe = {});

// A resolution box ("res ") holding a display (resd) or capture (resc)
// resolution in dots per inch, stored as grid points per metre.
Bytes ResolutionBox(double dpiX, double dpiY, bool display);

// `picture` (a PGM, PPM, PNG or TIFF file, or raw planes with
// `rawFormat`, opj_compress's -F "width,height,components,bits,u|s") coded
// losslessly by opj_compress as `name` (.jp2 or .j2k) in `folder`, with
// its further `options`; empty when the tool fails.
Bytes OpjCompressed(const std::filesystem::path& picture, const std::filesystem::path& folder,
                    const std::string& name, const std::string& options = "",
                    const std::string& rawFormat = "");

// The codestream of a JP2 file: the content of its jp2c box (one with a
// 32-bit length).
Bytes CodestreamOf(const Bytes& jp2);

}  // namespace quirelle::testing
