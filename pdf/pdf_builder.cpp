#include "pdf/pdf_builder.h"

#include <charconv>
#include <cstdarg>
#include <cstring>
#include <limits>
#include <new>

namespace quirelle {
namespace {

// The second header line names the engine; every offset follows from its length.
constexpr char kBanner[] = "Quirelle PDF writer 1.0";
static_assert(sizeof(kBanner) - 1 <= 48, "the header must fit headerText");

constexpr std::uint64_t kMaxDocumentSize = std::numeric_limits<std::uint32_t>::max();
// Room kept for the trailer when pages are added, so that finalizing can
// never push the document past 32 bits: no trailer is longer than this.
constexpr std::uint64_t kTrailerReserve = kPdfTrailerTextSize - 1;
constexpr std::size_t kPageListSize = 2560;

constexpr char kImageEnd[] = "\r\nendstream\r\nendobj\r\n";

// A zero-terminated text inside a fixed buffer, appended to with a size check.
struct Text {
    char* data;
    std::size_t capacity;
    std::size_t length = 0;

    Text(char* buffer, std::size_t size) : data(buffer), capacity(size) { data[0] = '\0'; }
};

// Appends to `text`; false (text as before) when the result would not fit.
[[gnu::format(printf, 2, 3)]] bool Append(Text& text, const char* format, ...) {
    const std::size_t room = text.capacity - text.length;
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(text.data + text.length, room, format, args);
    va_end(args);
    if (written < 0 || static_cast<std::size_t>(written) >= room) {
        text.data[text.length] = '\0';
        return false;
    }
    text.length += static_cast<std::size_t>(written);
    return true;
}

// Always two decimals and a point: printf's "%.2f" would follow LC_NUMERIC.
struct Fixed2 {
    char text[40] = {};
    explicit Fixed2(double value) {
        auto result =
            std::to_chars(text, text + sizeof text - 1, value, std::chars_format::fixed, 2);
        *(result.ec == std::errc() ? result.ptr : text) = '\0';
    }
};

bool XrefLine(char (&slot)[kPdfXrefSlotSize], std::uint64_t offset) {
    if (offset > kMaxDocumentSize)
        return false;
    const int written =
        std::snprintf(slot, sizeof slot, "%010u 00000 %c\r\n", static_cast<unsigned>(offset), 'n');
    return written == static_cast<int>(kPdfXrefSlotSize - 1);
}

struct ColorDeclaration {
    const char* colorSpace;
    const char* procSet;
};

bool DeclareColor(const PdfImageColor& color, ColorDeclaration& out) {
    switch (color.components) {
        case 1:
            out = {"DeviceGray", "ImageB"};
            return true;
        case 3:
            out = {"DeviceRGB", "ImageC"};
            return true;
        case 4:
            // Adobe's CMYK JPEGs store inverted samples.
            out = {color.adobeInverted ? "DeviceCMYK/Decode[1 0 1 0 1 0 1 0]" : "DeviceCMYK",
                   "ImageC"};
            return true;
        default:
            return false;
    }
}

bool IsFinalized(const PdfBuilder* doc) {
    return doc->trailerText[0] != '\0';
}

void FreeBuilder(PdfBuilder* doc) {
    PdfImageEntry* entry = doc->firstEntry;
    while (entry) {
        PdfImageEntry* next = entry->next;
        delete[] entry->data;
        delete entry;
        entry = next;
    }
    delete doc;
}

// The document is these pieces in this order, nothing between them.
template <typename Sink>
bool ForEachPiece(const PdfBuilder* doc, Sink&& sink) {
    if (!sink(doc->headerText, std::strlen(doc->headerText)))
        return false;
    for (const PdfImageEntry* entry = doc->firstEntry; entry; entry = entry->next) {
        if (!sink(entry->headText, std::strlen(entry->headText)) ||
            !sink(entry->data, entry->size) || !sink(entry->tailText, std::strlen(entry->tailText)))
            return false;
    }
    return sink(doc->trailerText, std::strlen(doc->trailerText));
}

std::uint32_t FinalizedSize(const PdfBuilder* doc) {
    const std::uint64_t texts = std::strlen(doc->headerText) + std::strlen(doc->trailerText);
    if (doc->headerText[0] == '\0' || doc->trailerText[0] == '\0' || doc->offset <= texts)
        return 0;
    return doc->offset;
}

}  // namespace

PdfBuilder* PdfBuilderCreate(double widthInches, double heightInches) {
    const double width = widthInches * 72.0;
    const double height = heightInches * 72.0;
    // Truncation is only defined for values that fit the field.
    constexpr double kLimit = 4294967296.0;
    if (!(width >= 0.0 && width < kLimit && height >= 0.0 && height < kLimit))
        return nullptr;

    PdfBuilder* doc = new (std::nothrow) PdfBuilder{};
    if (!doc)
        return nullptr;
    doc->pageWidth = static_cast<std::uint32_t>(width);
    doc->pageHeight = static_cast<std::uint32_t>(height);

    std::snprintf(doc->xrefSlots[0], kPdfXrefSlotSize, "%010d 65535 f\r\n", 0);
    Text header(doc->headerText, sizeof doc->headerText);
    Append(header, "%%PDF-1.3\r\n%%%c%s%c\r\n", 255, kBanner, 255);
    doc->offset = static_cast<std::uint32_t>(header.length);
    doc->imageIndex = 0;
    doc->nextObject = 2;
    return doc;
}

namespace {

// The refusals that come before any allocation; prints the page-limit line.
bool AcceptsAnotherImage(PdfBuilder* doc, const PdfImageColor& color, ColorDeclaration& declared) {
    if (!doc || IsFinalized(doc))
        return false;
    if (doc->pageCount >= kPdfMaxPages) {
        std::printf(
            "Add JPEG into PDF Skipped. Reason: Reached Max Page Number (%d) in single PDF.\n",
            static_cast<int>(kPdfMaxPages));
        std::fflush(stdout);
        return false;
    }
    return DeclareColor(color, declared);
}

// Lays out the page of an image whose bytes the document is to own. On
// success `data` has moved into the document; on failure it is left with
// the caller and the document is unchanged.
int AddOwnedImage(PdfBuilder* doc, unsigned width, unsigned height,
                  std::unique_ptr<unsigned char[]>& data, std::uint32_t count,
                  const ColorDeclaration& declared) {
    std::unique_ptr<PdfImageEntry> entry(new (std::nothrow) PdfImageEntry{});
    if (!entry)
        return 0;
    entry->size = count;
    entry->width = width;
    entry->height = height;

    // Everything is laid out into the entry and these lines first; the
    // document is touched only once all of it fits.
    char slots[5][kPdfXrefSlotSize];
    const std::uint32_t n = doc->nextObject;
    const std::int32_t image = doc->imageIndex;
    std::uint64_t offset = doc->offset;

    Text head(entry->headText, sizeof entry->headText);
    bool ok = XrefLine(slots[0], offset + 2) &&
              Append(head,
                     "\r\n%u 0 obj\r\n<</Type/XObject/Subtype/Image/Filter/DCTDecode"
                     "/BitsPerComponent 8/ColorSpace/%s/Width %u/Height %u/Length %u>>\r\n"
                     "stream\r\n",
                     n, declared.colorSpace, width, height, count);
    offset += head.length + std::uint64_t{count};

    Text tail(entry->tailText, sizeof entry->tailText);
    ok = ok && Append(tail, "%s", kImageEnd);
    offset += tail.length;

    std::size_t before = tail.length;
    ok = ok && XrefLine(slots[1], offset) &&
         Append(tail,
                "%u 0 obj\r\n<</Type/Page/Parent 1 0 R/MediaBox[0 0 %u %u]/Contents %u 0 R"
                "/Resources %u 0 R>>\r\nendobj\r\n",
                n + 1, doc->pageWidth, doc->pageHeight, n + 2, n + 4);
    offset += tail.length - before;

    char contentBuffer[160];
    Text content(contentBuffer, sizeof contentBuffer);
    ok = ok && Append(content, "q\r\n1 0 0 1 %s %s cm\r\n%s 0 0 %s 0 0 cm\r\n/I%d Do\r\nQ\r\n",
                      Fixed2(0.0).text, Fixed2(0.0).text, Fixed2(doc->pageWidth).text,
                      Fixed2(doc->pageHeight).text, image);
    before = tail.length;
    ok = ok && XrefLine(slots[2], offset) &&
         Append(tail, "%u 0 obj\r\n<</Length %u 0 R>>stream\r\n%sendstream\r\nendobj\r\n", n + 2,
                n + 3, content.data);
    offset += tail.length - before;

    before = tail.length;
    ok = ok && XrefLine(slots[3], offset) &&
         Append(tail, "%u 0 obj\r\n%zu\r\nendobj\r\n", n + 3, content.length);
    offset += tail.length - before;

    before = tail.length;
    ok = ok && XrefLine(slots[4], offset) &&
         Append(tail, "%u 0 obj\r\n<</ProcSet[/PDF/%s]/XObject<</I%d %u 0 R>>>>\r\nendobj\r\n",
                n + 4, declared.procSet, image, n);
    offset += tail.length - before;

    if (!ok || offset + kTrailerReserve > kMaxDocumentSize)
        return 0;

    entry->data = data.release();
    for (std::uint32_t k = 0; k < 5; ++k)
        std::memcpy(doc->xrefSlots[n + k], slots[k], sizeof slots[k]);
    entry->pageObject = n + 1;
    doc->offset = static_cast<std::uint32_t>(offset);
    doc->nextObject = n + 5;
    doc->imageIndex = image + 1;
    doc->pageCount += 1;
    PdfImageEntry* added = entry.release();
    if (doc->lastEntry)
        doc->lastEntry->next = added;
    else
        doc->firstEntry = added;
    doc->lastEntry = added;
    return 1;
}

}  // namespace

int PdfBuilderAddImage(PdfBuilder* doc, unsigned width, unsigned height, const unsigned char* bytes,
                       std::uint32_t count, PdfImageColor color) {
    ColorDeclaration declared;
    if (!AcceptsAnotherImage(doc, color, declared) || (!bytes && count > 0))
        return 0;
    std::unique_ptr<unsigned char[]> copy(new (std::nothrow) unsigned char[count > 0 ? count : 1]);
    if (!copy)
        return 0;
    if (count > 0)
        std::memcpy(copy.get(), bytes, count);
    return AddOwnedImage(doc, width, height, copy, count, declared);
}

int PdfBuilderAdoptImage(PdfBuilder* doc, unsigned width, unsigned height,
                         std::unique_ptr<unsigned char[]>& bytes, std::uint32_t count,
                         PdfImageColor color) {
    ColorDeclaration declared;
    if (!AcceptsAnotherImage(doc, color, declared) || !bytes)
        return 0;
    return AddOwnedImage(doc, width, height, bytes, count, declared);
}

std::uint32_t PdfBuilderFinalize(PdfBuilder* doc) {
    if (!doc)
        return 0;
    // A second call must not lay the trailer out again over the first.
    if (IsFinalized(doc))
        return FinalizedSize(doc);

    const std::uint32_t catalog = doc->nextObject;
    std::uint64_t offset = doc->offset;
    Text trailer(doc->trailerText, sizeof doc->trailerText);

    bool ok = XrefLine(doc->xrefSlots[catalog], offset) &&
              Append(trailer, "%u 0 obj\r\n<</Type/Catalog/Pages 1 0 R>>\r\nendobj\r\n", catalog);
    offset += trailer.length;

    char listBuffer[kPageListSize];
    Text list(listBuffer, sizeof listBuffer);
    for (const PdfImageEntry* entry = doc->firstEntry; ok && entry; entry = entry->next)
        ok = Append(list, "%u 0 R ", entry->pageObject);
    if (list.length > 1 && list.data[list.length - 1] == ' ')
        list.data[--list.length] = '\0';

    std::size_t before = trailer.length;
    ok = ok && XrefLine(doc->xrefSlots[1], offset) &&
         Append(trailer, "1 0 obj\r\n<</Type /Pages /Kids [%s] /Count %u>>\r\nendobj\r\n",
                list.data, doc->pageCount);
    offset += trailer.length - before;

    const std::uint64_t xref = offset;
    before = trailer.length;
    ok = ok && Append(trailer, "xref\r\n0 %u\r\n", catalog + 1);
    for (std::uint32_t k = 0; ok && k <= catalog; ++k)
        ok = Append(trailer, "%s", doc->xrefSlots[k]);
    ok = ok && Append(trailer, "trailer\r\n<</Root %u 0 R /Size %u>>\r\n", catalog, catalog + 1) &&
         xref <= kMaxDocumentSize &&
         Append(trailer, "startxref\r\n%u\r\n%%%%EOF\r\n", static_cast<unsigned>(xref));
    offset += trailer.length - before;

    if (!ok || offset > kMaxDocumentSize) {
        // Cannot happen within the page limit and the size reserve; leave
        // the document unfinished rather than inconsistent.
        doc->trailerText[0] = '\0';
        return 0;
    }
    doc->offset = static_cast<std::uint32_t>(offset);
    return FinalizedSize(doc);
}

int PdfBuilderExtract(PdfBuilder* doc, unsigned char* buffer, std::uint32_t& capacity) {
    if (!doc)
        return 0;
    int result = 0;
    if (buffer && capacity >= doc->offset) {
        std::uint32_t copied = 0;
        ForEachPiece(doc, [&](const void* data, std::size_t size) {
            if (size > 0)
                std::memcpy(buffer + copied, data, size);
            copied += static_cast<std::uint32_t>(size);
            return true;
        });
        capacity = copied;
        result = 1;
    }
    FreeBuilder(doc);
    return result;
}

int PdfBuilderWrite(PdfBuilder* doc, PdfWriteFn write, void* context) {
    if (!doc)
        return 0;
    int result = 0;
    if (write && FinalizedSize(doc) != 0) {
        result = ForEachPiece(doc,
                              [&](const void* data, std::size_t size) {
                                  return size == 0 || write(context, data, size);
                              })
                     ? 1
                     : 0;
    }
    FreeBuilder(doc);
    return result;
}

int PdfBuilderWriteFile(PdfBuilder* doc, std::FILE* stream) {
    if (!stream)
        return PdfBuilderWrite(doc, nullptr, nullptr);
    return PdfBuilderWrite(
        doc,
        [](void* context, const void* data, std::size_t size) {
            return std::fwrite(data, 1, size, static_cast<std::FILE*>(context)) == size;
        },
        stream);
}

void PdfBuilderRelease::operator()(PdfBuilder* doc) const noexcept {
    std::uint32_t capacity = 0;
    PdfBuilderExtract(doc, nullptr, capacity);
}

}  // namespace quirelle
