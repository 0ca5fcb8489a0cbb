/*
 * Turns rows of 1-bit pixels into a Group 4 bit stream by walking the colour changes of each row
 * beside those of the row above. AddRow loads a row into 64-bit words, finds changes with
 * NextOther, and picks pass, horizontal or vertical mode until the row is used up. Put gathers the
 * codes into bytes, with PutRun supplying the run lengths of horizontal mode. The two row buffers
 * then swap, so rows must arrive from top to bottom, and Finish must come last to flush the final
 * bits.
 */
#include "platform/encode/g4_coder.h"

#include <algorithm>
#include <cstring>

namespace quirelle {
namespace {

// The code sits in the low `length` bits of `value`, so its leading zeros count: {0x7, 6} is
// 000111 but {0x7, 4} is 0111.
struct Code {
    std::uint16_t value;
    std::uint8_t length;
};

// The run-length code words of ITU-T T.4: terminating codes for runs of 0
// to 63, make-up codes for 64 to 1728 in steps of 64 (one table per
// colour), and the make-up codes for 1792 to 2560 that both colours share.
constexpr Code kWhiteTerminating[] = {
    {0x35, 8}, {0x7, 6},  {0x7, 4},  {0x8, 4},  {0xb, 4},  {0xc, 4},  {0xe, 4},  {0xf, 4},
    {0x13, 5}, {0x14, 5}, {0x7, 5},  {0x8, 5},  {0x8, 6},  {0x3, 6},  {0x34, 6}, {0x35, 6},
    {0x2a, 6}, {0x2b, 6}, {0x27, 7}, {0xc, 7},  {0x8, 7},  {0x17, 7}, {0x3, 7},  {0x4, 7},
    {0x28, 7}, {0x2b, 7}, {0x13, 7}, {0x24, 7}, {0x18, 7}, {0x2, 8},  {0x3, 8},  {0x1a, 8},
    {0x1b, 8}, {0x12, 8}, {0x13, 8}, {0x14, 8}, {0x15, 8}, {0x16, 8}, {0x17, 8}, {0x28, 8},
    {0x29, 8}, {0x2a, 8}, {0x2b, 8}, {0x2c, 8}, {0x2d, 8}, {0x4, 8},  {0x5, 8},  {0xa, 8},
    {0xb, 8},  {0x52, 8}, {0x53, 8}, {0x54, 8}, {0x55, 8}, {0x24, 8}, {0x25, 8}, {0x58, 8},
    {0x59, 8}, {0x5a, 8}, {0x5b, 8}, {0x4a, 8}, {0x4b, 8}, {0x32, 8}, {0x33, 8}, {0x34, 8},
};
constexpr Code kBlackTerminating[] = {
    {0x37, 10}, {0x2, 3},   {0x3, 2},   {0x2, 2},   {0x3, 3},   {0x3, 4},   {0x2, 4},   {0x3, 5},
    {0x5, 6},   {0x4, 6},   {0x4, 7},   {0x5, 7},   {0x7, 7},   {0x4, 8},   {0x7, 8},   {0x18, 9},
    {0x17, 10}, {0x18, 10}, {0x8, 10},  {0x67, 11}, {0x68, 11}, {0x6c, 11}, {0x37, 11}, {0x28, 11},
    {0x17, 11}, {0x18, 11}, {0xca, 12}, {0xcb, 12}, {0xcc, 12}, {0xcd, 12}, {0x68, 12}, {0x69, 12},
    {0x6a, 12}, {0x6b, 12}, {0xd2, 12}, {0xd3, 12}, {0xd4, 12}, {0xd5, 12}, {0xd6, 12}, {0xd7, 12},
    {0x6c, 12}, {0x6d, 12}, {0xda, 12}, {0xdb, 12}, {0x54, 12}, {0x55, 12}, {0x56, 12}, {0x57, 12},
    {0x64, 12}, {0x65, 12}, {0x52, 12}, {0x53, 12}, {0x24, 12}, {0x37, 12}, {0x38, 12}, {0x27, 12},
    {0x28, 12}, {0x58, 12}, {0x59, 12}, {0x2b, 12}, {0x2c, 12}, {0x5a, 12}, {0x66, 12}, {0x67, 12},
};
constexpr Code kWhiteMakeUp[] = {
    {0x1b, 5}, {0x12, 5}, {0x17, 6}, {0x37, 7}, {0x36, 8}, {0x37, 8}, {0x64, 8},
    {0x65, 8}, {0x68, 8}, {0x67, 8}, {0xcc, 9}, {0xcd, 9}, {0xd2, 9}, {0xd3, 9},
    {0xd4, 9}, {0xd5, 9}, {0xd6, 9}, {0xd7, 9}, {0xd8, 9}, {0xd9, 9}, {0xda, 9},
    {0xdb, 9}, {0x98, 9}, {0x99, 9}, {0x9a, 9}, {0x18, 6}, {0x9b, 9},
};
constexpr Code kBlackMakeUp[] = {
    {0xf, 10},  {0xc8, 12}, {0xc9, 12}, {0x5b, 12}, {0x33, 12}, {0x34, 12}, {0x35, 12},
    {0x6c, 13}, {0x6d, 13}, {0x4a, 13}, {0x4b, 13}, {0x4c, 13}, {0x4d, 13}, {0x72, 13},
    {0x73, 13}, {0x74, 13}, {0x75, 13}, {0x76, 13}, {0x77, 13}, {0x52, 13}, {0x53, 13},
    {0x54, 13}, {0x55, 13}, {0x5a, 13}, {0x5b, 13}, {0x64, 13}, {0x65, 13},
};
constexpr Code kCommonMakeUp[] = {
    {0x8, 11},  {0xc, 11},  {0xd, 11},  {0x12, 12}, {0x13, 12}, {0x14, 12}, {0x15, 12},
    {0x16, 12}, {0x17, 12}, {0x1c, 12}, {0x1d, 12}, {0x1e, 12}, {0x1f, 12},
};

// The two-dimensional modes: pass, horizontal, and vertical with a1 - b1
// from -3 to 3.
constexpr Code kPass = {0x1, 4};
constexpr Code kHorizontal = {0x1, 3};
// Indexed by a1 - b1 + 3, so the middle entry, a change right below the one above, costs a single
// bit.
constexpr Code kVertical[] = {{0x2, 7}, {0x2, 6}, {0x2, 3}, {0x1, 1}, {0x3, 3}, {0x3, 6}, {0x3, 7}};
constexpr Code kEol = {0x1, 12};

constexpr std::uint32_t kLongestMakeUp = 2560;
constexpr std::size_t kMakeUpPerColour = 27;

// Takes at most 8 bytes. Those not supplied stay zero, thus white, and the swap puts the leftmost
// pixel in the top bit on a little-endian machine.
std::uint64_t LoadBigEndian(const unsigned char* bytes, std::size_t count) {
    unsigned char word[8] = {};
    std::memcpy(word, bytes, count);
    std::uint64_t value;
    std::memcpy(&value, word, sizeof value);
    return __builtin_bswap64(value);
}

// The first pixel at or after `from` whose colour is not `black`, or
// `width` when there is none. The padding past the width is white, and a
// spare word ends the row.
std::uint32_t NextOther(const std::uint64_t* row, std::uint32_t from, std::uint32_t width,
                        bool black) {
    if (from >= width)
        return width;
    const std::uint64_t flip = black ? ~std::uint64_t{0} : 0;
    std::size_t word = from >> 6;
    const std::size_t last = (width - 1) >> 6;
    // The XOR turns the pixels sought into 1 bits and the mask drops those before `from`: for 70,
    // the top six bits of word 1.
    std::uint64_t bits = (row[word] ^ flip) & (~std::uint64_t{0} >> (from & 63));
    while (bits == 0) {
        if (++word > last)
            return width;
        bits = row[word] ^ flip;
    }
    const std::uint32_t at =
        static_cast<std::uint32_t>(word * 64) + static_cast<std::uint32_t>(__builtin_clzll(bits));
    return std::min(at, width);
}

// `x` may equal the width: the spare word makes that a valid read, and it gives white.
bool Pixel(const std::uint64_t* row, std::uint32_t x) {
    return (row[x >> 6] >> (63 - (x & 63))) & 1;
}

}  // namespace

// `m_words` must be declared before the two vectors, which are sized from it. Zero filling makes
// the first reference row white.
G4Coder::G4Coder(std::uint32_t width)
    : m_width(width),
      m_words((std::size_t{width} + 63) / 64 + 1),
      m_coding(m_words, 0),
      m_reference(m_words, 0) {}

// `code` must fit in `length` bits. Fewer than 8 bits are pending between calls; bits already
// written stay above them and are cut off by the cast. With 5 pending, a 7-bit code gives one byte
// and leaves 4.
void G4Coder::Put(std::uint32_t code, int length) {
    m_bits = (m_bits << length) | code;
    m_count += length;
    while (m_count >= 8) {
        m_count -= 8;
        m_output.push_back(static_cast<unsigned char>(m_bits >> m_count));
    }
}

void G4Coder::PutRun(std::uint32_t run, bool black) {
    const Code* terminating = black ? kBlackTerminating : kWhiteTerminating;
    const Code* makeUp = black ? kBlackMakeUp : kWhiteMakeUp;
    // Runs past the longest make-up code are written as several make-up
    // codes and one terminating code.
    while (run >= kLongestMakeUp + 64) {
        const Code& longest = kCommonMakeUp[std::size(kCommonMakeUp) - 1];
        Put(longest.value, longest.length);
        run -= kLongestMakeUp;
    }
    // A run of 200 takes make-up entry 2 (192) and leaves 8; 1792 gives index 27, the first shared
    // entry. The terminating code follows even when nothing is left, since it ends the run.
    if (run >= 64) {
        const std::uint32_t index = run / 64 - 1;
        const Code& code =
            index < kMakeUpPerColour ? makeUp[index] : kCommonMakeUp[index - kMakeUpPerColour];
        Put(code.value, code.length);
        run %= 64;
    }
    Put(terminating[run].value, terminating[run].length);
}

void G4Coder::AddRow(const unsigned char* row) {
    if (m_finished || m_width == 0)
        return;
    const std::size_t bytes = (std::size_t{m_width} + 7) / 8;
    const std::size_t full = bytes / 8;
    for (std::size_t w = 0; w < full; ++w)
        m_coding[w] = LoadBigEndian(row + 8 * w, 8);
    if (bytes % 8 != 0)
        m_coding[full] = LoadBigEndian(row + 8 * full, bytes % 8);
    // For a width of 70 this keeps the top six bits of word 1. A multiple of 64 is skipped, as it
    // has no padding and a shift by 64 is undefined.
    if (m_width % 64 != 0)
        m_coding[(m_width - 1) / 64] &= ~std::uint64_t{0} << (64 - m_width % 64);

    const std::uint64_t* coding = m_coding.data();
    const std::uint64_t* reference = m_reference.data();
    const std::uint32_t width = m_width;
    // a0 starts on an imaginary white pixel before the row, written as 0
    // with a1 and b1 searched from pixel 0 itself.
    std::uint32_t a0 = 0;
    std::uint32_t a1 = Pixel(coding, 0) ? 0 : NextOther(coding, 0, width, false);
    std::uint32_t b1 = Pixel(reference, 0) ? 0 : NextOther(reference, 0, width, false);
    for (;;) {
        const std::uint32_t b2 = NextOther(reference, b1, width, Pixel(reference, b1));
        // Here the run above ends before the current one does, so a0 moves under b2 without
        // changing colour. Equality is not a pass.
        if (b2 < a1) {
            Put(kPass.value, kPass.length);
            a0 = b2;
        } else if (const std::int64_t d = std::int64_t{a1} - b1; d < -3 || d > 3) {
            const std::uint32_t a2 = NextOther(coding, a1, width, Pixel(coding, a1));
            Put(kHorizontal.value, kHorizontal.length);
            // The first run is white on the imaginary pixel, else a0's colour.
            const bool black = a0 + a1 != 0 && Pixel(coding, a0);
            PutRun(a1 - a0, black);
            PutRun(a2 - a1, !black);
            a0 = a2;
        } else {
            const Code& code = kVertical[d + 3];
            Put(code.value, code.length);
            a0 = a1;
        }
        // An all-white row under another has a1, b1 and b2 at the width, so it ends here after one
        // vertical code of one bit.
        if (a0 >= width)
            break;
        const bool black = Pixel(coding, a0);
        a1 = NextOther(coding, a0, width, black);
        // b1 must be a change away from a0's colour. If a0 is white and the row above is black up
        // to 12 and white up to 20, the inner search gives 12 and the outer one 20.
        b1 = NextOther(reference, NextOther(reference, a0, width, !black), width, black);
    }
    // The row just coded becomes the reference; the other buffer is overwritten by the next row,
    // except for its spare word, which stays white.
    std::swap(m_coding, m_reference);
}

void G4Coder::Finish() {
    if (m_finished)
        return;
    m_finished = true;
    Put(kEol.value, kEol.length);
    Put(kEol.value, kEol.length);
    // Put leaves at most 7 bits pending, so with 3 left, five zeros complete the last byte.
    if (m_count > 0)
        Put(0, 8 - m_count);
}

}  // namespace quirelle
