/*
 * Formats the pieces of a PDF file as text, from the header through objects and page tree to the
 * trailer. Most go through PdfAppend, which moves the buffer's length forward when a piece fits;
 * cross-reference lines fill arrays of their own. Object numbers and offsets come from the caller
 * and must agree with the order in which it writes the texts. Object 1 has to be the page tree,
 * since pages and the catalog refer to it by that number.
 */
#include "pdf/pdf_objects.h"

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace quirelle {
namespace {

// The second header line names the engine; every offset follows from its length.
constexpr char kBanner[] = "Quirelle PDF writer 1.0";
static_assert(sizeof(kBanner) - 1 <= 48, "the header must fit the builder's headerText");

// %llu wants unsigned long long, and std::uint64_t is unsigned long on some platforms.
unsigned long long Wide(std::uint64_t value) {
    return static_cast<unsigned long long>(value);
}

}  // namespace

bool PdfAppend(PdfText& text, const char* format, ...) {
    const std::size_t room = text.capacity - text.length;
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(text.data + text.length, room, format, args);
    va_end(args);
    // vsnprintf returns the length of the whole text without its zero, so equality fails too: with
    // room 10, nine characters fit and ten do not.
    if (written < 0 || static_cast<std::size_t>(written) >= room) {
        // A cut-off start may already stand here; a zero at the old length takes it back.
        text.data[text.length] = '\0';
        return false;
    }
    text.length += static_cast<std::size_t>(written);
    return true;
}

// printf's "%.2f" would follow LC_NUMERIC.
PdfReal::PdfReal(double value) {
    // Otherwise -0.004 would print as "-0.00".
    if (std::fabs(value) < 0.005)
        value = 0.0;
    const auto result =
        std::to_chars(text, text + sizeof text - 1, value, std::chars_format::fixed, 2);
    *(result.ec == std::errc() ? result.ptr : text) = '\0';
}

bool PdfFreeXrefLine(char (&line)[kPdfXrefLineSize]) {
    return std::snprintf(line, sizeof line, "%010d 65535 f\r\n", 0) ==
           static_cast<int>(kPdfXrefLineSize - 1);
}

bool PdfXrefLine(char (&line)[kPdfXrefLineSize], std::uint64_t offset) {
    if (offset > kPdfMaxXrefOffset)
        return false;
    // Offset 1234 gives "0000001234 00000 n" and a line end. Readers find an entry by multiplying,
    // so a line of another length would shift those after it.
    return std::snprintf(line, sizeof line, "%010llu 00000 %c\r\n", Wide(offset), 'n') ==
           static_cast<int>(kPdfXrefLineSize - 1);
}

bool PdfHeader(PdfText& text, int minorVersion) {
    return PdfAppend(text, "%%PDF-1.%d\r\n%%%c%s%c\r\n", minorVersion, 255, kBanner, 255);
}

// The text opens with a line end, so the object's own offset lies two bytes past the start of this
// text.
bool PdfImageHead(PdfText& text, std::uint32_t object, const char* filter, int bitsPerComponent,
                  const char* colorSpace, std::uint32_t width, std::uint32_t height,
                  std::uint64_t length) {
    const std::size_t before = text.length;
    bool ok =
        PdfAppend(text, "\r\n%u 0 obj\r\n<</Type/XObject/Subtype/Image/Filter/%s", object, filter);
    if (bitsPerComponent != 0)
        ok = ok && PdfAppend(text, "/BitsPerComponent %d", bitsPerComponent);
    if (colorSpace != nullptr)
        ok = ok && PdfAppend(text, "/ColorSpace%s", colorSpace);
    ok = ok && PdfAppend(text, "/Width %u/Height %u/Length %llu>>\r\nstream\r\n", width, height,
                         Wide(length));
    if (!ok) {
        // PdfAppend takes back the piece that failed; the pieces before it must go as well.
        text.length = before;
        text.data[before] = '\0';
    }
    return ok;
}

bool PdfPageObject(PdfText& text, std::uint32_t object, const char* width, const char* height,
                   std::uint32_t contents, std::uint32_t resources) {
    return PdfAppend(text,
                     "%u 0 obj\r\n<</Type/Page/Parent 1 0 R/MediaBox[0 0 %s %s]/Contents %u 0 R"
                     "/Resources %u 0 R>>\r\nendobj\r\n",
                     object, width, height, contents, resources);
}

bool PdfContentText(PdfText& text, const PdfMatrix& m, const double* clip,
                    std::int32_t imageIndex) {
    bool ok = PdfAppend(text, "q\r\n");
    // The clip is in page coordinates, so it has to be set before either cm changes them.
    if (clip)
        ok = ok && PdfAppend(text, "%s %s %s %s re W n\r\n", PdfReal(clip[0]).text,
                             PdfReal(clip[1]).text, PdfReal(clip[2]).text, PdfReal(clip[3]).text);
    // The later cm acts on points first: with a 200, d 100, e 10 and f 20, the image's unit square
    // grows to 200 by 100 and then moves to (10, 20).
    ok = ok && PdfAppend(text, "1 0 0 1 %s %s cm\r\n", PdfReal(m.e).text, PdfReal(m.f).text);
    if (m.b == 0 && m.c == 0)
        ok = ok && PdfAppend(text, "%s 0 0 %s 0 0 cm\r\n", PdfReal(m.a).text, PdfReal(m.d).text);
    else
        ok = ok && PdfAppend(text, "%s %s %s %s 0 0 cm\r\n", PdfReal(m.a).text, PdfReal(m.b).text,
                             PdfReal(m.c).text, PdfReal(m.d).text);
    return ok && PdfAppend(text, "/I%d Do\r\nQ\r\n", imageIndex);
}

// The content must bring its own final line end, as endstream follows it directly.
bool PdfContentsObject(PdfText& text, std::uint32_t object, std::uint32_t lengthObject,
                       const char* content) {
    return PdfAppend(text, "%u 0 obj\r\n<</Length %u 0 R>>stream\r\n%sendstream\r\nendobj\r\n",
                     object, lengthObject, content);
}

bool PdfLengthObject(PdfText& text, std::uint32_t object, std::uint64_t length) {
    return PdfAppend(text, "%u 0 obj\r\n%llu\r\nendobj\r\n", object, Wide(length));
}

bool PdfResourcesObject(PdfText& text, std::uint32_t object, const char* procSet,
                        std::int32_t imageIndex, std::uint32_t image, std::uint32_t font) {
    if (font != 0)
        return PdfAppend(text,
                         "%u 0 obj\r\n<</ProcSet[/PDF/Text/%s]/XObject<</I%d %u 0 R>>"
                         "/Font<</F0 %u 0 R>>>>\r\nendobj\r\n",
                         object, procSet, imageIndex, image, font);
    return PdfAppend(text, "%u 0 obj\r\n<</ProcSet[/PDF/%s]/XObject<</I%d %u 0 R>>>>\r\nendobj\r\n",
                     object, procSet, imageIndex, image);
}

bool PdfCatalogObject(PdfText& text, std::uint32_t object) {
    return PdfAppend(text, "%u 0 obj\r\n<</Type/Catalog/Pages 1 0 R>>\r\nendobj\r\n", object);
}

bool PdfPageTreeHead(PdfText& text) {
    return PdfAppend(text, "1 0 obj\r\n<</Type /Pages /Kids [");
}

bool PdfPageListItem(PdfText& text, std::uint32_t pageObject) {
    return PdfAppend(text, "%u 0 R ", pageObject);
}

bool PdfPageTreeTail(PdfText& text, std::uint32_t count) {
    return PdfAppend(text, "] /Count %u>>\r\nendobj\r\n", count);
}

// The table starts at object 0, so `lines` counts the free line too: six objects make seven lines.
bool PdfXrefHead(PdfText& text, std::uint32_t lines) {
    return PdfAppend(text, "xref\r\n0 %u\r\n", lines);
}

// A non-empty `extra` must begin with a blank or a delimiter, because it follows the digits of
// /Size.
bool PdfTrailer(PdfText& text, std::uint32_t root, std::uint32_t size, const char* extra) {
    return PdfAppend(text, "trailer\r\n<</Root %u 0 R /Size %u%s>>\r\n", root, size, extra);
}

bool PdfEnd(PdfText& text, std::uint64_t xref) {
    return PdfAppend(text, "startxref\r\n%llu\r\n%%%%EOF\r\n", Wide(xref));
}

}  // namespace quirelle
