/*
 * Tells a picture's format from the first bytes of its file. Each format is one row of a constant
 * table that ties its names to a small test function, and SniffPictureFormat runs those tests from
 * the top until one accepts, so a row's place matters where two tests can accept the same bytes.
 * Rows without a test are passed over there but still listed by PictureFormats. The tests read
 * only the bytes they are given and keep no state, so they need no setup and no order of calls
 * beyond the table's own.
 */
#include "platform/decode/picture_formats.h"

#include <array>

#include "pdf/jpeg2000_file.h"

namespace quirelle {
namespace {

using namespace std::string_view_literals;

// Compares by length, not up to a NUL, so signatures may hold zero bytes. A head shorter than the
// signature is a plain no, which lets callers pass a short or empty one unchecked.
bool StartsWith(const QByteArray& head, std::string_view signature) {
    return head.size() >= static_cast<qsizetype>(signature.size()) &&
           std::string_view(head.constData(), signature.size()) == signature;
}

// Goes through unsigned char because plain char may be signed: 0x80 would widen to a negative int
// and spoil the shifts and comparisons below. The index is not tested against the size here, so
// callers check the length first.
unsigned char Byte(const QByteArray& head, qsizetype at) {
    return static_cast<unsigned char>(head[at]);
}

// The brands of an ISO base media file's leading ftyp box (its major brand
// and the compatible ones that fit in `head`).
bool HasFtypBrand(const QByteArray& head, std::initializer_list<std::string_view> brands) {
    // 16 bytes cover the box size, "ftyp", the major brand and the minor version, so the four size
    // bytes and the major brand can be read below.
    if (head.size() < 16 || !StartsWith(head.mid(4), "ftyp"))
        return false;
    const auto boxSize = (std::uint32_t{Byte(head, 0)} << 24) |
                         (std::uint32_t{Byte(head, 1)} << 16) |
                         (std::uint32_t{Byte(head, 2)} << 8) | Byte(head, 3);
    // A box longer than `head` is searched only as far as `head` goes, and one stated shorter than
    // 12 bytes yields no brand at all. A box shorter than `head` ends the search, so bytes of the
    // next box are not taken for brands.
    const qsizetype end = std::min<qsizetype>(head.size(), boxSize);
    // The first step is 8 to pass over the minor version at offset 12, which is no brand. A
    // 28-byte box is thus read at 8, 16, 20 and 24.
    for (qsizetype at = 8; at + 4 <= end; at += at == 8 ? 8 : 4) {
        const std::string_view brand(head.constData() + at, 4);
        for (std::string_view wanted : brands)
            if (brand == wanted)
                return true;
    }
    return false;
}

bool IsJpeg(const QByteArray& head) {
    return StartsWith(head, "\xFF\xD8\xFF"sv);
}
bool IsPng(const QByteArray& head) {
    return StartsWith(head, "\x89PNG\r\n\x1A\n"sv);
}
// Classic TIFF and BigTIFF, in either byte order.
bool IsTiff(const QByteArray& head) {
    // The sv suffix keeps the zero byte in the length. Without it "MM\0*" would shrink to "MM" and
    // accept far more than TIFF.
    return StartsWith(head, "II*\0"sv) || StartsWith(head, "MM\0*"sv) ||
           StartsWith(head, "II+\0"sv) || StartsWith(head, "MM\0+"sv);
}
// A JP2 file's signature box, or the start of a bare codestream.
bool IsJpeg2000(const QByteArray& head) {
    return IsJpeg2000Start(reinterpret_cast<const unsigned char*>(head.constData()),
                           static_cast<std::size_t>(head.size()));
}
bool IsGif(const QByteArray& head) {
    return StartsWith(head, "GIF87a") || StartsWith(head, "GIF89a");
}
bool IsBmp(const QByteArray& head) {
    return StartsWith(head, "BM");
}
// Bytes 4 to 7 hold the RIFF size, which varies from file to file and is left out of the test.
bool IsWebp(const QByteArray& head) {
    return StartsWith(head, "RIFF") && StartsWith(head.mid(8), "WEBP");
}
// An AVIF whose avif or avis brand lies past the end of `head` fails here and is then taken by
// IsHeif, further down the table.
bool IsAvif(const QByteArray& head) {
    return HasFtypBrand(head, {"avif", "avis"});
}
// Any ISO base media file, as libheif's own test takes them: its decoder
// tells the ones it cannot read. Told here, so that telling needs no
// library.
bool IsHeif(const QByteArray& head) {
    return head.size() >= 12 && StartsWith(head.mid(4), "ftyp");
}
// A bare codestream, or the ISO box container's signature box.
bool IsJxl(const QByteArray& head) {
    // The second signature begins with a zero byte: without sv it would have length 0 and match
    // every file.
    return StartsWith(head, "\xFF\x0A"sv) ||
           StartsWith(head, "\x00\x00\x00\x0CJXL \x0D\x0A\x87\x0A"sv);
}
// An icon directory of `type` (1 icons, 2 cursors) with at least one entry,
// so that a TGA's leading zeros are not taken for one.
bool IsIconDirectory(const QByteArray& head, unsigned char type) {
    // Bytes 4 and 5 are the entry count, low byte first. An uncompressed TGA without an ID field
    // or colour map can begin 00 00 02 00 00 00, which is a cursor directory but for its count of
    // 0.
    return head.size() >= 6 && Byte(head, 0) == 0 && Byte(head, 1) == 0 && Byte(head, 2) == type &&
           Byte(head, 3) == 0 && (Byte(head, 4) != 0 || Byte(head, 5) != 0);
}
bool IsIco(const QByteArray& head) {
    return IsIconDirectory(head, 1);
}
bool IsCur(const QByteArray& head) {
    return IsIconDirectory(head, 2);
}
bool IsIcns(const QByteArray& head) {
    return StartsWith(head, "icns");
}
bool IsMng(const QByteArray& head) {
    return StartsWith(head, "\x8AMNG\r\n\x1A\n"sv);
}
// P1 to P6, then the white space before the width.
bool IsNetpbm(const QByteArray& head) {
    return head.size() >= 3 && head[0] == 'P' && head[1] >= '1' && head[1] <= '6' &&
           (head[2] == ' ' || head[2] == '\t' || head[2] == '\r' || head[2] == '\n' ||
            head[2] == '#');
}
bool IsXpm(const QByteArray& head) {
    return StartsWith(head, "/* XPM");
}
// The kind Qt reads: uncompressed true colour without a colour map, of a
// size and depth a header can state.
bool IsTga(const QByteArray& head) {
    // TGA has no signature at its start, so the 18-byte header is judged by whether its fields
    // make sense together. Being this loose, the test sits below the other signatures in the
    // table.
    if (head.size() < 18 || Byte(head, 1) != 0 || Byte(head, 2) != 2)
        return false;
    // Low byte first: 0x80 then 0x02 gives 0x280, a width of 640.
    const int width = Byte(head, 12) | Byte(head, 13) << 8;
    const int height = Byte(head, 14) | Byte(head, 15) << 8;
    const int depth = Byte(head, 16);
    return width > 0 && height > 0 && (depth == 15 || depth == 16 || depth == 24 || depth == 32);
}

// N must equal the number of names given: more will not compile, while fewer leave empty names at
// the end that every list made from the table would carry.
template <std::size_t N>
using Names = std::array<std::string_view, N>;

// These arrays stand at namespace scope because the table's spans only point at them; they must
// outlive every use of a row.
constexpr Names<4> kJpegExtensions{"jpg", "jpeg", "jpe", "jfif"};
constexpr Names<1> kJpegTypes{"image/jpeg"};
constexpr Names<1> kPngExtensions{"png"};
constexpr Names<1> kPngTypes{"image/png"};
constexpr Names<1> kGifExtensions{"gif"};
constexpr Names<1> kGifTypes{"image/gif"};
constexpr Names<2> kTiffExtensions{"tif", "tiff"};
constexpr Names<1> kTiffTypes{"image/tiff"};
constexpr Names<3> kBmpExtensions{"bmp", "dib", "rle"};
constexpr Names<1> kBmpTypes{"image/bmp"};
constexpr Names<1> kWebpExtensions{"webp"};
constexpr Names<1> kWebpTypes{"image/webp"};
constexpr Names<3> kHeicExtensions{"heic", "heif", "hif"};
constexpr Names<2> kHeicTypes{"image/heif", "image/heic"};
constexpr Names<1> kAvifExtensions{"avif"};
constexpr Names<1> kAvifTypes{"image/avif"};
constexpr Names<1> kJxlExtensions{"jxl"};
constexpr Names<1> kJxlTypes{"image/jxl"};
constexpr Names<6> kJpeg2000Extensions{"jp2", "j2k", "j2c", "jpc", "jpf", "jpx"};
constexpr Names<3> kJpeg2000Types{"image/jp2", "image/jpx", "image/x-jp2-codestream"};
constexpr Names<1> kIcoExtensions{"ico"};
constexpr Names<2> kIcoTypes{"image/vnd.microsoft.icon", "image/x-icon"};
constexpr Names<1> kCurExtensions{"cur"};
constexpr Names<1> kCurTypes{"image/x-win-bitmap"};
constexpr Names<1> kIcnsExtensions{"icns"};
constexpr Names<1> kIcnsTypes{"image/x-icns"};
constexpr Names<1> kMngExtensions{"mng"};
constexpr Names<1> kMngTypes{"video/x-mng"};
constexpr Names<4> kNetpbmExtensions{"pnm", "pbm", "pgm", "ppm"};
constexpr Names<4> kNetpbmTypes{"image/x-portable-anymap", "image/x-portable-bitmap",
                                "image/x-portable-graymap", "image/x-portable-pixmap"};
constexpr Names<1> kXpmExtensions{"xpm"};
constexpr Names<1> kXpmTypes{"image/x-xpixmap"};
constexpr Names<1> kTgaExtensions{"tga"};
constexpr Names<1> kTgaTypes{"image/x-tga"};
// WBMP and XBM have a null test in the table, so they add names to the lists but are not found by
// SniffPictureFormat.
constexpr Names<1> kWbmpExtensions{"wbmp"};
constexpr Names<1> kWbmpTypes{"image/vnd.wap.wbmp"};
constexpr Names<1> kXbmExtensions{"xbm"};
constexpr Names<1> kXbmTypes{"image/x-xbitmap"};

// AVIF before HEIC: libheif's test takes both.
constexpr PictureFormat kFormats[] = {
    {"JPEG", kJpegExtensions, kJpegTypes, &IsJpeg, Frames::One},
    {"PNG", kPngExtensions, kPngTypes, &IsPng, Frames::One},
    {"GIF", kGifExtensions, kGifTypes, &IsGif, Frames::Several},
    {"TIFF", kTiffExtensions, kTiffTypes, &IsTiff, Frames::Several},
    {"BMP", kBmpExtensions, kBmpTypes, &IsBmp, Frames::One},
    {"WebP", kWebpExtensions, kWebpTypes, &IsWebp, Frames::Several},
    {"AVIF", kAvifExtensions, kAvifTypes, &IsAvif, Frames::One},
    {"HEIC", kHeicExtensions, kHeicTypes, &IsHeif, Frames::One},
    {"JPEG XL", kJxlExtensions, kJxlTypes, &IsJxl, Frames::One},
    {"JPEG 2000", kJpeg2000Extensions, kJpeg2000Types, &IsJpeg2000, Frames::One},
    {"ICO", kIcoExtensions, kIcoTypes, &IsIco, Frames::One},
    {"CUR", kCurExtensions, kCurTypes, &IsCur, Frames::One},
    {"ICNS", kIcnsExtensions, kIcnsTypes, &IsIcns, Frames::Several},
    {"MNG", kMngExtensions, kMngTypes, &IsMng, Frames::Several},
    {"Netpbm", kNetpbmExtensions, kNetpbmTypes, &IsNetpbm, Frames::One},
    {"XPM", kXpmExtensions, kXpmTypes, &IsXpm, Frames::One},
    {"TGA", kTgaExtensions, kTgaTypes, &IsTga, Frames::One},
    {"WBMP", kWbmpExtensions, kWbmpTypes, nullptr, Frames::One},
    {"XBM", kXbmExtensions, kXbmTypes, nullptr, Frames::One},
};

}  // namespace

// The span views a static array, so it and the rows in it stay valid for the whole run.
std::span<const PictureFormat> PictureFormats() {
    return kFormats;
}

// The first match wins. The result points into the static table, so the caller must not free it
// and may keep it.
const PictureFormat* SniffPictureFormat(const QByteArray& head) {
    for (const PictureFormat& format : kFormats)
        if (format.sniff && format.sniff(head))
            return &format;
    return nullptr;
}

}  // namespace quirelle
