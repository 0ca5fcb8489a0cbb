#include "platform/decode/bmp_decoder.h"

#include <QIODevice>

#include <bit>
#include <cstring>
#include <new>

#include "platform/decode/decode_support.h"

namespace quirelle::decode {
namespace {

constexpr int kFileHeader = 14;
constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kAlphaBitFields = 6;
// The file header, the largest info header (V5) and room for the masks
// that follow a 40-byte one.
constexpr qint64 kHeadBytes = kFileHeader + 124 + 16;

std::uint32_t Little32(const QByteArray& bytes, int at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

std::uint16_t Little16(const QByteArray& bytes, int at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

// One channel's mask: where its bits sit and how to widen them to 8 bits.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t top = 0;  // the largest value the channel holds

    bool Set(std::uint32_t m) {
        mask = m;
        if (m == 0)
            return true;
        shift = std::countr_zero(m);
        top = m >> shift;
        // Only a run of adjacent bits makes sense as a channel.
        return (top & (top + 1)) == 0;
    }
    std::uint32_t Value(std::uint32_t pixel) const {
        if (mask == 0)
            return 255;
        return (((pixel & mask) >> shift) * 255 + top / 2) / top;
    }
};

struct Header {
    std::uint32_t dataOffset = 0;
    std::uint32_t infoSize = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;  // negative: the top row comes first
    int bitsPerPixel = 0;
    std::uint32_t compression = 0;
    std::int32_t dotsPerMetreX = 0;
    std::int32_t dotsPerMetreY = 0;
    Channel red, green, blue, alpha;
};

// False when the headers are not of a bit-field BMP this reader takes;
// `damaged` is then set when they are, but do not make sense.
bool ParseHeader(const QByteArray& head, Header& h, bool& damaged) {
    damaged = false;
    if (head.size() < kFileHeader + 40 || head[0] != 'B' || head[1] != 'M')
        return false;
    h.dataOffset = Little32(head, 10);
    h.infoSize = Little32(head, kFileHeader);
    h.compression = Little32(head, kFileHeader + 16);
    h.bitsPerPixel = Little16(head, kFileHeader + 14);
    const bool knownInfo = h.infoSize == 40 || h.infoSize == 52 || h.infoSize == 56 ||
                           h.infoSize == 108 || h.infoSize == 124;
    // A 32-bit BI_RGB picture is blue, green, red and a fourth byte, which
    // many writers fill with alpha: read as bit fields with that mask.
    const bool rgb32 = h.compression == kRgb && h.bitsPerPixel == 32;
    if (!knownInfo ||
        (!rgb32 && ((h.compression != kBitFields && h.compression != kAlphaBitFields) ||
                    (h.bitsPerPixel != 16 && h.bitsPerPixel != 32))))
        return false;
    h.width = static_cast<std::int32_t>(Little32(head, kFileHeader + 4));
    h.height = static_cast<std::int32_t>(Little32(head, kFileHeader + 8));
    h.dotsPerMetreX = static_cast<std::int32_t>(Little32(head, kFileHeader + 24));
    h.dotsPerMetreY = static_cast<std::int32_t>(Little32(head, kFileHeader + 28));
    const bool sizeMakesSense =
        h.width > 0 && h.height != 0 && h.height != INT32_MIN &&
        h.dataOffset >= static_cast<std::uint32_t>(kFileHeader) + h.infoSize;
    if (rgb32) {
        h.red.Set(0x00FF0000u);
        h.green.Set(0x0000FF00u);
        h.blue.Set(0x000000FFu);
        h.alpha.Set(0xFF000000u);
        damaged = !sizeMakesSense;
        return true;
    }
    // The masks follow a 40-byte header and are part of the longer ones; an
    // alpha mask comes with BI_ALPHABITFIELDS or a header of 56 bytes or more.
    const int masks = kFileHeader + 40;
    const bool withAlpha = h.compression == kAlphaBitFields || h.infoSize >= 56;
    if (head.size() < masks + (withAlpha ? 16 : 12)) {
        damaged = true;
        return true;
    }
    damaged = !h.red.Set(Little32(head, masks)) || !h.green.Set(Little32(head, masks + 4)) ||
              !h.blue.Set(Little32(head, masks + 8)) ||
              !h.alpha.Set(withAlpha ? Little32(head, masks + 12) : 0) || !sizeMakesSense;
    return true;
}

std::uint64_t RowBytes(const Header& h) {
    return (static_cast<std::uint64_t>(h.width) * h.bitsPerPixel + 31) / 32 * 4;
}

}  // namespace

bool IsBitFieldBmp(const QByteArray& head) {
    Header h;
    bool damaged = false;
    return ParseHeader(head, h, damaged);
}

HeaderInfo ProbeBitFieldBmp(QIODevice& device) {
    Header h;
    bool damaged = false;
    if (!ParseHeader(Head(device, kHeadBytes), h, damaged) || damaged)
        return HeaderRefused(kDamaged);
    HeaderInfo info;
    info.ok = true;
    info.width = static_cast<std::uint32_t>(h.width);
    info.height = static_cast<std::uint32_t>(h.height < 0 ? -h.height : h.height);
    return info;
}

DecodeResult DecodeBitFieldBmp(QIODevice& device, std::uint64_t pixelLimit) {
    Header h;
    bool damaged = false;
    if (!ParseHeader(Head(device, kHeadBytes), h, damaged) || damaged)
        return Damaged();
    const bool topDown = h.height < 0;
    const std::uint64_t height = topDown ? -static_cast<std::int64_t>(h.height) : h.height;
    const std::uint64_t rowBytes = RowBytes(h);
    // The pixels are stored uncompressed: the file must hold every row.
    DecodeResult result =
        CheckSize(static_cast<std::uint64_t>(h.width), height, pixelLimit,
                  static_cast<std::uint64_t>(device.size()), h.dataOffset + rowBytes * height);
    if (!result.ok)
        return result;

    QImage& image = result.picture.image;
    QByteArray row;
    try {
        image = QImage(h.width, static_cast<int>(height), QImage::Format_ARGB32);
        row.resize(static_cast<qsizetype>(rowBytes));
    } catch (const std::bad_alloc&) {
        return OutOfMemory();
    }
    if (image.isNull())
        return OutOfMemory();
    if (!device.seek(h.dataOffset))
        return Refused(kUnreadable);
    bool transparent = false;
    for (std::uint64_t i = 0; i < height; ++i) {
        if (device.read(row.data(), row.size()) != row.size())
            return Damaged();
        const int y = static_cast<int>(topDown ? i : height - 1 - i);
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < h.width; ++x) {
            const std::uint32_t pixel =
                h.bitsPerPixel == 16 ? Little16(row, x * 2) : Little32(row, x * 4);
            const std::uint32_t a = h.alpha.Value(pixel);
            transparent = transparent || a != 255;
            line[x] =
                qRgba(static_cast<int>(h.red.Value(pixel)), static_cast<int>(h.green.Value(pixel)),
                      static_cast<int>(h.blue.Value(pixel)), static_cast<int>(a));
        }
    }
    // Many writers give an alpha mask, or the fourth byte of a BI_RGB
    // pixel, and leave every alpha value at 0; such a picture is meant
    // opaque, not invisible. Any other value makes it alpha, as browsers
    // take it.
    bool allClear = transparent;
    for (int y = 0; allClear && y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; allClear && x < image.width(); ++x)
            allClear = qAlpha(line[x]) == 0;
    }
    if (allClear) {
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] |= 0xFF000000u;
        }
    }
    if (!transparent || allClear)
        image.reinterpretAsFormat(QImage::Format_RGB32);
    if (h.dotsPerMetreX > 0 && h.dotsPerMetreY > 0) {
        result.picture.dpiX = DotsPerInch(h.dotsPerMetreX);
        result.picture.dpiY = DotsPerInch(h.dotsPerMetreY);
    }
    return result;
}

}  // namespace quirelle::decode
