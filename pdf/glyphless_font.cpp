#include "pdf/glyphless_font.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace quirelle {
namespace {

constexpr char kFamily[] = "Quirelle Glyphless";
constexpr char kPostScriptName[] = "QuirelleGlyphless";
constexpr int kGlyphCount = 2;

// Glyph 0 is empty; glyph 1 is a square of one unit at the origin, too
// small to cover a pixel at any size a page is read at, but an outline all
// the same: some readers (MuPDF) drop text whose glyphs have no box at all.
constexpr int kDotSize = 1;

class Table {
public:
    Table& U16(int value) {
        m_bytes.push_back(static_cast<char>((value >> 8) & 0xFF));
        m_bytes.push_back(static_cast<char>(value & 0xFF));
        return *this;
    }
    Table& U32(std::uint32_t value) {
        U16(static_cast<int>(value >> 16));
        return U16(static_cast<int>(value & 0xFFFF));
    }
    Table& Zeros(int count) {
        m_bytes.append(static_cast<std::size_t>(count), '\0');
        return *this;
    }
    // A string of the name table: UTF-16BE, as Windows platform names are.
    Table& Utf16(const char* ascii) {
        for (const char* c = ascii; *c; ++c)
            U16(static_cast<unsigned char>(*c));
        return *this;
    }
    std::string& bytes() { return m_bytes; }

private:
    std::string m_bytes;
};

std::uint32_t Checksum(const std::string& data) {
    std::uint32_t sum = 0;
    for (std::size_t k = 0; k < data.size(); k += 4) {
        std::uint32_t word = 0;
        for (std::size_t n = 0; n < 4; ++n)
            word =
                (word << 8) | (k + n < data.size() ? static_cast<unsigned char>(data[k + n]) : 0);
        sum += word;
    }
    return sum;
}

std::string Head() {
    Table t;
    t.U32(0x00010000).U32(0x00010000);  // version, font revision
    t.U32(0);                           // checksum adjustment, set once the file is whole
    t.U32(0x5F0F3CF5);                  // magic
    t.U16(0x000B);                      // baseline and left side bearing at 0, integer scaling
    t.U16(kGlyphlessUnitsPerEm);
    t.Zeros(16);                                  // created, modified
    t.U16(0).U16(0).U16(kDotSize).U16(kDotSize);  // the box of every outline
    t.U16(0);                                     // mac style
    t.U16(8);                                     // smallest readable size in pixels
    t.U16(2);  // font direction hint: left to right, with neutrals
    t.U16(0);  // short loca offsets
    t.U16(0);  // glyph data format
    return std::move(t.bytes());
}

std::string HorizontalHeader() {
    Table t;
    t.U32(0x00010000);
    t.U16(kGlyphlessAscent).U16(kGlyphlessDescent & 0xFFFF).U16(0);  // ascender, descender, gap
    t.U16(kGlyphlessAdvance);
    t.U16(0).U16(kGlyphlessAdvance - kDotSize).U16(kDotSize);  // bearings and extent
    t.U16(1).U16(0).U16(0);                                    // caret upright
    t.Zeros(8);
    t.U16(0);  // metric data format
    t.U16(kGlyphCount);
    return std::move(t.bytes());
}

std::string MaximumProfile() {
    Table t;
    t.U32(0x00010000).U16(kGlyphCount);
    t.U16(4).U16(1).U16(0).U16(0);  // points and contours, simple and composite
    t.U16(2);                       // zones: the twilight zone is not used
    t.Zeros(18);
    return std::move(t.bytes());
}

std::string HorizontalMetrics() {
    Table t;
    for (int glyph = 0; glyph < kGlyphCount; ++glyph)
        t.U16(kGlyphlessAdvance).U16(0);
    return std::move(t.bytes());
}

std::string GlyphData() {
    Table t;
    t.U16(1);                                     // one contour
    t.U16(0).U16(0).U16(kDotSize).U16(kDotSize);  // its box
    t.U16(3);                                     // its last point
    t.U16(0);                                     // no instructions
    for (int point = 0; point < 4; ++point)
        t.bytes() += '\x01';  // on the curve, both coordinates as 16-bit deltas
    for (int dx : {0, 0, kDotSize, 0})
        t.U16(dx);
    for (int dy : {0, kDotSize, 0, -kDotSize})
        t.U16(dy & 0xFFFF);
    return std::move(t.bytes());
}

// Short offsets (halved); the glyph data is padded to an even length.
std::string Locations() {
    const int dot = static_cast<int>((GlyphData().size() + 1) / 2);
    Table t;
    t.U16(0).U16(0).U16(dot);
    return std::move(t.bytes());
}

// A Unicode map of only the closing segment: the PDF reaches the glyph
// through its CIDToGIDMap, never through characters.
std::string CharacterMap() {
    Table t;
    t.U16(0).U16(1);                // version, one subtable
    t.U16(3).U16(1).U32(12);        // Windows, Unicode BMP, at offset 12
    t.U16(4).U16(24).U16(0);        // format 4, its length, language
    t.U16(2).U16(2).U16(0).U16(0);  // one segment: search range, selector, shift
    t.U16(0xFFFF).U16(0);           // end code, pad
    t.U16(0xFFFF).U16(1).U16(0);    // start code, delta, range offset
    return std::move(t.bytes());
}

std::string Names() {
    const std::pair<int, const char*> names[] = {
        {1, kFamily}, {2, "Regular"}, {4, kFamily}, {6, kPostScriptName}};
    constexpr int kCount = sizeof names / sizeof names[0];
    Table t;
    t.U16(0).U16(kCount).U16(6 + 12 * kCount);
    int offset = 0;
    for (const auto& [id, text] : names) {
        const int length = 2 * static_cast<int>(std::char_traits<char>::length(text));
        t.U16(3).U16(1).U16(0x0409).U16(id).U16(length).U16(offset);
        offset += length;
    }
    for (const auto& name : names)
        t.Utf16(name.second);
    return std::move(t.bytes());
}

std::string PostScript() {
    Table t;
    t.U32(0x00030000);             // no glyph names
    t.U32(0);                      // italic angle
    t.U16(-100 & 0xFFFF).U16(50);  // underline position and thickness
    t.U32(1);                      // fixed pitch
    t.Zeros(16);
    return std::move(t.bytes());
}

std::string BuildProgram() {
    // In tag order, as the table directory must be.
    std::vector<std::pair<const char*, std::string>> tables = {
        {"cmap", CharacterMap()},
        {"glyf", GlyphData()},
        {"head", Head()},
        {"hhea", HorizontalHeader()},
        {"hmtx", HorizontalMetrics()},
        {"loca", Locations()},
        {"maxp", MaximumProfile()},
        {"name", Names()},
        {"post", PostScript()},
    };
    const int count = static_cast<int>(tables.size());
    int power = 1;
    int selector = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++selector;
    }
    Table file;
    file.U32(0x00010000).U16(count).U16(16 * power).U16(selector).U16(16 * (count - power));
    std::uint32_t offset = static_cast<std::uint32_t>(12 + 16 * count);
    std::size_t headAt = 0;
    for (const auto& [tag, data] : tables) {
        if (std::string(tag) == "head")
            headAt = offset;
        file.bytes().append(tag, 4);
        file.U32(Checksum(data)).U32(offset).U32(static_cast<std::uint32_t>(data.size()));
        offset += static_cast<std::uint32_t>((data.size() + 3) / 4 * 4);
    }
    for (const auto& table : tables) {
        file.bytes() += table.second;
        file.Zeros(static_cast<int>((4 - table.second.size() % 4) % 4));
    }
    std::string& bytes = file.bytes();
    const std::uint32_t adjustment = 0xB1B0AFBAu - Checksum(bytes);
    for (int k = 0; k < 4; ++k)
        bytes[headAt + 8 + k] = static_cast<char>((adjustment >> (24 - 8 * k)) & 0xFF);
    return bytes;
}

}  // namespace

const std::string& GlyphlessFontProgram() {
    static const std::string program = BuildProgram();
    return program;
}

}  // namespace quirelle
