#include "pdf/pdf_text_layer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "pdf/glyphless_font.h"
#include "pdf/pdf_objects.h"

namespace quirelle {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kSpace = 0x20;
constexpr std::uint32_t kMaxCode = 0xFFFF;
// Entries of one beginbfchar block, as the CMap format allows.
constexpr std::size_t kCharsPerBlock = 100;
// A glyph narrower than this on the page (in points) would need a matrix
// the content's decimals cannot state.
constexpr double kMinGlyphAdvancePt = 0.001;
// Nothing on a page reaches this far (a page side is at most 14400 pt): a
// word that would is not on the picture.
constexpr double kMaxCoordinate = 1e6;
// What a space between two words may be stretched or squeezed to, in
// percent of its width.
constexpr double kMinSpaceScale = 1;
constexpr double kMaxSpaceScale = 100000;

// The characters of one word: UTF-8 decoded, control characters dropped,
// anything that is not UTF-8 replaced.
std::u32string Characters(const std::string& text) {
    std::u32string out;
    for (std::size_t k = 0; k < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[k]);
        const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        char32_t code = extra == 3 ? lead & 0x07 : extra == 2 ? lead & 0x0F : lead & 0x1F;
        bool valid = lead < 0x80 || (lead >= 0xC2 && lead <= 0xF4);
        if (lead < 0x80)
            code = lead;
        int used = 1;
        for (int n = 1; valid && n <= extra; ++n) {
            const unsigned char next =
                k + n < text.size() ? static_cast<unsigned char>(text[k + n]) : 0;
            valid = (next & 0xC0) == 0x80;
            if (valid) {
                code = (code << 6) | (next & 0x3F);
                ++used;
            }
        }
        // Overlong forms, surrogates (an unpaired one written as UTF-8
        // among them) and values past U+10FFFF are not characters.
        static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        valid = valid && code >= kSmallest[extra] && code <= 0x10FFFF &&
                !(code >= 0xD800 && code <= 0xDFFF);
        k += valid ? 1 + extra : used;
        if (!valid)
            code = kReplacement;
        if (code < 0x20 || (code >= 0x7F && code < 0xA0))
            continue;
        out += code;
    }
    return out;
}

// A number for the content, with a point whatever the locale and no
// exponent; small values keep more decimals.
std::string Number(double value) {
    const int decimals = std::fabs(value) < 0.1 ? 6 : 3;
    char text[64];
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    std::string out(text, result.ec == std::errc() ? result.ptr : text);
    // Trailing zeros say nothing; "-0" says less than "0".
    if (out.find('.') != std::string::npos) {
        while (out.back() == '0')
            out.pop_back();
        if (out.back() == '.')
            out.pop_back();
    }
    if (out == "-0" || out.empty())
        out = "0";
    return out;
}

void AppendHex(std::string& out, unsigned value, int digits) {
    static const char kDigits[] = "0123456789ABCDEF";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out += kDigits[(value >> shift) & 0xF];
}

// The character as UTF-16 code units in hex, as ToUnicode wants it.
std::string Utf16Hex(char32_t character) {
    std::string out;
    if (character >= 0x10000) {
        AppendHex(out, 0xD800 + ((character - 0x10000) >> 10), 4);
        AppendHex(out, 0xDC00 + ((character - 0x10000) & 0x3FF), 4);
    } else {
        AppendHex(out, character, 4);
    }
    return out;
}

struct Point {
    double x, y;
};

// Where the picture's pixels land on the page: the box the image fills,
// which the placement's matrix keeps upright and unflipped.
struct PixelMap {
    double left, top, scaleX, scaleY;  // page = (left + x * scaleX, top - y * scaleY)
    Point operator()(double x, double y) const { return {left + x * scaleX, top - y * scaleY}; }
    Point Vector(double x, double y) const { return {x * scaleX, -y * scaleY}; }
};

PixelMap MapOf(const PdfTextLayer& layer, const PagePlacement& placement) {
    const PdfMatrix& m = placement.image;
    const double xs[4] = {m.e, m.a + m.e, m.c + m.e, m.a + m.c + m.e};
    const double ys[4] = {m.f, m.b + m.f, m.d + m.f, m.b + m.d + m.f};
    const auto [xMin, xMax] = std::minmax_element(xs, xs + 4);
    const auto [yMin, yMax] = std::minmax_element(ys, ys + 4);
    return {*xMin, *yMax, (*xMax - *xMin) / layer.widthPx, (*yMax - *yMin) / layer.heightPx};
}

bool Finite(std::initializer_list<double> values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

bool Bounded(std::initializer_list<double> values) {
    return std::all_of(values.begin(), values.end(),
                       [](double v) { return std::fabs(v) <= kMaxCoordinate; });
}

double Length(Point p) {
    return std::hypot(p.x, p.y);
}

}  // namespace

std::uint16_t PdfTextFont::Code(char32_t character) {
    const auto known = m_codes.find(character);
    if (known != m_codes.end())
        return known->second;
    // The last free code is kept for U+FFFD, which stands for every
    // character met once the codes have run out.
    if (m_characters.size() + 1 >= kMaxCode && character != kReplacement)
        return Code(kReplacement);
    m_characters.push_back(character);
    const auto code = static_cast<std::uint16_t>(m_characters.size());
    m_codes.emplace(character, code);
    return code;
}

std::string PdfTextFont::PageText(const PdfTextLayer& layer, const PagePlacement& placement) {
    if (!Finite({layer.widthPx, layer.heightPx}) || layer.widthPx <= 0 || layer.heightPx <= 0)
        return {};
    const PixelMap map = MapOf(layer, placement);
    double visible[4] = {0, 0, placement.widthPt, placement.heightPt};
    if (placement.clip) {
        visible[0] = std::max(visible[0], placement.clipX);
        visible[1] = std::max(visible[1], placement.clipY);
        visible[2] = std::min(visible[2], placement.clipX + placement.clipWidth);
        visible[3] = std::min(visible[3], placement.clipY + placement.clipHeight);
    }
    const double glyph = double(kGlyphlessAdvance) / kGlyphlessUnitsPerEm;
    const double ascent = double(kGlyphlessAscent) / kGlyphlessUnitsPerEm;

    // A word that can be drawn: its codes and where its baseline runs on the page.
    struct Placed {
        std::string codes;
        Point start, end;
        Point along;     // unit vector of the baseline on the page
        double advance;  // of one glyph on the page, in points
    };
    std::string text;
    for (const PdfTextLine& line : layer.lines) {
        std::vector<Placed> words;
        for (const PdfTextWord& word : line.words) {
            if (!Finite({word.x0, word.y0, word.x1, word.y1, word.ascent}) || word.ascent <= 0)
                continue;
            const double midX = (word.x0 + word.x1) / 2;
            const double midY = (word.y0 + word.y1) / 2;
            if (midX < 0 || midY < 0 || midX > layer.widthPx || midY > layer.heightPx)
                continue;
            const Point mid = map(midX, midY);
            if (mid.x < visible[0] || mid.y < visible[1] || mid.x > visible[2] ||
                mid.y > visible[3])
                continue;
            const std::u32string characters = Characters(word.text);
            if (characters.empty())
                continue;
            const double dx = word.x1 - word.x0;
            const double dy = word.y1 - word.y0;
            const double pixels = std::hypot(dx, dy);
            if (!(pixels > 0))
                continue;
            const Point run = map.Vector(dx, dy);
            // Up from the baseline: the direction a quarter turn from it,
            // towards the top of the picture for a level baseline.
            const Point up = map.Vector(dy / pixels * word.ascent, -dx / pixels * word.ascent);
            const double n = static_cast<double>(characters.size());
            const double advance = Length(run) / n;
            if (!(advance >= kMinGlyphAdvancePt) || !(Length(up) >= kMinGlyphAdvancePt))
                continue;
            Placed placed;
            placed.start = map(word.x0, word.y0);
            placed.end = map(word.x1, word.y1);
            placed.along = {run.x / Length(run), run.y / Length(run)};
            placed.advance = advance;
            // The text matrix takes the glyphs' em square onto the word:
            // n advances along the baseline, the ascent up to its line's top.
            const double a = run.x / (n * glyph), b = run.y / (n * glyph);
            const double c = up.x / ascent, d = up.y / ascent;
            if (!Bounded({a, b, c, d, placed.start.x, placed.start.y, placed.end.x, placed.end.y}))
                continue;
            for (char32_t character : characters)
                AppendHex(placed.codes, Code(character), 4);
            if (words.empty() && text.empty())
                text = "BT\r\n3 Tr\r\n/F0 1 Tf\r\n";
            if (!words.empty()) {
                // The space after the word before reaches this one's start,
                // so that every reader sees two words and no overlap.
                const Placed& before = words.back();
                const double gap = (placed.start.x - before.end.x) * before.along.x +
                                   (placed.start.y - before.end.y) * before.along.y;
                const double scale =
                    std::clamp(100 * gap / before.advance, kMinSpaceScale, kMaxSpaceScale);
                text += Number(scale) + " Tz <";
                AppendHex(text, Code(kSpace), 4);
                text += "> Tj 100 Tz\r\n";
            }
            text += Number(a) + " " + Number(b) + " " + Number(c) + " " + Number(d) + " " +
                    Number(placed.start.x) + " " + Number(placed.start.y) + " Tm <" + placed.codes +
                    "> Tj\r\n";
            words.push_back(std::move(placed));
        }
    }
    if (!text.empty())
        text += "ET\r\n";
    return text;
}

std::vector<std::string> PdfTextFont::Objects(std::uint32_t first) const {
    const std::string name = "QuirelleGlyphless";
    char buffer[512];
    std::vector<std::string> objects;
    std::snprintf(buffer, sizeof buffer,
                  "%u 0 obj\r\n<</Type/Font/Subtype/Type0/BaseFont/%s/Encoding/Identity-H"
                  "/DescendantFonts[%u 0 R]/ToUnicode %u 0 R>>\r\nendobj\r\n",
                  first, name.c_str(), first + 1, first + 4);
    objects.emplace_back(buffer);
    std::snprintf(buffer, sizeof buffer,
                  "%u 0 obj\r\n<</Type/Font/Subtype/CIDFontType2/BaseFont/%s"
                  "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>"
                  "/FontDescriptor %u 0 R/DW %d/CIDToGIDMap %u 0 R>>\r\nendobj\r\n",
                  first + 1, name.c_str(), first + 2, kGlyphlessAdvance, first + 5);
    objects.emplace_back(buffer);
    // Flags 5: fixed pitch, symbolic (the glyph stands for no character).
    std::snprintf(buffer, sizeof buffer,
                  "%u 0 obj\r\n<</Type/FontDescriptor/FontName/%s/Flags 5/FontBBox[0 %d %d %d]"
                  "/ItalicAngle 0/Ascent %d/Descent %d/CapHeight %d/StemV 80/FontFile2 %u 0 R>>"
                  "\r\nendobj\r\n",
                  first + 2, name.c_str(), kGlyphlessDescent, kGlyphlessAdvance, kGlyphlessAscent,
                  kGlyphlessAscent, kGlyphlessDescent, kGlyphlessAscent, first + 3);
    objects.emplace_back(buffer);

    const auto stream = [&](std::uint32_t object, const std::string& extra,
                            const std::string& data) {
        std::snprintf(buffer, sizeof buffer, "%u 0 obj\r\n<</Length %zu%s>>\r\nstream\r\n", object,
                      data.size(), extra.c_str());
        return buffer + data + kPdfStreamEnd;
    };
    const std::string& program = GlyphlessFontProgram();
    objects.push_back(stream(first + 3, "/Length1 " + std::to_string(program.size()), program));

    std::string cmap =
        "/CIDInit/ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo<</Registry(Adobe)/Ordering(UCS)/Supplement 0>>def\n"
        "/CMapName/QuirelleGlyphless-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000><FFFF>\nendcodespacerange\n";
    for (std::size_t from = 0; from < m_characters.size(); from += kCharsPerBlock) {
        const std::size_t to = std::min(m_characters.size(), from + kCharsPerBlock);
        cmap += std::to_string(to - from) + " beginbfchar\n";
        for (std::size_t k = from; k < to; ++k) {
            cmap += '<';
            AppendHex(cmap, static_cast<unsigned>(k + 1), 4);
            cmap += "><" + Utf16Hex(m_characters[k]) + ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict/CMap defineresource pop\nend\nend\n";
    objects.push_back(stream(first + 4, "", cmap));

    // Code 0 is never used; every other code draws the one glyph.
    std::string glyphs(2 * (m_characters.size() + 1), '\0');
    for (std::size_t k = 1; k <= m_characters.size(); ++k)
        glyphs[2 * k + 1] = static_cast<char>(kGlyphlessGlyph);
    objects.push_back(stream(first + 5, "", glyphs));
    return objects;
}

}  // namespace quirelle
