#include "platform/decode/png_inflate.h"

#include <QIODevice>

#include <isa-l/igzip_lib.h>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "platform/decode/decode_support.h"
#include "platform/large_buffer.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quirelle::decode {
namespace {

std::uint32_t Big32(const char* bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
           b[3];
}

unsigned char Paeth(int a, int b, int c) {
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    return static_cast<unsigned char>((pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c));
}

// out[i] = in[i] + prev[i], eight bytes at a time: the top bit of each
// byte is summed apart so that no carry crosses into the next byte. (The
// compiler cannot widen the plain loop itself: `out` may lie in the same
// buffer as `in`, a little before it.)
void AddUp(const unsigned char* in, unsigned char* out, const unsigned char* prev,
           std::size_t count) {
    constexpr std::uint64_t kLow = 0x7F7F7F7F7F7F7F7Full;
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint64_t a, b;
        std::memcpy(&a, in + i, 8);
        std::memcpy(&b, prev + i, 8);
        const std::uint64_t sum = ((a & kLow) + (b & kLow)) ^ ((a ^ b) & ~kLow);
        std::memcpy(out + i, &sum, 8);
    }
    for (; i < count; ++i)
        out[i] = static_cast<unsigned char>(in[i] + prev[i]);
}

#if defined(__SSE2__)
// Pixels of 3 or 4 bytes undone a whole pixel at a time, each channel in a
// 16-bit lane: a filter that looks left waits on the pixel before, so the
// lanes of one pixel are all that can go side by side.
// A pixel of 3 bytes is put together in a register: written to memory in
// pieces and read back whole, it would stall on every pixel.
template <std::size_t Bpp>
__m128i LoadPixel(const unsigned char* bytes) {
    std::uint32_t value;
    if constexpr (Bpp == 4)
        std::memcpy(&value, bytes, 4);
    else
        value = bytes[0] | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16;
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(value)), _mm_setzero_si128());
}

template <std::size_t Bpp>
void StorePixel(unsigned char* bytes, __m128i lanes) {
    const auto value = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(lanes, lanes)));
    if constexpr (Bpp == 4) {
        std::memcpy(bytes, &value, 4);
    } else {
        bytes[0] = static_cast<unsigned char>(value);
        bytes[1] = static_cast<unsigned char>(value >> 8);
        bytes[2] = static_cast<unsigned char>(value >> 16);
    }
}

__m128i Abs16(__m128i x) {
    return _mm_max_epi16(x, _mm_sub_epi16(_mm_setzero_si128(), x));
}

// Paeth's filter: which of left, up and upLeft predicts a byte depends on
// all three, a chain of a dozen steps that the channels of a pixel go
// through side by side here. (Sub and Average, a step or two a byte, go
// faster as plain code.)
template <std::size_t Bpp>
void UndoPaeth(const unsigned char* in, unsigned char* out, const unsigned char* prev,
               std::size_t count) {
    const __m128i low = _mm_set1_epi16(0xFF);
    __m128i left = _mm_setzero_si128(), upLeft = left;
    for (std::size_t i = 0; i < count; i += Bpp) {
        const __m128i up = LoadPixel<Bpp>(prev + i);
        // p = left + up - upLeft; the distances of p from each.
        const __m128i toLeft = _mm_sub_epi16(up, upLeft);
        const __m128i toUp = _mm_sub_epi16(left, upLeft);
        const __m128i pa = Abs16(toLeft), pb = Abs16(toUp);
        const __m128i pc = Abs16(_mm_add_epi16(toLeft, toUp));
        // left unless another is strictly nearer; then up unless upLeft
        // is strictly nearer than up.
        const __m128i notLeft = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
        const __m128i corner = _mm_cmpgt_epi16(pb, pc);
        const __m128i other =
            _mm_or_si128(_mm_and_si128(corner, upLeft), _mm_andnot_si128(corner, up));
        const __m128i predicted =
            _mm_or_si128(_mm_and_si128(notLeft, other), _mm_andnot_si128(notLeft, left));
        left = _mm_and_si128(_mm_add_epi16(LoadPixel<Bpp>(in + i), predicted), low);
        StorePixel<Bpp>(out + i, left);
        upLeft = up;
    }
}
#endif

// The running left pixel of a row, channel by channel, held in registers:
// kept in an array, the compiler keeps it in memory, and every byte then
// waits on a store and a load.
template <std::size_t Bpp>
struct Left {
    unsigned c0 = 0, c1 = 0, c2 = 0, c3 = 0;

    // For each channel k of the pixel at `i`: c_k = step(k, c_k), stored.
    template <typename Step>
    void Next(unsigned char* out, std::size_t i, Step step) {
        c0 = step(0, c0) & 0xFF;
        out[i] = static_cast<unsigned char>(c0);
        if constexpr (Bpp > 1) {
            c1 = step(1, c1) & 0xFF;
            c2 = step(2, c2) & 0xFF;
            out[i + 1] = static_cast<unsigned char>(c1);
            out[i + 2] = static_cast<unsigned char>(c2);
        }
        if constexpr (Bpp > 3) {
            c3 = step(3, c3) & 0xFF;
            out[i + 3] = static_cast<unsigned char>(c3);
        }
    }
};

// Undoes one row's filter, for pixels of Bpp bytes (1, 3 or 4). `out` may
// lie up to a row before `in` in the same buffer: each input byte is read
// before any output byte at or past it is written. `prev` is the row
// above, already unfiltered; for the top row it is a row of zeros.
template <std::size_t Bpp>
bool Unfilter(int type, const unsigned char* in, unsigned char* out, const unsigned char* prev,
              std::size_t count) {
#if defined(__SSE2__)
    if constexpr (Bpp > 1) {
        if (type == 4) {
            UndoPaeth<Bpp>(in, out, prev, count);
            return true;
        }
    }
#endif
    Left<Bpp> left;
    switch (type) {
        case 0:
            std::memmove(out, in, count);
            return true;
        case 1:
            for (std::size_t i = 0; i < count; i += Bpp)
                left.Next(out, i, [&](std::size_t k, unsigned l) { return in[i + k] + l; });
            return true;
        case 2:
            AddUp(in, out, prev, count);
            return true;
        case 3:
            for (std::size_t i = 0; i < count; i += Bpp) {
                left.Next(out, i, [&](std::size_t k, unsigned l) {
                    return in[i + k] + ((l + prev[i + k]) >> 1);
                });
            }
            return true;
        case 4:
            for (std::size_t i = 0; i < count; i += Bpp) {
                left.Next(out, i, [&](std::size_t k, unsigned l) {
                    const unsigned char upLeft = i >= Bpp ? prev[i + k - Bpp] : 0;
                    return in[i + k] + Paeth(static_cast<int>(l), prev[i + k], upLeft);
                });
            }
            return true;
        default:
            return false;
    }
}

bool UnfilterRow(int type, const unsigned char* in, unsigned char* out, const unsigned char* prev,
                 std::size_t count, int bytesPerPixel) {
    switch (bytesPerPixel) {
        case 1:
            return Unfilter<1>(type, in, out, prev, count);
        case 3:
            return Unfilter<3>(type, in, out, prev, count);
        case 4:
            return Unfilter<4>(type, in, out, prev, count);
        default:
            return false;
    }
}

// What the image data is read through: small enough to stay in the
// core's cache, so that no buffer the size of the file is ever filled.
constexpr std::uint32_t kPiece = 256 * 1024;

// Inflates the consecutive IDAT chunks from `device`, which stands at the
// first one's length, into `out`, a piece of a chunk at a time as it is
// read: true when their zlib stream, its checksum right, fills `out`
// exactly. `state` and `piece` (kPiece bytes) are the caller's.
bool InflateImageData(QIODevice& device, inflate_state& state, unsigned char* piece,
                      unsigned char* out, std::size_t outSize) {
    if (outSize > UINT32_MAX)
        return false;
    isal_inflate_init(&state);
    state.crc_flag = ISAL_ZLIB;
    state.next_out = out;
    state.avail_out = static_cast<std::uint32_t>(outSize);
    unsigned char head[8];
    while (state.block_state != ISAL_BLOCK_FINISH) {
        if (!ReadExactly(device, head, 8) || std::memcmp(head + 4, "IDAT", 4) != 0)
            return false;  // the data ends before the stream
        std::uint32_t left = Big32(reinterpret_cast<const char*>(head));
        while (left > 0 && state.block_state != ISAL_BLOCK_FINISH) {
            const std::uint32_t count = std::min(left, kPiece);
            if (!ReadExactly(device, piece, count))
                return false;
            left -= count;
            state.next_in = piece;
            state.avail_in = count;
            if (isal_inflate(&state) != ISAL_DECOMP_OK)
                return false;
            // Output full before the stream's end: more data than rows.
            if (state.avail_out == 0 && state.block_state != ISAL_BLOCK_FINISH &&
                state.avail_in > 0)
                return false;
        }
        // The chunk's checksum: the stream's own is what counts here.
        if (state.block_state != ISAL_BLOCK_FINISH && !ReadExactly(device, head, 4))
            return false;
    }
    return state.avail_out == 0;
}

}  // namespace

InflatedRows InflatePngRows(QIODevice& device, int width, int height, std::size_t rowBytes,
                            int filterBytes, QImage::Format format, QImage& image) {
    const qint64 resume = device.pos();
    const qint64 start = resume - 8;
    auto notTaken = [&] {
        device.seek(resume);
        return InflatedRows::NotTaken;
    };
    if (start < 0 || !device.seek(start))
        return notTaken();
    const std::size_t rawBytes = static_cast<std::size_t>(height) * (rowBytes + 1);

    // About 85 KB of inflate state: too much for a thread's stack to take
    // lightly.
    const std::unique_ptr<inflate_state> state(new (std::nothrow) inflate_state);
    const std::unique_ptr<unsigned char[]> piece(new (std::nothrow) unsigned char[kPiece]);
    LargeBuffer rows(rawBytes);
    if (!state || !piece || !rows)
        return InflatedRows::NoMemory;
    unsigned char* raw = rows.data();
    if (!InflateImageData(device, *state, piece.get(), raw, rawBytes))
        return notTaken();

    std::unique_ptr<unsigned char[]> zeros(new (std::nothrow) unsigned char[rowBytes]());
    if (!zeros)
        return InflatedRows::NoMemory;
    // Row y (its filter byte, then rowBytes) starts at y * (rowBytes + 1);
    // unfiltered, it moves down to y * rowBytes.
    for (int y = 0; y < height; ++y) {
        const unsigned char* in = raw + static_cast<std::size_t>(y) * (rowBytes + 1);
        unsigned char* out = raw + static_cast<std::size_t>(y) * rowBytes;
        const unsigned char* prev = y > 0 ? out - rowBytes : zeros.get();
        if (!UnfilterRow(in[0], in + 1, out, prev, rowBytes, filterBytes))
            return notTaken();
    }
    image = QImage(raw, width, height, static_cast<qsizetype>(rowBytes), format, FreeLarge, raw);
    if (image.isNull())
        return InflatedRows::NoMemory;
    rows.Release();  // now the image's
    return InflatedRows::Done;
}

}  // namespace quirelle::decode
