// Small pictures for the converter tests and the converter fuzzer's seeds:
// written by Qt, or PNGs built chunk by chunk when a test needs a chunk Qt
// does not write.
#pragma once

#include <QColor>
#include <QImage>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/jpeg_fixtures.h"

namespace quirelle::testing {

// The picture as Qt writes it in `format` ("PNG", "BMP", ...); empty when
// Qt has no writer for it.
Bytes Encoded(const QImage& image, const char* format, int quality = -1);

QImage Solid(int width, int height, QColor color, QImage::Format format = QImage::Format_RGB32);

// A picture with a different colour in every pixel, so that any change
// of a sample shows.
QImage Pattern(int width, int height, QImage::Format format = QImage::Format_RGB32);

void PutBig32(Bytes& out, std::uint32_t v);
void PutPngChunk(Bytes& out, const char* type, const Bytes& data);

struct PngRecipe {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bitDepth = 8;
    int colourType = 2;  // 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
    int interlace = 0;
    // Chunks between IHDR and IDAT (PLTE, tRNS, gAMA, iCCP, ...), in order.
    std::vector<std::pair<std::string, Bytes>> chunks;
    // Packed samples of every row, without filter bytes; each row is stored
    // with a different filter type, so that a reader must undo them all.
    Bytes samples;
    int firstFilter = 0;  // the filter type of row 0; row y has (y + firstFilter) % 5
    int idatChunks = 1;   // the zlib data split over this many IDATs
};

// A PNG of the given kind whose sample bytes all differ from their
// neighbours, and no chunks beyond IHDR.
PngRecipe PatternPng(std::uint32_t width, std::uint32_t height, int colourType, int bitDepth);

// The PNG file, and (through `idat`) the concatenated IDAT data in it.
Bytes MakePng(const PngRecipe& recipe, Bytes* idat = nullptr);

// zlib's compress() of `bytes`; empty when zlib refused.
Bytes Compressed(const Bytes& bytes);

}  // namespace quirelle::testing
