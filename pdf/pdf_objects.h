// The object texts of the PDF documents both writers produce (the 256-page
// builder and the streamed writer), in one place so that their bytes agree.
// Each Pdf* function appends one text to a fixed buffer and returns false,
// the buffer as before, when it would not fit. Numbers are written with a
// point whatever the locale.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pdf/page_layout.h"

namespace quirelle {

// A zero-terminated text inside a fixed buffer, appended to with a size check.
struct PdfText {
    char* data;
    std::size_t capacity;
    std::size_t length = 0;

    PdfText(char* buffer, std::size_t size) : data(buffer), capacity(size) { data[0] = '\0'; }
};

// printf into `text`; false (text as before) when the result would not fit.
[[gnu::format(printf, 2, 3)]] bool PdfAppend(PdfText& text, const char* format, ...);

// A real with two decimals and a point ("619.00"); values that round to
// zero print as "0.00", never "-0.00".
struct PdfReal {
    char text[48] = {};
    explicit PdfReal(double value);
};

// The largest offset the ten digits of a cross-reference line hold.
inline constexpr std::uint64_t kPdfMaxXrefOffset = 9999999999ull;
inline constexpr std::size_t kPdfXrefLineSize = 21;  // 20 characters and the zero

bool PdfFreeXrefLine(char (&line)[kPdfXrefLineSize]);
// False for an offset past kPdfMaxXrefOffset.
bool PdfXrefLine(char (&line)[kPdfXrefLineSize], std::uint64_t offset);

// The two header lines, the second one naming the engine between 0xFF bytes;
// the first says version 1.`minorVersion`.
bool PdfHeader(PdfText& text, int minorVersion = 3);

// The image object up to "stream" and its line end. `filter` is the filter
// name with whatever follows it ("DCTDecode", or "FlateDecode/DecodeParms<<...>>");
// `colorSpace` starts with its delimiter ("/DeviceRGB", "[/ICCBased 4 0 R]")
// and may carry more entries after it ("/DeviceCMYK/Decode[...]"). A JPEG
// 2000 image may have neither: `bitsPerComponent` 0 leaves that entry out,
// `colorSpace` null the other.
bool PdfImageHead(PdfText& text, std::uint32_t object, const char* filter, int bitsPerComponent,
                  const char* colorSpace, std::uint32_t width, std::uint32_t height,
                  std::uint64_t length);
// What follows the bytes of any stream object whose /Length counts them.
inline constexpr char kPdfStreamEnd[] = "\r\nendstream\r\nendobj\r\n";

bool PdfPageObject(PdfText& text, std::uint32_t object, const char* width, const char* height,
                   std::uint32_t contents, std::uint32_t resources);

// The content stream that draws image `imageIndex` through `matrix`
// (translation first, then the rest), clipped to `clip` when given
// (x, y, width, height).
bool PdfContentText(PdfText& text, const PdfMatrix& matrix, const double* clip,
                    std::int32_t imageIndex);

bool PdfContentsObject(PdfText& text, std::uint32_t object, std::uint32_t lengthObject,
                       const char* content);
bool PdfLengthObject(PdfText& text, std::uint32_t object, std::uint64_t length);
// With a `font` object, the page also draws text in that font.
bool PdfResourcesObject(PdfText& text, std::uint32_t object, const char* procSet,
                        std::int32_t imageIndex, std::uint32_t image, std::uint32_t font = 0);
bool PdfCatalogObject(PdfText& text, std::uint32_t object);

// The page tree, object 1, around its list of "N 0 R" items separated by
// one blank.
bool PdfPageTreeHead(PdfText& text);
bool PdfPageListItem(PdfText& text, std::uint32_t pageObject);
bool PdfPageTreeTail(PdfText& text, std::uint32_t count);

bool PdfXrefHead(PdfText& text, std::uint32_t lines);
// `extra` goes into the trailer dictionary after /Size ("" or " /Info ...").
bool PdfTrailer(PdfText& text, std::uint32_t root, std::uint32_t size, const char* extra);
bool PdfEnd(PdfText& text, std::uint64_t xref);

}  // namespace quirelle
