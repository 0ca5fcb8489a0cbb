// Reading the frame of a JPEG file for embedding it as it is: the header
// is read in growing prefixes until the frame reader has what it needs.
#pragma once

#include <cstdint>
#include <vector>

#include "pdf/jpeg_frame.h"
#include "platform/output_file.h"

namespace quirelle {

enum class JpegSourceKind {
    Embeddable,  // a JPEG a PDF holds as it is; frame and prefix are filled
    OtherJpeg,   // a JPEG of a kind a PDF cannot hold (12-bit, arithmetic, ...): convert it
    NotJpeg,     // not a JPEG at all: for the converter
    ReadFailed,  // the file could not be read (error() of the source)
};

struct JpegSource {
    JpegSourceKind kind = JpegSourceKind::NotJpeg;
    JpegFrame frame;
    // The bytes that were read and parsed, from the start of the file.
    std::vector<unsigned char> prefix;
};

// Reads and parses the header of the open file.
JpegSource ReadJpegSource(SourceFile& file);

}  // namespace quirelle
