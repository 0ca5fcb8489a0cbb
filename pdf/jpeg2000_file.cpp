#include "pdf/jpeg2000_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pdf/pdf_document_writer.h"

namespace quirelle {
namespace {

constexpr unsigned char kSignature[12] = {0x00, 0x00, 0x00, 0x0C, 'j',  'P',
                                          ' ',  ' ',  0x0D, 0x0A, 0x87, 0x0A};
constexpr unsigned char kCodestreamStart[4] = {0xFF, 0x4F, 0xFF, 0x51};  // SOC, SIZ

// Markers of the codestream.
constexpr std::uint16_t kCap = 0xFF50;
constexpr std::uint16_t kSiz = 0xFF51;
constexpr std::uint16_t kCod = 0xFF52;
constexpr std::uint16_t kQcd = 0xFF5C;
constexpr std::uint16_t kSot = 0xFF90;
constexpr std::uint16_t kEoc = 0xFFD9;

// Rsiz bits of codestreams beyond Part 1: Part 2 extensions, and HTJ2K
// (Part 15), which PDF readers do not decode.
constexpr std::uint16_t kBeyondPartOne = 0xC000;

// The JP2's enumerated colour spaces a PDF reader takes from the file.
constexpr std::uint32_t kEnumeratedCmyk = 12;
constexpr std::uint32_t kEnumeratedSrgb = 16;
constexpr std::uint32_t kEnumeratedGrey = 17;

// Limits no real file comes near; a file past them is left to the decoder.
constexpr int kMostBoxes = 4096;
constexpr std::uint64_t kMostHeaderBytes = std::uint64_t{16} << 20;  // the JP2 header box
constexpr std::uint64_t kMostTypeBytes = 4096;                      // the file type box
constexpr int kMostMarkers = 4096;                                   // of the main header
constexpr std::uint32_t kMostTileParts = std::uint32_t{1} << 20;
constexpr std::uint32_t kMostTiles = 65535;  // Isot is 16 bits
constexpr std::uint16_t kMostComponents = 16384;

std::uint16_t U16(const unsigned char* at) {
    return static_cast<std::uint16_t>(at[0] << 8 | at[1]);
}
std::uint32_t U32(const unsigned char* at) {
    return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 |
           at[3];
}
std::uint64_t U64(const unsigned char* at) {
    return std::uint64_t{U32(at)} << 32 | U32(at + 4);
}
bool TypeIs(const unsigned char* at, const char (&type)[5]) {
    return std::memcmp(at, type, 4) == 0;
}

// A box: its type and where its content lies.
struct Box {
    unsigned char type[4] = {};
    std::uint64_t content = 0;  // offset of the content
    std::uint64_t length = 0;   // of the content
};

enum class BoxRead { Ok, End, Broken };

// The box at `at` of the region that ends at `end`, which it must lie in;
// a length of 0 runs to the region's end.
BoxRead ReadBox(PieceReader& reader, std::uint64_t at, std::uint64_t end, Box& box) {
    if (at >= end)
        return BoxRead::End;
    std::vector<unsigned char> head;
    if (end - at < 8 || !reader.Get(at, 8, head))
        return BoxRead::Broken;
    std::memcpy(box.type, head.data() + 4, 4);
    std::uint64_t length = U32(head.data());
    std::uint64_t headLength = 8;
    if (length == 1) {
        if (end - at < 16 || !reader.Get(at + 8, 8, head))
            return BoxRead::Broken;
        length = U64(head.data());
        headLength = 16;
    } else if (length == 0) {
        length = end - at;
    }
    if (length < headLength || length > end - at)
        return BoxRead::Broken;
    box.content = at + headLength;
    box.length = length - headLength;
    return BoxRead::Ok;
}

// The same box within bytes already read, those of [at, end).
BoxRead ReadInnerBox(const std::vector<unsigned char>& bytes, std::size_t at, std::size_t end,
                     Box& box) {
    if (at >= end)
        return BoxRead::End;
    const std::size_t left = end - at;
    if (left < 8)
        return BoxRead::Broken;
    const unsigned char* head = bytes.data() + at;
    std::memcpy(box.type, head + 4, 4);
    std::uint64_t length = U32(head);
    std::uint64_t headLength = 8;
    if (length == 1) {
        if (left < 16)
            return BoxRead::Broken;
        length = U64(head + 8);
        headLength = 16;
    } else if (length == 0) {
        length = left;
    }
    if (length < headLength || length > left)
        return BoxRead::Broken;
    box.content = at + headLength;
    box.length = length - headLength;
    return BoxRead::Ok;
}

// Grid points per metre of one resolution: N / D x 10^E, to dots per inch.
double DotsPerInch(const unsigned char* numerator, const unsigned char* denominator,
                   unsigned char exponent) {
    const double d = U16(denominator);
    if (d == 0)
        return 0;
    const double perMetre = U16(numerator) / d * std::pow(10.0, static_cast<signed char>(exponent));
    const double dpi = perMetre * 0.0254;
    return std::isfinite(dpi) && dpi > 0 ? dpi : 0;
}

// What the JP2 header box declares.
struct Jp2Header {
    bool haveImageHeader = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t components = 0;
    int bitDepthByte = 0;                   // ihdr's BPC: 255 when the bpcc box tells
    std::vector<unsigned char> bitDepths;   // the bpcc box
    int compressionType = 0;                // 7: JPEG 2000
    bool haveColour = false;
    int method = 0;                         // of the first colour box
    std::uint32_t enumerated = 0;
    std::vector<unsigned char> profile;
    bool palette = false;                   // pclr or cmap
    bool channelsAsStored = true;           // no cdef, or one that changes nothing
    double displayDpi[2] = {0, 0};          // x, y
    double captureDpi[2] = {0, 0};
};

void ReadResolution(const std::vector<unsigned char>& bytes, const Box& res, Jp2Header& header) {
    const auto end = static_cast<std::size_t>(res.content + res.length);
    Box inner;
    for (auto at = static_cast<std::size_t>(res.content);
         ReadInnerBox(bytes, at, end, inner) == BoxRead::Ok;
         at = static_cast<std::size_t>(inner.content + inner.length)) {
        const bool display = TypeIs(inner.type, "resd");
        if ((display || TypeIs(inner.type, "resc")) && inner.length == 10) {
            const unsigned char* r = bytes.data() + inner.content;
            double* dpi = display ? header.displayDpi : header.captureDpi;
            dpi[0] = DotsPerInch(r + 4, r + 6, r[9]);  // horizontal
            dpi[1] = DotsPerInch(r, r + 2, r[8]);      // vertical
        }
    }
}

// Reads the boxes of the JP2 header; false when they are broken.
bool ReadJp2Header(const std::vector<unsigned char>& bytes, Jp2Header& header) {
    Box box;
    bool first = true;
    for (std::size_t at = 0;;) {
        const BoxRead got = ReadInnerBox(bytes, at, bytes.size(), box);
        if (got == BoxRead::End)
            return header.haveImageHeader;
        if (got == BoxRead::Broken)
            return false;
        const unsigned char* content = bytes.data() + box.content;
        if (TypeIs(box.type, "ihdr")) {
            if (!first || box.length != 14)
                return false;
            header.haveImageHeader = true;
            header.height = U32(content);
            header.width = U32(content + 4);
            header.components = U16(content + 8);
            header.bitDepthByte = content[10];
            header.compressionType = content[11];
        } else if (first) {
            return false;  // the image header comes first
        } else if (TypeIs(box.type, "bpcc")) {
            header.bitDepths.assign(content, content + box.length);
        } else if (TypeIs(box.type, "colr")) {
            // Readers take the first colour box; the others are for JPX
            // readers that choose among them.
            if (!header.haveColour && box.length >= 3) {
                header.haveColour = true;
                header.method = content[0];
                if (header.method == 1 && box.length >= 7)
                    header.enumerated = U32(content + 3);
                else if (header.method == 2 || header.method == 3)
                    header.profile.assign(content + 3, content + box.length);
            }
        } else if (TypeIs(box.type, "pclr") || TypeIs(box.type, "cmap")) {
            header.palette = true;
        } else if (TypeIs(box.type, "cdef")) {
            // Channel i as colour i + 1, every one a colour: as stored.
            const std::size_t count = box.length >= 2 ? U16(content) : 0;
            header.channelsAsStored = box.length == 2 + 6 * count;
            for (std::size_t k = 0; header.channelsAsStored && k < count; ++k) {
                const unsigned char* c = content + 2 + 6 * k;
                header.channelsAsStored = U16(c + 2) == 0 && U16(c + 4) == U16(c) + 1;
            }
        } else if (TypeIs(box.type, "res ")) {
            ReadResolution(bytes, box, header);
        }
        first = false;
        at = static_cast<std::size_t>(box.content + box.length);
    }
}

// Reads the main header of the codestream in [start, end) and walks its
// tile-parts to the end marker.
Jpeg2000Status ReadCodestream(PieceReader& reader, const FileReadAt& read, std::uint64_t start,
                              std::uint64_t end, Jpeg2000Image& image, std::uint16_t& profile,
                              std::vector<int>& precision, bool& plainComponents) {
    std::vector<unsigned char> bytes;
    if (end - start < 6 || !reader.Get(start, 6, bytes) ||
        std::memcmp(bytes.data(), kCodestreamStart, 4) != 0)
        return Jpeg2000Status::Damaged;
    const std::uint16_t sizLength = U16(bytes.data() + 4);
    if (sizLength < 41 || (sizLength - 38) % 3 != 0 || end - start - 4 < sizLength ||
        !reader.Get(start + 4, sizLength, bytes))
        return Jpeg2000Status::Damaged;
    const unsigned char* siz = bytes.data() + 2;  // after Lsiz
    profile = U16(siz);
    const std::uint32_t xsiz = U32(siz + 2), ysiz = U32(siz + 6);
    const std::uint32_t xosiz = U32(siz + 10), yosiz = U32(siz + 14);
    const std::uint32_t xtsiz = U32(siz + 18), ytsiz = U32(siz + 22);
    const std::uint32_t xtosiz = U32(siz + 26), ytosiz = U32(siz + 30);
    const std::uint16_t components = U16(siz + 34);
    if (components == 0 || components > kMostComponents || components != (sizLength - 38) / 3 ||
        xsiz <= xosiz || ysiz <= yosiz || xtsiz == 0 || ytsiz == 0 || xtosiz > xosiz ||
        ytosiz > yosiz || std::uint64_t{xtosiz} + xtsiz <= xosiz ||
        std::uint64_t{ytosiz} + ytsiz <= yosiz)
        return Jpeg2000Status::Damaged;
    const std::uint64_t tiles = ((std::uint64_t{xsiz} - xtosiz + xtsiz - 1) / xtsiz) *
                                ((std::uint64_t{ysiz} - ytosiz + ytsiz - 1) / ytsiz);
    if (tiles > kMostTiles)
        return Jpeg2000Status::Damaged;
    image.width = xsiz - xosiz;
    image.height = ysiz - yosiz;
    image.components = components;
    image.tiles = static_cast<std::uint32_t>(tiles);
    precision.clear();
    plainComponents = true;
    for (std::uint16_t k = 0; k < components; ++k) {
        const unsigned char* c = siz + 36 + 3 * k;
        if ((c[0] & 0x7F) >= 38 || c[1] == 0 || c[2] == 0)
            return Jpeg2000Status::Damaged;
        precision.push_back((c[0] & 0x7F) + 1);
        // Signed or subsampled components come out of readers in ways of
        // their own.
        if ((c[0] & 0x80) != 0 || c[1] != 1 || c[2] != 1)
            plainComponents = false;
    }

    // The main header's marker segments up to the first tile-part.
    std::uint64_t at = start + 4 + sizLength;
    bool coding = false, quantisation = false, capabilities = false;
    for (int count = 0;; ++count) {
        if (count == kMostMarkers || end - at < 4 || !reader.Get(at, 4, bytes))
            return Jpeg2000Status::Damaged;
        const std::uint16_t marker = U16(bytes.data());
        if (marker == kSot)
            break;
        const std::uint16_t length = U16(bytes.data() + 2);
        if ((marker & 0xFF00) != 0xFF00 || marker < 0xFF50 || marker == kSiz || length < 2 ||
            end - at - 2 < length)
            return Jpeg2000Status::Damaged;
        coding = coding || marker == kCod;
        quantisation = quantisation || marker == kQcd;
        capabilities = capabilities || marker == kCap;
        at += 2 + length;
    }
    if (!coding || !quantisation)
        return Jpeg2000Status::Damaged;
    if (capabilities)
        profile |= kBeyondPartOne;

    // The tile-parts, each to the next by its length, up to the end marker.
    // Their reads are not kept: there may be very many.
    PieceReader walker(read, reader.size(), nullptr);
    for (std::uint32_t parts = 0;; ++parts) {
        if (parts == kMostTileParts)
            return Jpeg2000Status::NotKeepable;
        if (end - at < 2 || !walker.Get(at, 2, bytes))
            return walker.failed() ? Jpeg2000Status::ReadFailed : Jpeg2000Status::Damaged;
        const std::uint16_t marker = U16(bytes.data());
        if (marker == kEoc) {
            image.endMarker = at;
            return Jpeg2000Status::Keepable;
        }
        if (marker != kSot || end - at < 12 || !walker.Get(at, 12, bytes))
            return walker.failed() ? Jpeg2000Status::ReadFailed : Jpeg2000Status::Damaged;
        const std::uint16_t length = U16(bytes.data() + 2);
        const std::uint16_t tile = U16(bytes.data() + 4);
        const std::uint32_t partLength = U32(bytes.data() + 6);
        if (length != 10 || tile >= tiles)
            return Jpeg2000Status::Damaged;
        if (partLength == 0) {
            // The last tile-part, which runs to the end marker.
            if (end - at < 14 || !walker.Get(end - 2, 2, bytes) || U16(bytes.data()) != kEoc)
                return walker.failed() ? Jpeg2000Status::ReadFailed : Jpeg2000Status::Damaged;
            image.endMarker = end - 2;
            return Jpeg2000Status::Keepable;
        }
        if (partLength < 14 || partLength > end - at)
            return Jpeg2000Status::Damaged;
        at += partLength;
    }
}

// Whether a PDF reader shows the components as they are: an equal depth of
// 1 to 16 bits, unsigned and at full size.
bool PlainDepth(const std::vector<int>& precision, bool plainComponents, int& depth) {
    if (!plainComponents || precision.empty())
        return false;
    depth = precision.front();
    for (int bits : precision)
        if (bits != depth)
            return false;
    return depth >= 1 && depth <= 16;
}

Jpeg2000Status ReadJp2(PieceReader& reader, const FileReadAt& read, Jpeg2000Image& image) {
    const std::uint64_t size = reader.size();
    Box box;
    std::vector<unsigned char> bytes;
    Jp2Header header;
    bool haveHeader = false;
    // A file JP2 readers do not read is still read to its codestream's
    // main header, which the decoder checks before openjpeg reads it.
    bool keepable = true;
    std::uint64_t at = sizeof kSignature;
    for (int count = 0;; ++count) {
        if (count == kMostBoxes)
            return Jpeg2000Status::NotKeepable;
        const BoxRead got = ReadBox(reader, at, size, box);
        if (got != BoxRead::Ok)
            return Jpeg2000Status::Damaged;  // cut short, or no codestream at all
        if (count == 0) {
            // The file type: a JP2, or a JPX file that JP2 readers read.
            if (!TypeIs(box.type, "ftyp") || box.length < 8 || box.length % 4 != 0)
                return Jpeg2000Status::Damaged;
            bool jp2 = false;
            if (box.length <= kMostTypeBytes) {
                if (!reader.Get(box.content, static_cast<std::size_t>(box.length), bytes))
                    return Jpeg2000Status::Damaged;
                jp2 = TypeIs(bytes.data(), "jp2 ");
                for (std::size_t k = 8; k < bytes.size(); k += 4)
                    jp2 = jp2 || TypeIs(bytes.data() + k, "jp2 ");
            }
            keepable = jp2;
        } else if (TypeIs(box.type, "jp2h") && !haveHeader && box.length > kMostHeaderBytes) {
            keepable = false;
            haveHeader = true;
        } else if (TypeIs(box.type, "jp2h") && !haveHeader) {
            if (!reader.Get(box.content, static_cast<std::size_t>(box.length), bytes))
                return Jpeg2000Status::Damaged;
            if (!ReadJp2Header(bytes, header))
                return Jpeg2000Status::Damaged;
            haveHeader = true;
            const bool display = header.displayDpi[0] > 0 && header.displayDpi[1] > 0;
            image.dpiX = display ? header.displayDpi[0] : header.captureDpi[0];
            image.dpiY = display ? header.displayDpi[1] : header.captureDpi[1];
        } else if (TypeIs(box.type, "jp2c")) {
            if (!haveHeader)
                return Jpeg2000Status::Damaged;  // the header comes before the codestream
            break;
        }
        at = box.content + box.length;
    }

    std::uint16_t profile = 0;
    std::vector<int> precision;
    bool plainComponents = false;
    const Jpeg2000Status codestream =
        ReadCodestream(reader, read, box.content, box.content + box.length, image, profile,
                       precision, plainComponents);
    if (codestream != Jpeg2000Status::Keepable)
        return codestream;
    if (!keepable)
        return Jpeg2000Status::NotKeepable;
    // The header must say what the codestream holds.
    const bool depthsAgree =
        header.bitDepthByte == 255
            ? header.bitDepths.size() == precision.size() &&
                  [&] {
                      for (std::size_t k = 0; k < precision.size(); ++k)
                          if ((header.bitDepths[k] & 0x7F) + 1 != precision[k])
                              return false;
                      return true;
                  }()
            : (header.bitDepthByte & 0x7F) + 1 == precision.front();
    if (header.width != image.width || header.height != image.height ||
        header.components != static_cast<std::uint32_t>(image.components) || !depthsAgree ||
        header.compressionType != 7)
        return Jpeg2000Status::NotKeepable;

    if ((profile & kBeyondPartOne) != 0 ||
        !PlainDepth(precision, plainComponents, image.bitsPerComponent) || header.palette ||
        !header.channelsAsStored || !header.haveColour)
        return Jpeg2000Status::NotKeepable;
    const int components = image.components;
    bool colour = false;
    if (header.method == 1) {
        colour = (header.enumerated == kEnumeratedSrgb && components == 3) ||
                 (header.enumerated == kEnumeratedGrey && components == 1) ||
                 (header.enumerated == kEnumeratedCmyk && components == 4);
    } else if (header.method == 2 || header.method == 3) {
        colour = IccProfileComponents(header.profile) == components;
        image.iccProfile = std::move(header.profile);
    }
    return colour ? Jpeg2000Status::Keepable : Jpeg2000Status::NotKeepable;
}

}  // namespace

bool IsJpeg2000Start(const unsigned char* head, std::size_t count) {
    return (count >= sizeof kSignature && std::memcmp(head, kSignature, sizeof kSignature) == 0) ||
           (count >= sizeof kCodestreamStart &&
            std::memcmp(head, kCodestreamStart, sizeof kCodestreamStart) == 0);
}

namespace {

Jpeg2000Status Read(PieceReader& reader, const FileReadAt& read, std::uint64_t fileSize,
                    Jpeg2000Image& image) {
    std::vector<unsigned char> head;
    if (!reader.Get(0, std::min<std::uint64_t>(fileSize, sizeof kSignature), head))
        return Jpeg2000Status::NotJpeg2000;
    if (!IsJpeg2000Start(head.data(), head.size()))
        return Jpeg2000Status::NotJpeg2000;
    if (head.size() < sizeof kSignature || std::memcmp(head.data(), kSignature, 4) != 0) {
        // A raw codestream: read as RGB or CMYK of a depth a PDF can name.
        image.codestream = true;
        std::uint16_t profile = 0;
        std::vector<int> precision;
        bool plainComponents = false;
        const Jpeg2000Status status = ReadCodestream(reader, read, 0, fileSize, image, profile,
                                                     precision, plainComponents);
        if (status != Jpeg2000Status::Keepable)
            return status;
        // Ghostscript reads a grey codestream as RGB: grey ones are
        // converted.
        int depth = 0;
        if ((profile & kBeyondPartOne) != 0 || !PlainDepth(precision, plainComponents, depth) ||
            (image.components != 3 && image.components != 4) ||
            (depth <= 8 && depth != 1 && depth != 2 && depth != 4 && depth != 8))
            return Jpeg2000Status::NotKeepable;
        // Decoders deliver more than 8 bits as 16.
        image.bitsPerComponent = depth <= 8 ? depth : 16;
        return Jpeg2000Status::Keepable;
    }
    return ReadJp2(reader, read, image);
}

}  // namespace

Jpeg2000Status ReadJpeg2000(const FileReadAt& read, std::uint64_t fileSize, Jpeg2000Image& image,
                            std::vector<FilePiece>* pieces) {
    image = {};
    PieceReader reader(read, fileSize, pieces);
    const Jpeg2000Status status = Read(reader, read, fileSize, image);
    return reader.failed() ? Jpeg2000Status::ReadFailed : status;
}

}  // namespace quirelle
