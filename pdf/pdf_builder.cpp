/*
 * Builds a PDF in memory as a header text, one entry per JPEG and a trailer text, then hands the
 * pieces out in that order. Each add lays out five objects and their cross-reference lines in
 * scratch space and joins them to the document only when everything has fitted, so a refused add
 * leaves the pages as they were. The running offset in the builder links the steps: object
 * positions are taken from it, and finalizing turns the stored lines into the cross-reference
 * table. Extracting or writing needs a finalized document with pages, and frees the builder
 * whatever the outcome.
 */
#include "pdf/pdf_builder.h"

#include <cstring>
#include <limits>
#include <new>

#include "pdf/message_sink.h"
#include "pdf/pdf_objects.h"

namespace quirelle {
namespace {

constexpr std::uint64_t kMaxDocumentSize = std::numeric_limits<std::uint32_t>::max();
// Room kept for the trailer when pages are added, so that finalizing can
// never push the document past 32 bits: no trailer is longer than this.
constexpr std::uint64_t kTrailerReserve = kPdfTrailerTextSize - 1;
// Scratch space for the page tree's list of references. 2560 bytes over 256 pages leaves 10 bytes
// for each, so raising kPdfMaxPages means enlarging this as well.
constexpr std::size_t kPageListSize = 2560;
// Slots are passed straight to PdfXrefLine, so both constants have to change together.
static_assert(kPdfXrefSlotSize == kPdfXrefLineSize);

// The builder's offsets are 32-bit; the line itself could hold ten digits.
bool XrefLine(char (&slot)[kPdfXrefSlotSize], std::uint64_t offset) {
    return offset <= kMaxDocumentSize && PdfXrefLine(slot, offset);
}

// Both strings are literals and need no freeing. colorSpace goes into the image object and may
// carry a further dictionary entry such as /Decode; procSet goes into the page's resources.
struct ColorDeclaration {
    const char* colorSpace;
    const char* procSet;
};

// Writes `out` only when it returns true.
bool DeclareColor(const PdfImageColor& color, ColorDeclaration& out) {
    switch (color.components) {
        case 1:
            out = {"/DeviceGray", "ImageB"};
            return true;
        case 3:
            out = {"/DeviceRGB", "ImageC"};
            return true;
        case 4:
            // Adobe's CMYK JPEGs store inverted samples.
            out = {color.adobeInverted ? "/DeviceCMYK/Decode[1 0 1 0 1 0 1 0]" : "/DeviceCMYK",
                   "ImageC"};
            return true;
        default:
            return false;
    }
}

bool IsFinalized(const PdfBuilder* doc) {
    return doc->state == PdfBuilderState::Finalized;
}

// Every add records its outcome; 0 goes back to the caller.
int Refuse(PdfBuilder* doc, PdfRefusal reason) {
    if (doc)
        doc->lastRefusal = reason;
    return 0;
}

// Both ways of adding an image store a new[] buffer, hence delete[] for the data. The next pointer
// is read before its entry is deleted.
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
    // Texts are measured up to their terminator, but JPEG data may contain zero bytes and so goes
    // by its stored size. That size can be 0, so a sink must cope with an empty piece. The walk
    // stops at the first piece the sink turns down.
    if (!sink(doc->headerText, std::strlen(doc->headerText)))
        return false;
    for (const PdfImageEntry* entry = doc->firstEntry; entry; entry = entry->next) {
        if (!sink(entry->headText, std::strlen(entry->headText)) ||
            !sink(entry->data, entry->size) || !sink(entry->tailText, std::strlen(entry->tailText)))
            return false;
    }
    return sink(doc->trailerText, std::strlen(doc->trailerText));
}

// Without pages the offset is exactly header plus trailer, so the last comparison gives 0 for an
// empty document even though its state is Finalized. Any page adds head and tail text and lifts
// the offset above that sum.
std::uint32_t FinalizedSize(const PdfBuilder* doc) {
    if (!IsFinalized(doc))
        return 0;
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
    // Written as a negated range test so that NaN, which fails every comparison, is refused too.
    // Zero passes. A width of 8.27 inches gives 595.44 and is stored as 595 points.
    if (!(width >= 0.0 && width < kLimit && height >= 0.0 && height < kLimit))
        return nullptr;

    // The empty braces zero every field, which gives an empty list, the Open state, no refusal and
    // standard output for messages.
    PdfBuilder* doc = new (std::nothrow) PdfBuilder{};
    if (!doc)
        return nullptr;
    doc->pageWidth = static_cast<std::uint32_t>(width);
    doc->pageHeight = static_cast<std::uint32_t>(height);

    PdfFreeXrefLine(doc->xrefSlots[0]);
    PdfText header(doc->headerText, sizeof doc->headerText);
    PdfHeader(header);
    doc->offset = static_cast<std::uint32_t>(header.length);
    doc->imageIndex = 0;
    // Number 0 is the free cross-reference entry and 1 is kept for the page tree, so images start
    // at 2.
    doc->nextObject = 2;
    return doc;
}

namespace {

// The refusals that come before any allocation; prints the page-limit line.
PdfRefusal CheckAnotherImage(PdfBuilder* doc, const PdfImageColor& color,
                             ColorDeclaration& declared) {
    // The state is tested first, so a finalized document that is also full reports Finished and
    // prints nothing.
    if (doc->state != PdfBuilderState::Open)
        return PdfRefusal::Finished;
    if (doc->pageCount >= kPdfMaxPages) {
        char line[128];
        std::snprintf(line, sizeof line,
                      "Add JPEG into PDF Skipped. Reason: Reached Max Page Number (%d) in single "
                      "PDF.\n",
                      static_cast<int>(kPdfMaxPages));
        if (doc->messages) {
            doc->messages->Print(line);
        } else {
            std::fputs(line, stdout);
            std::fflush(stdout);
        }
        return PdfRefusal::PageLimit;
    }
    return DeclareColor(color, declared) ? PdfRefusal::None : PdfRefusal::BadColor;
}

// Lays out the page of an image whose bytes the document is to own. On
// success `data` has moved into the document; on failure it is left with
// the caller and the document is unchanged.
int AddOwnedImage(PdfBuilder* doc, unsigned width, unsigned height,
                  std::unique_ptr<unsigned char[]>& data, std::uint32_t count,
                  const ColorDeclaration& declared) {
    // The entry has no destructor that frees its data, so the JPEG buffer stays with the caller's
    // pointer until nothing can fail any more.
    std::unique_ptr<PdfImageEntry> entry(new (std::nothrow) PdfImageEntry{});
    if (!entry)
        return Refuse(doc, PdfRefusal::OutOfMemory);
    entry->size = count;
    entry->width = width;
    entry->height = height;

    // Everything is laid out into the entry and these lines first; the
    // document is touched only once all of it fits.
    char slots[5][kPdfXrefSlotSize];
    // An image takes five numbers: n the image, n+1 the page, n+2 its contents, n+3 their length,
    // n+4 the resources. The first image gets 2 to 6 and the second 7 to 11. With 256 pages the
    // last is 1281 and the catalog 1282, which is the final slot of the 1283.
    const std::uint32_t n = doc->nextObject;
    const std::int32_t image = doc->imageIndex;
    // Summed in 64 bits so that a total past 32 bits shows up in the size check instead of
    // wrapping round.
    std::uint64_t offset = doc->offset;

    PdfText head(entry->headText, sizeof entry->headText);
    // The entry points two bytes past the running offset, so the image object has to start after
    // exactly two bytes of headText. Once ok turns false the later texts are skipped and the
    // offset no longer matters, because the add is refused.
    bool ok = XrefLine(slots[0], offset + 2) &&
              PdfImageHead(head, n, "DCTDecode", 8, declared.colorSpace, width, height, count);
    offset += head.length + std::uint64_t{count};

    PdfText tail(entry->tailText, sizeof entry->tailText);
    ok = ok && PdfAppend(tail, "%s", kPdfStreamEnd);
    offset += tail.length;

    char widthText[16];
    char heightText[16];
    std::snprintf(widthText, sizeof widthText, "%u", doc->pageWidth);
    std::snprintf(heightText, sizeof heightText, "%u", doc->pageHeight);
    std::size_t before = tail.length;
    // tailText collects several objects, so each one's size is the growth of tail.length since
    // `before`. The offset is then right for the next object's line.
    ok = ok && XrefLine(slots[1], offset) &&
         PdfPageObject(tail, n + 1, widthText, heightText, n + 2, n + 4);
    offset += tail.length - before;

    char contentBuffer[160];
    PdfText content(contentBuffer, sizeof contentBuffer);
    // The page size alone sets the matrix; the picture's pixel size goes only into the image
    // object, so proportions are not kept.
    const PdfMatrix stretch{static_cast<double>(doc->pageWidth),  0, 0,
                            static_cast<double>(doc->pageHeight), 0, 0};
    ok = ok && PdfContentText(content, stretch, nullptr, image);
    before = tail.length;
    // The contents name object n+3 for their length, and that object follows with content.length.
    // Contents and resources get the same image index, so the name drawn is the name declared.
    ok = ok && XrefLine(slots[2], offset) && PdfContentsObject(tail, n + 2, n + 3, content.data);
    offset += tail.length - before;

    before = tail.length;
    ok = ok && XrefLine(slots[3], offset) && PdfLengthObject(tail, n + 3, content.length);
    offset += tail.length - before;

    before = tail.length;
    ok = ok && XrefLine(slots[4], offset) &&
         PdfResourcesObject(tail, n + 4, declared.procSet, image, n);
    offset += tail.length - before;

    // A text can only fail to be made for an offset past 32 bits.
    if (!ok || offset + kTrailerReserve > kMaxDocumentSize)
        return Refuse(doc, PdfRefusal::TooLarge);

    // Nothing from here on can fail, so the document changes completely or not at all.
    entry->data = data.release();
    for (std::uint32_t k = 0; k < 5; ++k)
        std::memcpy(doc->xrefSlots[n + k], slots[k], sizeof slots[k]);
    entry->pageObject = n + 1;
    doc->offset = static_cast<std::uint32_t>(offset);
    doc->nextObject = n + 5;
    doc->imageIndex = image + 1;
    doc->pageCount += 1;
    doc->lastRefusal = PdfRefusal::None;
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
    if (!doc)
        return 0;
    ColorDeclaration declared;
    const PdfRefusal refusal = CheckAnotherImage(doc, color, declared);
    if (refusal != PdfRefusal::None)
        return Refuse(doc, refusal);
    if (!bytes && count > 0)
        return Refuse(doc, PdfRefusal::NoBytes);
    // A count of 0 still gets one byte. If the add is refused later, `copy` frees the duplicate on
    // return.
    std::unique_ptr<unsigned char[]> copy(new (std::nothrow) unsigned char[count > 0 ? count : 1]);
    if (!copy)
        return Refuse(doc, PdfRefusal::OutOfMemory);
    // memcpy must not be given a null pointer even for zero bytes, and null with a count of 0 gets
    // this far.
    if (count > 0)
        std::memcpy(copy.get(), bytes, count);
    return AddOwnedImage(doc, width, height, copy, count, declared);
}

int PdfBuilderAdoptImage(PdfBuilder* doc, unsigned width, unsigned height,
                         std::unique_ptr<unsigned char[]>& bytes, std::uint32_t count,
                         PdfImageColor color) {
    if (!doc)
        return 0;
    ColorDeclaration declared;
    const PdfRefusal refusal = CheckAnotherImage(doc, color, declared);
    if (refusal != PdfRefusal::None)
        return Refuse(doc, refusal);
    // Null is refused here even with a count of 0, unlike in PdfBuilderAddImage.
    if (!bytes)
        return Refuse(doc, PdfRefusal::NoBytes);
    return AddOwnedImage(doc, width, height, bytes, count, declared);
}

std::uint32_t PdfBuilderFinalize(PdfBuilder* doc) {
    if (!doc)
        return 0;
    // A second call must not lay the trailer out again over the first.
    if (doc->state != PdfBuilderState::Open)
        return FinalizedSize(doc);

    // The catalog takes the first unused number, which is also the highest: three pages give 2 +
    // 15 = 17 and a table of 18 entries, 0 to 17.
    const std::uint32_t catalog = doc->nextObject;
    std::uint64_t offset = doc->offset;
    PdfText trailer(doc->trailerText, sizeof doc->trailerText);

    bool ok = XrefLine(doc->xrefSlots[catalog], offset) && PdfCatalogObject(trailer, catalog);
    offset += trailer.length;

    char listBuffer[kPageListSize];
    PdfText list(listBuffer, sizeof listBuffer);
    for (const PdfImageEntry* entry = doc->firstEntry; ok && entry; entry = entry->next)
        ok = PdfPageListItem(list, entry->pageObject);
    // Drops the separator left after the last reference.
    if (list.length > 1 && list.data[list.length - 1] == ' ')
        list.data[--list.length] = '\0';

    // The page tree is written after the catalog yet is object 1. Page and catalog objects are
    // made without being told its number, so it has to stay fixed.
    std::size_t before = trailer.length;
    ok = ok && XrefLine(doc->xrefSlots[1], offset) && PdfPageTreeHead(trailer) &&
         PdfAppend(trailer, "%s", list.data) && PdfPageTreeTail(trailer, doc->pageCount);
    offset += trailer.length - before;

    // Where the table starts; PdfEnd prints it at the end of the document.
    const std::uint64_t xref = offset;
    before = trailer.length;
    ok = ok && PdfXrefHead(trailer, catalog + 1);
    for (std::uint32_t k = 0; ok && k <= catalog; ++k)
        ok = PdfAppend(trailer, "%s", doc->xrefSlots[k]);
    ok = ok && PdfTrailer(trailer, catalog, catalog + 1, "") && xref <= kMaxDocumentSize &&
         PdfEnd(trailer, xref);
    offset += trailer.length - before;

    if (!ok || offset > kMaxDocumentSize) {
        // Cannot happen within the page limit and the size reserve; leave
        // the document unfinished rather than inconsistent.
        doc->trailerText[0] = '\0';
        doc->state = PdfBuilderState::Invalid;
        return 0;
    }
    doc->offset = static_cast<std::uint32_t>(offset);
    doc->state = PdfBuilderState::Finalized;
    return FinalizedSize(doc);
}

int PdfBuilderExtract(PdfBuilder* doc, unsigned char* buffer, std::uint32_t& capacity) {
    if (!doc)
        return 0;
    int result = 0;
    // Too small a buffer still costs the caller the document, since the builder is freed below;
    // take the size from PdfBuilderFinalize first.
    if (buffer && FinalizedSize(doc) != 0 && capacity >= doc->offset) {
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
        // A write that fails midway leaves the earlier pieces already delivered.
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
    // Passing on a null callback writes nothing but still releases the builder.
    if (!stream)
        return PdfBuilderWrite(doc, nullptr, nullptr);
    return PdfBuilderWrite(
        doc,
        [](void* context, const void* data, std::size_t size) {
            return std::fwrite(data, 1, size, static_cast<std::FILE*>(context)) == size;
        },
        stream);
}

PdfRefusal PdfBuilderLastRefusal(const PdfBuilder* doc) {
    return doc ? doc->lastRefusal : PdfRefusal::None;
}

void PdfBuilderSetMessageSink(PdfBuilder* doc, MessageSink* messages) {
    if (doc)
        doc->messages = messages;
}

// A null buffer makes PdfBuilderExtract skip the copy and only free. Extract and Write free the
// builder themselves, so a PdfBuilderPtr must give it up with release() when calling them.
void PdfBuilderRelease::operator()(PdfBuilder* doc) const noexcept {
    std::uint32_t capacity = 0;
    PdfBuilderExtract(doc, nullptr, capacity);
}

}  // namespace quirelle
