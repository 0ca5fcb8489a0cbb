// CCITT Group 4 (ITU-T T.6) coding of 1-bit rows, as a PDF reads it with
// /CCITTFaxDecode, /K -1 and /Columns the width: every row coded against
// the one above (an all-white row before the first), rows not aligned to
// bytes, the data ended by EOFB and padded with zero bits to a whole byte.
// Standard C++ only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quirelle {

class G4Coder {
public:
    // Rows of `width` pixels, at least 1.
    explicit G4Coder(std::uint32_t width);

    // Codes the next row: (width + 7) / 8 bytes, the most significant bit
    // the leftmost pixel, 1 bits black (the coded "black" runs). Bits past
    // the width are ignored.
    void AddRow(const unsigned char* row);

    // Writes EOFB and the padding. No row may follow.
    void Finish();

    // The whole bytes coded so far that have not been taken; the caller
    // may empty it at any time to pass the stream on in pieces.
    std::vector<unsigned char>& output() { return m_output; }

    std::uint32_t width() const { return m_width; }

private:
    void Put(std::uint32_t code, int length);
    void PutRun(std::uint32_t run, bool black);

    std::uint32_t m_width;
    std::size_t m_words;
    // The coding and reference rows, 64 pixels a word with pixel 0 in the
    // top bit, padded with white; one spare word past the end.
    std::vector<std::uint64_t> m_coding;
    std::vector<std::uint64_t> m_reference;
    std::uint64_t m_bits = 0;  // pending bits, the oldest at the top of `m_count`
    int m_count = 0;
    std::vector<unsigned char> m_output;
    bool m_finished = false;
};

}  // namespace quirelle
