// The broad JPEG frame reader: what a PDF needs to know to embed a JPEG as
// it is, found by walking its markers up to the frame header. Unlike
// JpegReadDimensions it takes any first segment (JFIF, Exif, Adobe, ICC,
// none) and every frame type, and says which of them a PDF can hold.
// Standard C++ only; every read stays inside the bytes given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace quirelle {

struct JpegFrame {
    std::uint8_t sofMarker = 0;  // 0xC0 baseline, 0xC1 extended, 0xC2 progressive, ...
    int precision = 0;           // bits per sample
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    int components = 0;
    // Horizontal and vertical sampling factor of each component (1..4 in
    // a sound file), in frame order.
    std::vector<std::pair<std::uint8_t, std::uint8_t>> sampling;

    bool jfif = false;        // an APP0 "JFIF" segment was met
    bool adobe = false;       // an APP14 "Adobe" segment was met
    int adobeTransform = -1;  // its transform byte, -1 without the segment

    // Resolution: JFIF density (units 1 dpi, 2 dots per cm) or, failing
    // that, the EXIF X/YResolution with its unit; 0 when none is stated.
    double dpiX = 0;
    double dpiY = 0;

    int orientation = 1;  // EXIF orientation 1..8; 1 when absent or invalid

    // The ICC profile put together from its APP2 "ICC_PROFILE" chunks in
    // sequence order; empty when there is none or the chunks are
    // incomplete, repeated or inconsistent.
    std::vector<unsigned char> iccProfile;

    // Byte position of the first start-of-scan marker.
    std::size_t scanStart = 0;
};

enum class JpegFrameStatus {
    Found,     // `frame` is filled
    NotJpeg,   // does not start with SOI and a marker
    Damaged,   // a byte that is no marker where one must stand, a segment
               // length below 2, a scan before any frame header, ...
    NeedMore,  // the walk reached the end of the bytes before the first scan
};

// Walks the markers of bytes[0, count) up to the first start of scan.
// NeedMore means: call again with a longer prefix of the same file; when
// the bytes already were the whole file, it is cut short before its scan.
// `frame` is only written on Found.
JpegFrameStatus ReadJpegFrame(const unsigned char* bytes, std::size_t count, JpegFrame& frame);

// Reads up to `count` bytes at `offset` of a file into `bytes`: how many
// it read (fewer only at the end of the file), or -1 when reading failed.
using JpegFileReader =
    std::function<std::int64_t(std::uint64_t offset, unsigned char* bytes, std::size_t count)>;

// ReadJpegFrame on a file of `size` bytes that `read` gives, in ever longer
// prefixes, kept in `prefix`: most headers end within the first few
// kilobytes, Exif blocks and colour profiles can take a few hundred, and
// nothing past 64 MB is a header any more. NeedMore here means the file,
// or that much of it, ends before its first scan. False when a read
// failed (`prefix` is then empty).
bool ReadJpegFileFrame(const JpegFileReader& read, std::uint64_t size, JpegFrame& frame,
                       std::vector<unsigned char>& prefix, JpegFrameStatus& status);

// True when a PDF can hold the JPEG as it is: an SOF0, SOF1 or SOF2 frame,
// 8-bit samples, 1, 3 or 4 components, a non-zero size.
bool IsEmbeddableJpeg(const JpegFrame& frame);

// The fewest bytes the coded data of the frame's scans can take, whatever
// is in the picture: Huffman coding gives every 8 x 8 block of every
// component at least one bit for its DC coefficient, and a sequential scan
// another one for the rest of the block (its end-of-block code, or an AC
// coefficient). A file holding less after its first scan header cannot
// hold its picture. 0 for coding it does not bound (arithmetic, lossless).
std::uint64_t JpegLeastScanBytes(const JpegFrame& frame);

// True when the end-of-image marker follows the scans: `tail` holds the
// last bytes of the file, starting at byte `tailStart` of it. Only the
// part of the tail at or after frame.scanStart counts (an EXIF thumbnail
// has an end marker of its own). A file cut short ends inside its
// entropy-coded data, where the marker cannot occur.
bool JpegHasEndMarker(const JpegFrame& frame, const unsigned char* tail, std::size_t count,
                      std::uint64_t tailStart);

}  // namespace quirelle
