#include "platform/encode/png_passthrough.h"

#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <zlib.h>
#include <QIODevice>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "platform/decode/decode_support.h"

namespace quirelle {
namespace {

using decode::ReadExactly;

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// Chunks other than IDAT are read whole; real ones are far smaller, and a
// PNG with a larger one is left to the decoder.
constexpr std::uint32_t kMaxReadChunk = 16 * 1024 * 1024;
constexpr std::size_t kMaxProfile = 16 * 1024 * 1024;
constexpr std::size_t kPiece = 64 * 1024;

std::uint32_t Big32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}

struct Header {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bitDepth = 0;
    int colourType = 0;
    int components() const { return colourType == 2 ? 3 : 1; }
    std::uint64_t rowBytes() const {
        return (std::uint64_t{width} * static_cast<unsigned>(components() * bitDepth) + 7) / 8;
    }
};

// The IHDR of a PNG this file can pass through; nothing otherwise.
std::optional<Header> SuitableHeader(const std::vector<unsigned char>& data) {
    if (data.size() != 13)
        return std::nullopt;
    Header header;
    header.width = Big32(&data[0]);
    header.height = Big32(&data[4]);
    header.bitDepth = data[8];
    header.colourType = data[9];
    const bool depthOk = header.colourType == 2 ? header.bitDepth == 8
                                                : header.bitDepth == 1 || header.bitDepth == 2 ||
                                                      header.bitDepth == 4 || header.bitDepth == 8;
    const bool typeOk = header.colourType == 0 || header.colourType == 2 || header.colourType == 3;
    // Compression and filter method 0 are the only ones there are;
    // interlaced rows are not in the order a PDF reader reads them.
    if (header.width == 0 || header.height == 0 || header.width > 0x7FFFFFFF ||
        header.height > 0x7FFFFFFF || !typeOk || !depthOk || data[10] != 0 || data[11] != 0 ||
        data[12] != 0)
        return std::nullopt;
    return header;
}

// 1/2.2, as PNG states gamma times 100 000: how files that are sRGB but
// carry no sRGB chunk say so.
bool IsSrgbGamma(std::uint32_t gamma) {
    return gamma >= 45355 && gamma <= 45555;
}

// The sRGB white point and primaries, times 100 000, within rounding.
bool IsSrgbChromaticities(const std::vector<unsigned char>& data) {
    if (data.size() != 32)
        return false;
    constexpr std::array<std::uint32_t, 8> srgb = {31270, 32900, 64000, 33000,
                                                   30000, 60000, 15000, 6000};
    for (std::size_t i = 0; i < srgb.size(); ++i) {
        const auto value = static_cast<std::int64_t>(Big32(&data[i * 4]));
        if (std::llabs(value - static_cast<std::int64_t>(srgb[i])) > 100)
            return false;
    }
    return true;
}

// The profile of an iCCP chunk, when it is one a PDF reader can use for
// `components` components: its own length matches, and its header names
// the matching colour space. Empty otherwise.
std::vector<unsigned char> Profile(const std::vector<unsigned char>& data, int components) {
    const auto nul = std::find(data.begin(), data.end(), 0);
    // A name of 1 to 79 bytes, its NUL, the compression method (0: zlib).
    if (nul == data.begin() || nul - data.begin() > 79 || data.end() - nul < 3 || nul[1] != 0)
        return {};
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return {};
    std::vector<unsigned char> profile;
    std::vector<unsigned char> piece(kPiece);
    z.next_in = const_cast<Bytef*>(&nul[2]);
    z.avail_in = static_cast<uInt>(data.end() - (nul + 2));
    int rc = Z_OK;
    while (rc == Z_OK && profile.size() <= kMaxProfile) {
        z.next_out = piece.data();
        z.avail_out = static_cast<uInt>(piece.size());
        rc = inflate(&z, Z_NO_FLUSH);
        profile.insert(profile.end(), piece.data(), piece.data() + (piece.size() - z.avail_out));
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END || profile.size() < 128 || Big32(&profile[0]) != profile.size() ||
        std::memcmp(&profile[36], "acsp", 4) != 0)
        return {};
    const char* space = components == 3 ? "RGB " : "GRAY";
    if (std::memcmp(&profile[16], space, 4) != 0)
        return {};
    return profile;
}

// What the IDAT data is read through, and inflated into in turn: small
// enough to stay in the core's cache, so that neither the file's data nor
// the rows are ever held whole.
constexpr std::uint32_t kReadPiece = 256 * 1024;
constexpr std::uint32_t kRowWindow = 256 * 1024;

// Whether the IDAT data is whole: one zlib stream, its checksum right,
// nothing after it, exactly the rows the header promises, each with a
// known filter type. Inflated by ISA-L as the data is read, about three
// times as fast as zlib's stream, into one small window that each step
// overwrites: the rows are only counted and their filter bytes looked at.
class StreamCheck {
public:
    StreamCheck(std::uint64_t rowBytes, std::uint64_t rows)
        : m_stride(rowBytes + 1),
          m_expected(m_stride * rows),
          m_state(new (std::nothrow) inflate_state),
          m_window(new (std::nothrow) unsigned char[kRowWindow]) {
        if (!m_state || !m_window)
            throw std::bad_alloc();
        isal_inflate_init(m_state.get());
        m_state->crc_flag = ISAL_ZLIB;
    }

    // The next `size` bytes of the data; false as soon as they cannot be
    // the rows.
    bool Feed(const unsigned char* data, std::uint32_t size) {
        if (m_state->block_state == ISAL_BLOCK_FINISH)
            return size == 0;  // data after the stream's end
        m_state->next_in = const_cast<unsigned char*>(data);
        m_state->avail_in = size;
        for (;;) {
            const std::uint32_t room = Room();
            const std::uint32_t inBefore = m_state->avail_in;
            const std::uint64_t outBefore = m_produced;
            if (!Inflate(room))
                return false;
            if (m_state->block_state == ISAL_BLOCK_FINISH)
                return m_state->avail_in == 0;
            if (m_state->avail_in == 0 && (m_state->avail_out > 0 || room == 0))
                return true;  // all taken; the window was not what stopped it
            // Every row is there and the stream goes on, or it is stuck.
            if (room == 0 || (m_state->avail_in == inBefore && m_produced == outBefore))
                return false;
        }
    }

    // Once all the data is fed: whether the stream ended there, with the
    // rows exactly.
    bool Finish() {
        m_state->next_in = nullptr;
        m_state->avail_in = 0;
        while (m_state->block_state != ISAL_BLOCK_FINISH) {
            const std::uint64_t before = m_produced;
            if (!Inflate(Room()))
                return false;
            if (m_state->block_state != ISAL_BLOCK_FINISH && m_produced == before)
                return false;  // the stream is cut short
        }
        return m_produced == m_expected;
    }

private:
    std::uint32_t Room() const {
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(kRowWindow, m_expected - m_produced));
    }

    // One step of inflating into the window, which holds `room` bytes;
    // the filter bytes of the rows that begin in what came out are checked.
    bool Inflate(std::uint32_t room) {
        m_state->next_out = m_window.get();
        m_state->avail_out = room;
        if (isal_inflate(m_state.get()) != ISAL_DECOMP_OK)
            return false;
        const std::uint64_t end = m_produced + (room - m_state->avail_out);
        for (; m_nextFilter < end; m_nextFilter += m_stride) {
            if (m_window[m_nextFilter - m_produced] > 4)
                return false;
        }
        m_produced = end;
        return true;
    }

    const std::uint64_t m_stride;
    const std::uint64_t m_expected;
    // About 85 KB of inflate state: too much for a thread's stack to take
    // lightly.
    const std::unique_ptr<inflate_state> m_state;
    const std::unique_ptr<unsigned char[]> m_window;
    std::uint64_t m_produced = 0;    // bytes of rows inflated so far
    std::uint64_t m_nextFilter = 0;  // where the next row's filter byte lies
};

PngPassthrough Unsuitable() {
    return {};
}

}  // namespace

PngPassthrough PassPngThrough(QIODevice& device, std::uint64_t pixelLimit,
                              Compression compression) {
    unsigned char signature[8];
    if (!device.seek(0) || !ReadExactly(device, signature, 8) ||
        std::memcmp(signature, kSignature, 8) != 0)
        return Unsuitable();

    std::optional<Header> header;
    std::vector<unsigned char> palette;
    std::vector<unsigned char> profile;
    std::optional<std::uint32_t> gamma;
    std::vector<unsigned char> chromaticities;
    bool srgb = false;
    bool iccp = false;
    double dpiX = 0;
    double dpiY = 0;
    std::vector<ConversionResult::ByteRange> ranges;
    std::unique_ptr<StreamCheck> check;
    std::uint64_t dataLength = 0;
    const std::uint64_t fileSize = static_cast<std::uint64_t>(std::max<qint64>(device.size(), 0));
    const std::unique_ptr<unsigned char[]> piece(new (std::nothrow) unsigned char[kReadPiece]);
    if (!piece)
        throw std::bad_alloc();
    bool idatDone = false;
    std::vector<unsigned char> data;
    for (bool first = true;; first = false) {
        unsigned char head[8];
        if (!ReadExactly(device, head, 8))
            return Unsuitable();
        const std::uint32_t length = Big32(head);
        const std::string type(reinterpret_cast<const char*>(head + 4), 4);
        if (length > 0x7FFFFFFF || (first != (type == "IHDR")))
            return Unsuitable();
        std::uint32_t crc = libdeflate_crc32(0, head + 4, 4);

        if (type == "IDAT") {
            if (idatDone || !header)
                return Unsuitable();  // IDATs must follow one another
            if (ranges.empty()) {
                // Everything that decides how the data reads comes before it.
                if (header->colourType == 3 && palette.empty())
                    return Unsuitable();
                // Two colours become Group 4 instead.
                if ((header->colourType == 0 && header->bitDepth == 1) ||
                    (header->colourType == 3 && palette.size() <= 2 * 3))
                    return Unsuitable();
                // Automatic stores only what cannot be a photograph without
                // loss: a palette, or grey of 2 or 4 bits. Deeper pictures
                // have their colours counted first.
                if (compression == Compression::Auto && header->colourType != 3 &&
                    !(header->colourType == 0 && header->bitDepth <= 4))
                    return Unsuitable();
                if (iccp) {
                    if (header->colourType == 3 || profile.empty())
                        return Unsuitable();
                } else if (!srgb &&
                           ((gamma && !IsSrgbGamma(*gamma)) ||
                            (!chromaticities.empty() && !IsSrgbChromaticities(chromaticities)))) {
                    return Unsuitable();
                }
                check = std::make_unique<StreamCheck>(header->rowBytes(), header->height);
            }
            // A length past the end of the file is damage.
            const auto offset = static_cast<std::uint64_t>(device.pos());
            if (offset + length > fileSize)
                return Unsuitable();
            ranges.push_back({offset, length});
            dataLength += length;
            for (std::uint32_t left = length; left > 0;) {
                const std::uint32_t count = std::min(left, kReadPiece);
                if (!ReadExactly(device, piece.get(), count))
                    return Unsuitable();
                crc = libdeflate_crc32(crc, piece.get(), count);
                if (!check->Feed(piece.get(), count))
                    return Unsuitable();
                left -= count;
            }
        } else {
            if (length > kMaxReadChunk)
                return Unsuitable();
            data.resize(length);
            if (!ReadExactly(device, data.data(), length))
                return Unsuitable();
            crc = libdeflate_crc32(crc, data.data(), length);
        }
        unsigned char stored[4];
        if (!ReadExactly(device, stored, 4) || Big32(stored) != crc)
            return Unsuitable();
        if (type == "IDAT")
            continue;
        if (!ranges.empty())
            idatDone = true;

        if (type == "IHDR") {
            header = SuitableHeader(data);
            if (!header || std::uint64_t{header->width} * header->height > pixelLimit)
                return Unsuitable();
        } else if (type == "PLTE") {
            if (data.empty() || data.size() % 3 != 0 || data.size() > 256 * 3)
                return Unsuitable();
            palette = data;
        } else if (type == "gAMA") {
            if (data.size() != 4)
                return Unsuitable();
            gamma = Big32(data.data());
        } else if (type == "cHRM") {
            chromaticities = data;
        } else if (type == "sRGB") {
            srgb = true;
        } else if (type == "iCCP") {
            iccp = true;
            profile = Profile(data, header->components());
        } else if (type == "pHYs") {
            if (data.size() == 9 && data[8] == 1) {
                dpiX = Big32(&data[0]) * 0.0254;
                dpiY = Big32(&data[4]) * 0.0254;
            }
        } else if (type == "tRNS" || type == "eXIf" || type == "cICP") {
            // Transparency to lay over white; a turn to apply; a colour
            // space given by code points rather than a profile.
            return Unsuitable();
        } else if (type == "IEND") {
            break;
        } else if ((type[0] & 0x20) == 0) {
            return Unsuitable();  // a critical chunk this file does not know
        }
    }
    if (ranges.empty() || !check->Finish())
        return Unsuitable();
    PngPassthrough passed;
    passed.outcome = PassthroughOutcome::Taken;
    passed.result.ok = true;
    passed.result.sourceRanges = std::move(ranges);
    PdfImage& image = passed.result.image;
    image.width = header->width;
    image.height = header->height;
    image.filter = PdfImageFilter::Flate;
    image.components = header->components();
    image.bitsPerComponent = header->bitDepth;
    image.predictor = 15;
    if (header->colourType == 3)
        image.palette = std::move(palette);
    image.iccProfile = std::move(profile);
    image.length = dataLength;
    passed.result.dpiX = dpiX;
    passed.result.dpiY = dpiY;
    return passed;
}

}  // namespace quirelle
