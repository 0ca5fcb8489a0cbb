// The font program behind the invisible text layer: a TrueType font with
// no outlines at all, one empty glyph 500 units wide on a 1000-unit em
// (ascent 800, descent 200). Every character of the layer is drawn with
// that one glyph; what the text says comes from the ToUnicode map beside
// the font, never from the font itself.
#pragma once

#include <string>

namespace quirelle {

inline constexpr int kGlyphlessUnitsPerEm = 1000;
inline constexpr int kGlyphlessAdvance = 500;
inline constexpr int kGlyphlessAscent = 800;
inline constexpr int kGlyphlessDescent = -200;
// The one glyph every code is drawn with (0 is .notdef).
inline constexpr int kGlyphlessGlyph = 1;

// The font file's bytes (head, hhea, maxp, hmtx, loca, glyf, cmap, name,
// post), checksums included; the same bytes every call.
const std::string& GlyphlessFontProgram();

}  // namespace quirelle
