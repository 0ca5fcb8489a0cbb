// Pages of known words for the OCR tests, drawn by ImageMagick in a font
// every test machine has (DejaVu Sans), and the checks on what came back.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quirelle::testing {

// Lines of plain English words, no two lines alike.
const std::vector<std::string>& KnownLines();

// Draws `lines` in black on a white page of width x height pixels at
// `dpi`, text of `points` size from the top left margin, then applies
// ImageMagick's `finish` options (turning, noise, blur, a 1-bit Group 4
// TIFF, ...) and writes `out`, whose extension picks the format. False
// when ImageMagick fails.
bool MakeTextPage(const std::filesystem::path& out, const std::vector<std::string>& lines,
                  int width, int height, int dpi = 300, double points = 12,
                  const std::string& finish = "");

// The words of `text`, split at white space.
std::vector<std::string> WordsOf(const std::string& text);

// The share of `expected`'s words found in `got` (each found word used
// once), from 0 to 1.
double Recall(const std::vector<std::string>& expected, const std::vector<std::string>& got);

}  // namespace quirelle::testing
