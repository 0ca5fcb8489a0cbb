// The invisible text layer over a page's picture: recognised words drawn
// in text render mode 3 (neither filled nor stroked), each laid on its
// baseline and stretched along it to its width, so that viewers find,
// select and copy them where the picture shows them.
//
// One font serves the whole document: a glyph-less TrueType font (see
// glyphless_font.h) reached through Identity-H codes that the document
// hands out as characters first appear, with a ToUnicode map that gives
// every code its character back. Any Unicode text copies right, beyond
// the Basic Multilingual Plane too.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "pdf/page_layout.h"

namespace quirelle {

// A recognised word in the pixels of the picture as its page shows it
// (upright): x to the right, y down, (0, 0) the top left corner.
struct PdfTextWord {
    // UTF-8. Control characters are dropped, a sequence that is not UTF-8
    // (an unpaired surrogate among them) stands as U+FFFD; a word left
    // with no character is not drawn.
    std::string text;
    // The baseline, from where the word begins to where it ends; any
    // direction (a slightly skewed scan has sloping baselines).
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // How far the tall letters of its line reach above the baseline.
    double ascent = 0;
};

struct PdfTextLine {
    std::vector<PdfTextWord> words;  // in reading order
};

struct PdfTextLayer {
    // The picture the words were found on, in pixels as shown.
    double widthPx = 0;
    double heightPx = 0;
    std::vector<PdfTextLine> lines;  // in reading order
};

// The document's one font, /F0 in the resources of every page that draws
// text: the codes handed out so far and the objects that declare them.
class PdfTextFont {
public:
    // The number of objects Objects() writes.
    static constexpr std::uint32_t kObjectCount = 6;
    // Room Objects() needs at most, whatever the pages used.
    static constexpr std::uint64_t kMaxObjectsSize = 4u * 1024 * 1024;

    // The text operators that draw `layer` on the page `placement` puts
    // its picture on, to follow the picture's own drawing in the page's
    // content; empty when no word can be drawn (none, all empty, zero
    // width, outside the picture, not finite). Words of a picture that
    // Fill or None crops are drawn only where the page shows them. Codes
    // for characters met for the first time are added to the font.
    std::string PageText(const PdfTextLayer& layer, const PagePlacement& placement);

    // The font's objects, numbered from `first`: the Type 0 font (the one
    // pages name), its CID font, the descriptor, the font program, the
    // ToUnicode map and the CID-to-glyph map. Each text begins at its
    // "N 0 obj" and ends with its line end.
    std::vector<std::string> Objects(std::uint32_t first) const;

    // Characters that have a code.
    std::size_t codeCount() const { return m_characters.size(); }

private:
    // The code of `character`, handed out when it is new.
    std::uint16_t Code(char32_t character);

    std::map<char32_t, std::uint16_t> m_codes;
    std::vector<char32_t> m_characters;  // by code, from code 1
};

}  // namespace quirelle
