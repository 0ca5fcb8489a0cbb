// Reading a staged image stream back to pixels the way a PDF reader would,
// from its bytes and its declaration, to compare with the source picture.
#pragma once

#include <QImage>

#include <string>
#include <vector>

#include "pdf/pdf_document_writer.h"
#include "platform/image_converter.h"

namespace quirelle::testing {

// The stream's pixels as 8-bit RGB (grey, palette and 1-bit images
// expanded; Group 4 data as libtiff decodes it), or
// a null image with `error` set when the stream does not match its
// declaration: bad zlib data, a wrong length, an unknown row filter, an
// index past the palette, a JPEG of another size.
QImage DecodeImageStream(const std::vector<unsigned char>& bytes, const PdfImage& image,
                         std::string* error);

// The stream a successful conversion of `source` made: its staged file at
// `target`, or its ranges of the source when it took them as they are.
std::vector<unsigned char> ConvertedStream(const ConversionResult& result,
                                           const std::filesystem::path& source,
                                           const std::filesystem::path& target);

// The PNG Paeth predictor of a sample from its left, upper and upper-left
// neighbours.
int PaethPredictor(int a, int b, int c);

// The JPEG's chroma sampling: 1 when every component is stored at full
// resolution (4:4:4 or grey), 2 for 4:2:0 (the luma's horizontal factor).
int JpegLumaSampling(const std::vector<unsigned char>& jpeg);

// The largest difference of any channel of any pixel; -1 when the sizes
// differ. Both are compared as 8-bit RGB.
int LargestDifference(const QImage& a, const QImage& b);

}  // namespace quirelle::testing
