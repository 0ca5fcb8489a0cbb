// Reading the frame of a JPEG file for embedding it as it is: the header
// is read in growing prefixes until the frame reader has what it needs.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "pdf/jpeg_frame.h"
#include "platform/message.h"
#include "platform/output_file.h"

namespace quirelle {

enum class JpegSourceKind {
    Embeddable,  // a JPEG a PDF holds as it is; frame and prefix are filled
    Damaged,     // such a JPEG whose data is too short for its frame (see reason)
    OtherJpeg,   // a JPEG of a kind a PDF cannot hold (12-bit, arithmetic, ...): convert it
    NotJpeg,     // not a JPEG at all: for the converter
    ReadFailed,  // the file could not be read (error() of the source)
};

struct JpegSource {
    JpegSourceKind kind = JpegSourceKind::NotJpeg;
    JpegFrame frame;  // filled when its header was read (sofMarker not 0)
    // The bytes that were read and parsed, from the start of the file.
    std::vector<unsigned char> prefix;
    Reason reason;  // Damaged: why
};

// Reads and parses the header of the open file.
JpegSource ReadJpegSource(SourceFile& file);

// Reads `count` bytes at `offset` of one copy of a JPEG (its file, or the
// bytes copied into the output); false when they cannot be read.
using JpegBytesReader =
    std::function<bool(std::uint64_t offset, unsigned char* bytes, std::size_t count)>;

enum class EndMarkerFound { Yes, No, Unreadable };

// Whether the end-of-image marker follows the scans of the JPEG of
// `length` bytes that `read` gives, looked for in its last few kilobytes
// only: nearly every file has it there.
EndMarkerFound FindEndMarkerInTail(const JpegFrame& frame, std::uint64_t length,
                                   const JpegBytesReader& read);
// The rest of the search when the tail held none: the scan data up to
// the tail, read through once. Only a file with much data after its end
// (a phone's motion photo carries a video there) has the marker there; a
// file cut short has none at all.
EndMarkerFound FindEndMarkerInScans(const JpegFrame& frame, std::uint64_t length,
                                    const JpegBytesReader& read);
// Both: the tail first, then the scans.
EndMarkerFound FindEndMarker(const JpegFrame& frame, std::uint64_t length,
                             const JpegBytesReader& read);

}  // namespace quirelle
