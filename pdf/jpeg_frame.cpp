/*
 * Walks a JPEG's marker segments up to the first scan, gathers what describes the picture, and
 * judges from the result whether the file can be embedded and looks complete. ReadJpegFrame does
 * the walk on bytes in memory, handing Exif data to the TIFF helpers and collecting colour profile
 * chunks to be joined at the end. ReadJpegFileFrame repeats that walk from byte 0 on a growing
 * prefix until it gets an answer other than NeedMore or runs out of bytes to try. The last three
 * functions work on a filled JpegFrame, so they belong after a Found status; JpegHasEndMarker
 * relies on its scanStart.
 */
#include "pdf/jpeg_frame.h"

#include <algorithm>
#include <cstring>

namespace quirelle {
namespace {

constexpr unsigned char kMarkerStart = 0xFF;
constexpr unsigned char kSoi = 0xD8;
constexpr unsigned char kEoi = 0xD9;
constexpr unsigned char kSos = 0xDA;
constexpr unsigned char kTem = 0x01;
constexpr unsigned char kApp0 = 0xE0;
constexpr unsigned char kApp1 = 0xE1;
constexpr unsigned char kApp2 = 0xE2;
constexpr unsigned char kApp14 = 0xEE;

constexpr char kJfif[] = "JFIF";        // with its zero byte: 5 bytes
constexpr char kExif[] = "Exif\0";      // "Exif" and two zero bytes: 6 bytes
constexpr char kIcc[] = "ICC_PROFILE";  // with its zero byte: 12 bytes
constexpr char kAdobe[] = "Adobe";

// The size test comes first, so memcmp never reads past a segment shorter than the tag. Callers
// choose through `length` whether the tag's closing zero byte must match too.
bool StartsWith(const unsigned char* data, std::size_t size, const char* tag, std::size_t length) {
    return size >= length && std::memcmp(data, tag, length) == 0;
}

// JPEG stores its 16-bit numbers high byte first, so 0x01 0x2C gives 300. There is no bounds check
// here: the caller must have made sure that two bytes are readable.
std::uint16_t Read16(const unsigned char* at) {
    return static_cast<std::uint16_t>((at[0] << 8) | at[1]);
}

// Frame headers are C0..CF, except DHT (C4), JPG (C8) and DAC (CC), which
// share the range.
bool IsFrameMarker(unsigned char marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// TEM and the restart markers D0..D7 carry no length field. Reading one after them would take
// unrelated bytes for a length and throw the walk off.
bool IsStandalone(unsigned char marker) {
    return marker == kTem || (marker >= 0xD0 && marker <= 0xD7);
}

// The TIFF structure inside an Exif segment; every read is checked
// against its size, since offsets in it are 32-bit and point anywhere.
class TiffReader {
public:
    TiffReader(const unsigned char* data, std::size_t size) : m_data(data), m_size(size) {}

    bool Valid() const {
        if (m_size < 8)
            return false;
        return (m_data[0] == 'I' && m_data[1] == 'I' && m_data[2] == 0x2A && m_data[3] == 0) ||
               (m_data[0] == 'M' && m_data[1] == 'M' && m_data[2] == 0 && m_data[3] == 0x2A);
    }
    // Reads the first byte unchecked; U16 and U32 call it only once their own bounds test has
    // shown that the data is not empty.
    bool Little() const { return m_data[0] == 'I'; }

    // `at` is 64 bits wide so that a 32-bit file offset plus a small constant cannot wrap round
    // and slip past the test. On failure `value` keeps what it had.
    bool U16(std::uint64_t at, std::uint32_t& value) const {
        if (at + 2 > m_size)
            return false;
        const unsigned char* p = m_data + at;
        value = Little() ? (p[0] | (p[1] << 8)) : ((p[0] << 8) | p[1]);
        return true;
    }
    bool U32(std::uint64_t at, std::uint32_t& value) const {
        if (at + 4 > m_size)
            return false;
        const unsigned char* p = m_data + at;
        value = Little() ? (std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) |
                            (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24))
                         : ((std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                            (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]});
        return true;
    }

private:
    const unsigned char* m_data;
    std::size_t m_size;
};

constexpr std::uint32_t kTypeShort = 3;
constexpr std::uint32_t kTypeLong = 4;
constexpr std::uint32_t kTypeRational = 5;
constexpr std::uint32_t kTypeSignedLong = 9;

// The defaults stand for a tag that is absent or unusable: upright, no resolution (0 is tested for
// later), inches.
struct ExifValues {
    int orientation = 1;
    double xResolution = 0;
    double yResolution = 0;
    std::uint32_t unit = 2;  // inches unless stated
};

// A whole number sits in the entry itself. Writers store Orientation and
// ResolutionUnit as a SHORT as the standard says, and some as a LONG or a
// SLONG, which mean the same (a negative SLONG is no valid value). A
// RATIONAL sits where the entry's offset points.
bool ReadWholeEntry(const TiffReader& tiff, std::uint64_t entry, std::uint32_t& value) {
    std::uint32_t type = 0, count = 0;
    if (!tiff.U16(entry + 2, type) || !tiff.U32(entry + 4, count) || count < 1)
        return false;
    switch (type) {
        case kTypeShort:
            // A SHORT fills the first two of the entry's four value bytes in either byte order. In
            // a big-endian file 00 06 00 00 is 6; read as four bytes it would be 0x00060000.
            return tiff.U16(entry + 8, value);
        case kTypeLong:
            return tiff.U32(entry + 8, value);
        case kTypeSignedLong:
            return tiff.U32(entry + 8, value) && value < 0x80000000u;
        default:
            return false;
    }
}

// The entry's value field holds an offset from the start of the TIFF data, where numerator and
// denominator stand as two 32-bit numbers: 300 and 1 give 300.0. `value` is stored only after
// every check, so a bad entry leaves the default of 0 in place.
bool ReadRationalEntry(const TiffReader& tiff, std::uint64_t entry, double& value) {
    std::uint32_t type = 0, count = 0, offset = 0, numerator = 0, denominator = 0;
    if (!tiff.U16(entry + 2, type) || type != kTypeRational || !tiff.U32(entry + 4, count) ||
        count < 1 || !tiff.U32(entry + 8, offset) || !tiff.U32(offset, numerator) ||
        !tiff.U32(std::uint64_t{offset} + 4, denominator) || denominator == 0)
        return false;
    value = static_cast<double>(numerator) / denominator;
    return true;
}

// Reads the first directory only; the link to a following one is not taken. Whatever was read
// before a truncated entry is kept, and a repeated tag overwrites the earlier value if it is valid
// itself.
void ReadExif(const unsigned char* data, std::size_t size, ExifValues& values) {
    const TiffReader tiff(data, size);
    std::uint32_t ifd = 0, entries = 0;
    if (!tiff.Valid() || !tiff.U32(4, ifd) || !tiff.U16(ifd, entries))
        return;
    for (std::uint32_t k = 0; k < entries; ++k) {
        // A directory is a 2-byte entry count followed by 12-byte entries. With the directory at
        // offset 8, entry 0 starts at 10 and entry 1 at 22.
        const std::uint64_t entry = std::uint64_t{ifd} + 2 + 12 * std::uint64_t{k};
        std::uint32_t tag = 0;
        if (entry + 12 > size || !tiff.U16(entry, tag))
            return;
        std::uint32_t value = 0;
        switch (tag) {
            case 0x0112:
                if (ReadWholeEntry(tiff, entry, value) && value >= 1 && value <= 8)
                    values.orientation = static_cast<int>(value);
                break;
            case 0x011A:
                ReadRationalEntry(tiff, entry, values.xResolution);
                break;
            case 0x011B:
                ReadRationalEntry(tiff, entry, values.yResolution);
                break;
            case 0x0128:
                if (ReadWholeEntry(tiff, entry, value))
                    values.unit = value;
                break;
            default:
                break;
        }
    }
}

// One APP2 piece of the profile. `data` points into the caller's bytes and owns nothing, so chunks
// must not outlive the walk that made them.
struct IccChunk {
    int sequence;
    int count;
    const unsigned char* data;
    std::size_t size;
};

// The chunks must number 1..count exactly once each, all naming the same
// count; anything else is a damaged profile that would be worse than none.
std::vector<unsigned char> AssembleProfile(std::vector<IccChunk>& chunks) {
    std::vector<unsigned char> profile;
    if (chunks.empty())
        return profile;
    const int count = chunks.front().count;
    if (count < 1 || chunks.size() != static_cast<std::size_t>(count))
        return profile;
    // After sorting, chunk k must carry number k + 1. Since the number of chunks already equals
    // `count`, this one comparison catches gaps, repeats and numbers out of range: 1, 2, 2 fails
    // at k = 2.
    std::sort(chunks.begin(), chunks.end(),
              [](const IccChunk& a, const IccChunk& b) { return a.sequence < b.sequence; });
    for (int k = 0; k < count; ++k) {
        if (chunks[k].count != count || chunks[k].sequence != k + 1)
            return profile;
    }
    for (const IccChunk& chunk : chunks)
        profile.insert(profile.end(), chunk.data, chunk.data + chunk.size);
    return profile;
}

}  // namespace

JpegFrameStatus ReadJpegFrame(const unsigned char* bytes, std::size_t count, JpegFrame& frame) {
    if (!bytes && count > 0)
        return JpegFrameStatus::NotJpeg;
    // Each byte is tested as soon as it is there, so a single wrong byte is already NotJpeg, while
    // a lone 0xFF or no bytes at all asks for more.
    if ((count >= 1 && bytes[0] != kMarkerStart) || (count >= 2 && bytes[1] != kSoi))
        return JpegFrameStatus::NotJpeg;
    if (count < 2)
        return JpegFrameStatus::NeedMore;

    // Everything is gathered in a local frame and moved out at the very end, so that each early
    // return leaves the caller's `frame` as it was.
    JpegFrame found;
    bool haveFrame = false;
    bool jfifDensity = false;
    ExifValues exif;
    bool haveExif = false;
    std::vector<IccChunk> chunks;

    std::size_t position = 2;
    while (true) {
        if (position >= count)
            return JpegFrameStatus::NeedMore;
        if (bytes[position] != kMarkerStart)
            return JpegFrameStatus::Damaged;
        // Any number of fill bytes may stand before a marker code.
        while (position < count && bytes[position] == kMarkerStart)
            ++position;
        if (position >= count)
            return JpegFrameStatus::NeedMore;
        // The last 0xFF before the code belongs to the marker, however many fill bytes precede it.
        // With FF FF DA at 100, this is 101, and the scan header starts at markerAt + 2.
        const std::size_t markerAt = position - 1;
        const unsigned char marker = bytes[position++];
        if (IsStandalone(marker))
            continue;
        if (marker == 0x00 || marker == kSoi || marker == kEoi)
            return JpegFrameStatus::Damaged;
        if (marker == kSos) {
            if (!haveFrame)
                return JpegFrameStatus::Damaged;
            found.scanStart = markerAt;
            break;
        }
        if (count - position < 2)
            return JpegFrameStatus::NeedMore;
        // The length counts its own two bytes but not the marker: 2 means an empty segment, and 16
        // leaves 14 bytes of data.
        const std::size_t length = Read16(bytes + position);
        if (length < 2)
            return JpegFrameStatus::Damaged;
        if (count - position < length)
            return JpegFrameStatus::NeedMore;
        const unsigned char* data = bytes + position + 2;
        const std::size_t size = length - 2;
        // Moving on before the segment is looked at lets the `continue` below and every
        // unrecognised segment resume at the next marker. `data` and `size` still describe the
        // current one.
        position += length;

        if (IsFrameMarker(marker)) {
            // A hierarchical file has several frames; the first describes it.
            if (haveFrame)
                continue;
            // Six fixed bytes, then three per component (id, sampling factors, quantisation
            // table): three components need 15 bytes. The first test guards the read of data[5] in
            // the second.
            if (size < 6 || size < 6 + 3 * std::size_t{data[5]})
                return JpegFrameStatus::Damaged;
            found.sofMarker = marker;
            found.precision = data[0];
            found.height = Read16(data + 1);
            found.width = Read16(data + 3);
            found.components = data[5];
            for (int c = 0; c < found.components; ++c) {
                // One byte holds both factors, horizontal in the high four bits: 0x21 is 2 across
                // and 1 down. They are stored unchecked, so values outside 1..4 can reach
                // `sampling`.
                const unsigned char factors = data[6 + 3 * c + 1];
                found.sampling.emplace_back(factors >> 4, factors & 0x0F);
            }
            haveFrame = true;
        } else if (marker == kApp0 && StartsWith(data, size, kJfif, sizeof kJfif)) {
            found.jfif = true;
            // JFIF: version (2), units (1), X and Y density (2 each).
            if (size >= 12 && !jfifDensity) {
                const unsigned units = data[7];
                const double x = Read16(data + 8);
                const double y = Read16(data + 10);
                // Units 0 states only a pixel aspect ratio, so it gets scale 0 and leaves the
                // resolution open for Exif. For units 2, 118 dots per cm become 299.72 dpi.
                const double scale = units == 1 ? 1.0 : units == 2 ? 2.54 : 0.0;
                if (scale > 0 && x > 0 && y > 0) {
                    found.dpiX = x * scale;
                    found.dpiY = y * scale;
                    jfifDensity = true;
                }
            }
        } else if (marker == kApp1 && !haveExif && StartsWith(data, size, kExif, sizeof kExif)) {
            // Set before parsing, so the first Exif segment is the one that counts even if its
            // contents turn out unreadable. APP1 segments with another tag do not set it.
            haveExif = true;
            ReadExif(data + sizeof kExif, size - sizeof kExif, exif);
        } else if (marker == kApp2 && StartsWith(data, size, kIcc, sizeof kIcc) &&
                   size >= sizeof kIcc + 2) {
            // After the tag come the chunk's number, counted from 1, and the total, one byte each;
            // the profile bytes start at offset 14. A profile too long for one segment is split
            // this way.
            chunks.push_back({data[sizeof kIcc], data[sizeof kIcc + 1], data + sizeof kIcc + 2,
                              size - sizeof kIcc - 2});
        } else if (marker == kApp14 && StartsWith(data, size, kAdobe, sizeof kAdobe - 1)) {
            found.adobe = true;
            // "Adobe", version (2), flags0 (2), flags1 (2), transform (1).
            if (size >= 12)
                found.adobeTransform = data[11];
        }
    }

    if (haveExif) {
        found.orientation = exif.orientation;
        const double scale = exif.unit == 2 ? 1.0 : exif.unit == 3 ? 2.54 : 0.0;
        if (!jfifDensity && scale > 0 && exif.xResolution > 0 && exif.yResolution > 0) {
            found.dpiX = exif.xResolution * scale;
            found.dpiY = exif.yResolution * scale;
        }
    }
    // The chunks are copied into a vector of their own here, so the finished frame holds no
    // pointer into `bytes` and stays valid when the caller's buffer is reallocated.
    found.iccProfile = AssembleProfile(chunks);
    frame = std::move(found);
    return JpegFrameStatus::Found;
}

bool ReadJpegFileFrame(const JpegFileReader& read, std::uint64_t size, JpegFrame& frame,
                       std::vector<unsigned char>& prefix, JpegFrameStatus& status) {
    constexpr std::size_t kFirstRead = 4 * 1024;
    constexpr std::uint64_t kLongestHeader = 64ull * 1024 * 1024;
    prefix.clear();
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size, kFirstRead));
    for (;;) {
        const std::size_t have = prefix.size();
        prefix.resize(want);
        // Only the part not yet held is read; earlier bytes stay at the front of `prefix`.
        const std::int64_t got = read(have, prefix.data() + have, want - have);
        // A count above what was asked for is treated as a failed read, since the resize below
        // would otherwise take in bytes that the reader never had room to fill.
        if (got < 0 || static_cast<std::uint64_t>(got) > want - have) {
            prefix.clear();
            return false;
        }
        prefix.resize(have + static_cast<std::size_t>(got));
        status = ReadJpegFrame(prefix.data(), prefix.size(), frame);
        // A short read also counts as the end of the file, so the loop ends even when `size` is
        // larger than what can really be read.
        const bool wholeFile = prefix.size() >= size || static_cast<std::size_t>(got) < want - have;
        if (status != JpegFrameStatus::NeedMore || wholeFile || prefix.size() >= kLongestHeader)
            return true;
        // The prefix grows fourfold, 4 KB, 16 KB, 64 KB and so on, which keeps the cost of walking
        // it again from the start small. It stops at the file size or at the limit.
        want = static_cast<std::size_t>(std::min<std::uint64_t>(
            {size, kLongestHeader, static_cast<std::uint64_t>(prefix.size()) * 4}));
    }
}

// The height test matters because JPEG allows 0 in the frame header, with the real line count
// given after the first scan, which the walk never reaches.
bool IsEmbeddableJpeg(const JpegFrame& frame) {
    const bool sof = frame.sofMarker == 0xC0 || frame.sofMarker == 0xC1 || frame.sofMarker == 0xC2;
    const bool components = frame.components == 1 || frame.components == 3 || frame.components == 4;
    return sof && frame.precision == 8 && components && frame.width > 0 && frame.height > 0;
}

std::uint64_t JpegLeastScanBytes(const JpegFrame& frame) {
    // Huffman-coded frames: sequential (C0, C1) and progressive (C2).
    std::uint64_t bitsPerBlock = 0;
    if (frame.sofMarker == 0xC0 || frame.sofMarker == 0xC1)
        bitsPerBlock = 2;
    else if (frame.sofMarker == 0xC2)
        bitsPerBlock = 1;
    if (bitsPerBlock == 0)
        return 0;
    unsigned maxH = 0;
    unsigned maxV = 0;
    for (const auto& [h, v] : frame.sampling) {
        maxH = std::max<unsigned>(maxH, h);
        maxV = std::max<unsigned>(maxV, v);
    }
    const auto ceilDiv = [](std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; };
    // Each component's own blocks, without the padding an interleaved
    // scan adds: the smaller count, so the bound holds for every layout.
    std::uint64_t blocks = 0;
    for (const auto& [h, v] : frame.sampling) {
        if (h < 1 || h > 4 || v < 1 || v > 4)
            continue;  // a decoder refuses it; no bound from it
        // A component's own size is the frame's, scaled by its factor over the largest and rounded
        // up. A 16 x 16 picture with factors 2x2, 1x1, 1x1 has 4 + 1 + 1 = 6 blocks: 12 bits or 2
        // bytes when sequential, 6 bits or 1 byte when progressive. maxH and maxV cannot be 0
        // here, as h and v are at least 1.
        const std::uint64_t columns = ceilDiv(std::uint64_t{frame.width} * h, maxH);
        const std::uint64_t rows = ceilDiv(std::uint64_t{frame.height} * v, maxV);
        blocks += ceilDiv(columns, 8) * ceilDiv(rows, 8);
    }
    // At most 255 components of 8192 x 8192 blocks: no overflow.
    return ceilDiv(blocks * bitsPerBlock, 8);
}

bool JpegHasEndMarker(const JpegFrame& frame, const unsigned char* tail, std::size_t count,
                      std::uint64_t tailStart) {
    if (!tail)
        return false;
    // The scan header itself is not searched: the marker must follow it.
    const std::uint64_t from = frame.scanStart + 2;
    // Turns the file position into an index in `tail`: a scan at 1000 with a tail from 900 gives
    // 102. A tail that begins after the scan marker is searched whole. The test below also covers
    // an empty tail, so count - 1 cannot wrap.
    const std::uint64_t skip = from > tailStart ? from - tailStart : 0;
    if (skip >= count)
        return false;
    // From the end backwards: nearly every file ends with the marker, so
    // the search usually stops at once.
    for (std::size_t at = count - 1; at > skip; --at) {
        if (tail[at] == kEoi && tail[at - 1] == kMarkerStart)
            return true;
    }
    return false;
}

}  // namespace quirelle
