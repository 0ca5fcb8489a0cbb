// Reading the directory of a TIFF page for embedding its Group 4 strip as
// it is, from an open picture file.
#pragma once

#include <vector>

#include "pdf/tiff_strip.h"
#include "platform/output_file.h"

namespace quirelle {

struct TiffSource {
    TiffStripStatus status = TiffStripStatus::NotTiff;
    TiffStrip strip;
    // What was read to find it, so that a later look can tell whether the
    // file changed.
    std::vector<TiffRead> reads;
};

// Looks at page `page` (0-based) of the open file. Keepable only when the
// strip also ends as Group 4 data does (EOFB): a strip whose stated size
// is wrong, or that is cut short, goes to the decoder instead.
TiffSource ReadTiffSource(SourceFile& file, int page);

// Whether the pieces `source` was read from still hold the same bytes.
bool TiffSourceUnchanged(SourceFile& file, const TiffSource& source);

}  // namespace quirelle
