// Reading JPEG files for the PDF writer: the frame-header probe and the
// loader that turns one file into one page.
#pragma once

#include <cstdint>
#include <filesystem>

#include "pdf/message_sink.h"
#include "pdf/pdf_builder.h"

namespace quirelle {

// What the marker walk learnt besides the size.
struct JpegFrameInfo {
    int components = 0;       // the frame header's component count: 1, 3 or 4
    bool adobeApp14 = false;  // an Adobe APP14 segment was passed on the walk
};

// Finds the size of a JFIF baseline JPEG: the file must open with
// SOI + APP0 "JFIF\0", and the first frame header met must be SOF0. Every
// read stays inside [bytes, bytes + count). Returns 1 and stores width,
// height (and *info when given) on success; 0 with the outputs untouched
// otherwise, also for a zero width or height or a component count other
// than 1, 3 or 4.
int JpegReadDimensions(const unsigned char* bytes, std::int32_t count, std::uint16_t& width,
                       std::uint16_t& height, JpegFrameInfo* info = nullptr);

enum class JpegAddResult {
    Added,      // the file is the document's new last page
    NotUsable,  // no JFIF baseline frame header (the second warning was shown)
    Refused,    // the builder refused it; PdfBuilderLastRefusal(doc) says why
};

// Reads the file whole (at most expectedSize bytes, one read), probes it and
// adds it to doc. Warns through `messages` when fewer bytes were read than
// expected and when the size cannot be found; the texts name the file by
// its file name (UTF-8) and are cut to 255 bytes at a character boundary.
// A file that cannot be opened, or whose buffer cannot be had, counts as
// 0 bytes read. A refusal by the builder is not shown to the user; its
// page-limit line goes to `messages` (MessageSink::Print) when the document
// has no sink of its own.
JpegAddResult PdfAddJpegFile(const std::filesystem::path& file, std::uint32_t expectedSize,
                             PdfBuilder* doc, MessageSink& messages);

}  // namespace quirelle
