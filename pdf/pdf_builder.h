// The in-memory PDF 1.3 writer: one JPEG image per page, stretched over the
// whole page. Plain C++ (no Qt); nothing here throws.
//
// Calling order: PdfBuilderCreate once, PdfBuilderAddImage up to
// kPdfMaxPages times, PdfBuilderFinalize once, then exactly one of
// PdfBuilderExtract / PdfBuilderWrite, which always releases the builder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace quirelle {

class MessageSink;

inline constexpr std::uint32_t kPdfMaxPages = 256;
inline constexpr std::size_t kPdfHeaderTextSize = 64;
inline constexpr std::size_t kPdfTrailerTextSize = 28476;
inline constexpr std::size_t kPdfXrefSlotCount = 5 * kPdfMaxPages + 3;
inline constexpr std::size_t kPdfXrefSlotSize = 21;
inline constexpr std::size_t kPdfHeadTextSize = 256;
inline constexpr std::size_t kPdfTailTextSize = 512;

// How the JPEG's samples are declared. Three components is DeviceRGB; one is
// DeviceGray; four is DeviceCMYK, with an inverting /Decode array when the
// JPEG carries an Adobe APP14 segment.
struct PdfImageColor {
    int components = 3;
    bool adobeInverted = false;
};

struct PdfImageEntry {
    PdfImageEntry* next;
    unsigned char* data;  // owned copy of the JPEG bytes
    std::uint32_t size;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t pageObject;
    char headText[kPdfHeadTextSize];
    char tailText[kPdfTailTextSize];
};

// Where a builder is in its life: pages are added while it is open; it is
// finalized once its trailer is made; invalid when finalizing failed.
enum class PdfBuilderState : std::uint8_t { Open, Finalized, Invalid };

// Why the last PdfBuilderAddImage / PdfBuilderAdoptImage returned 0.
enum class PdfRefusal : std::uint8_t {
    None,         // the last add succeeded, or none was made
    PageLimit,    // kPdfMaxPages pages already
    OutOfMemory,  // the page or the copy of its bytes could not be had
    TooLarge,     // the document would pass 4 GiB - 1 with its largest trailer
    Finished,     // the document is finalized (or invalid): no more pages
    BadColor,     // a component count the document cannot declare
    NoBytes,      // null bytes with a non-zero count, or nothing to adopt
};

struct PdfBuilder {
    PdfImageEntry* firstEntry;
    PdfImageEntry* lastEntry;
    std::uint32_t pageCount;
    char headerText[kPdfHeaderTextSize];
    char trailerText[kPdfTrailerTextSize];
    char xrefSlots[kPdfXrefSlotCount][kPdfXrefSlotSize];
    std::uint32_t pageWidth;
    std::uint32_t pageHeight;
    std::uint32_t nextObject;
    std::uint32_t offset;
    std::int32_t imageIndex;
    // Beyond the fields above: the explicit state, the reason of the last
    // refusal and where the page-limit line goes (null: standard output).
    PdfBuilderState state;
    PdfRefusal lastRefusal;
    MessageSink* messages;
};

// A new document whose pages are width x height inches (truncated to whole
// points). Null when memory runs out, or when a size is negative, not a
// number, or more points than 32 bits hold.
PdfBuilder* PdfBuilderCreate(double widthInches, double heightInches);

// Adds one page showing the JPEG. The bytes are copied; the caller keeps its
// buffer. Returns 1 on success; 0 (document unchanged but for the reason
// PdfBuilderLastRefusal gives) for a null document, a full document (also
// prints the page-limit line through the document's MessageSink), a colour
// layout that cannot be embedded, null bytes with a non-zero count, a
// document already finalized, a document that together with the largest
// possible trailer (kPdfTrailerTextSize - 1 bytes) would pass 4 GiB - 1, or
// no memory.
int PdfBuilderAddImage(PdfBuilder* doc, unsigned width, unsigned height, const unsigned char* bytes,
                       std::uint32_t count, PdfImageColor color = {});

// As PdfBuilderAddImage, but the document takes over `bytes` (allocated
// with new[]) instead of copying them, which spares a copy of every picture.
// On success `bytes` is left empty; on failure it still holds the buffer.
int PdfBuilderAdoptImage(PdfBuilder* doc, unsigned width, unsigned height,
                         std::unique_ptr<unsigned char[]>& bytes, std::uint32_t count,
                         PdfImageColor color = {});

// Completes the trailer and makes the document finalized. Returns the
// document's size in bytes, or 0 for a null document or one without pages.
// A second call changes nothing and returns the same.
std::uint32_t PdfBuilderFinalize(PdfBuilder* doc);

// Copies the finalized document into buffer when capacity (in: bytes
// available) is at least its size; then capacity is set to the bytes copied
// and 1 is returned. Otherwise (also for a document not finalized, or
// without pages) nothing is written, capacity is unchanged and 0 is
// returned. The builder is released in every case.
int PdfBuilderExtract(PdfBuilder* doc, unsigned char* buffer, std::uint32_t& capacity);

// Streams the finished document piece by piece, the same bytes that
// PdfBuilderExtract copies, without a buffer of the whole. `write` returns
// false to stop; no piece is empty. Returns 1 when every piece was accepted,
// 0 otherwise (null document or `write`, a document not finalized or
// without pages, or a failed write). The builder is released in every case.
using PdfWriteFn = bool (*)(void* context, const void* data, std::size_t size);
int PdfBuilderWrite(PdfBuilder* doc, PdfWriteFn write, void* context);

// Why the last add to `doc` was refused; None for a null document.
PdfRefusal PdfBuilderLastRefusal(const PdfBuilder* doc);

// Sends the page-limit line to `messages` (MessageSink::Print) instead of
// standard output; null gives standard output back. The sink must outlive
// the builder or be replaced first.
void PdfBuilderSetMessageSink(PdfBuilder* doc, MessageSink* messages);

// PdfBuilderWrite into an open stream (fwrite); 1 when every byte was
// written. The stream is neither flushed nor closed.
int PdfBuilderWriteFile(PdfBuilder* doc, std::FILE* stream);

// Releases a builder that is dropped without being extracted.
struct PdfBuilderRelease {
    void operator()(PdfBuilder* doc) const noexcept;
};
using PdfBuilderPtr = std::unique_ptr<PdfBuilder, PdfBuilderRelease>;

}  // namespace quirelle
