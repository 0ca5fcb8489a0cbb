// The streamed PDF writer: pages go to the output as they are added and
// only a small table per page stays in memory, so a document has no page
// limit and its size does not weigh on memory. It writes the same object
// texts as the 256-page builder: for upright JPEGs of three components
// without a profile on the default layout, the document is byte for byte
// the one PdfBuilderCreate/AddImage/Finalize would give.
//
// Object numbers follow the builder's: per page the image N, the page
// N + 1, its contents N + 2, their length N + 3, its resources N + 4; a
// colour profile met for the first time takes the number before its page's
// image. After the last page come the catalog C, the optional /Info
// dictionary C + 1 and the page tree, object 1, in that order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pdf/page_layout.h"
#include "pdf/pdf_text_layer.h"

namespace quirelle {

// Where the document's bytes go: a file the caller owns. The writer only
// appends; Rewind takes back a page that failed half-way.
class PdfOutput {
public:
    virtual ~PdfOutput() = default;
    // Appends all bytes; false on failure.
    virtual bool Write(const void* data, std::size_t size) = 0;
    // Bytes appended so far.
    virtual std::uint64_t Position() const = 0;
    // Drops everything after `position` (at most Position()); false on failure.
    virtual bool Rewind(std::uint64_t position) = 0;
};

enum class PdfImageFilter {
    Dct,    // JPEG bytes
    Flate,  // zlib data, with PNG predictors when `predictor` is 15
    // CCITT Group 4 (T.6) data of 1-bit rows, `width` columns and `height`
    // rows (/K -1): grey, or /Indexed with a palette of two colours.
    CcittG4,
    // JPEG 2000 (a JP2 file or a raw codestream), which carries its own
    // bit depth and, without a profile here, its own colour space; see
    // PdfImage::jpxCodestream for a codestream without a file's header.
    // Only in a document begun as PDF 1.5.
    Jpx,
};

// The version the header states: 1.3 unless a page needs more.
enum class PdfVersion {
    Pdf13,
    Pdf15,  // for JPEG 2000 pages
};

// How an image stream is declared.
struct PdfImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PdfImageFilter filter = PdfImageFilter::Dct;
    int components = 3;          // 1 grey, 3 RGB, 4 CMYK (1 for an indexed image)
    // 8 for DCT; 1, 2, 4 or 8 for Flate; 1 for CCITT; for JPX only with
    // jpxCodestream (1, 2, 4, 8 or 16).
    int bitsPerComponent = 8;
    bool adobeInverted = false;  // CMYK samples stored inverted (Adobe APP14)
    // CCITT: the decoded 1 bits are black (a min-is-black TIFF), instead of
    // the coded white runs being white.
    bool blackIs1 = false;
    // Colour profile bytes (ICC); declared as ICCBased when its component
    // count matches, else the device space is used (for JPX: the colour
    // space of the data itself). Profiles with the same bytes share one
    // object.
    std::vector<unsigned char> iccProfile;
    // An indexed image: RGB triplets, at most 256 (2 for CCITT). Empty:
    // direct colour.
    std::vector<unsigned char> palette;
    int predictor = 0;         // 15: PNG predictors (/DecodeParms) for Flate
    // JPX: the data is a raw codestream, which states no colour space: the
    // image declares the device space of `components` (unless a profile is
    // declared) and `bitsPerComponent`, the depth of the samples its
    // decoders deliver. Readers that take the JP2 header for granted
    // (Ghostscript) read a codestream right only so.
    bool jpxCodestream = false;
    // JPX from a JP2 file: declare the device space of `components` all
    // the same, for a JP2 whose colour box names that space already.
    bool jpxDeviceSpace = false;
    std::uint64_t length = 0;  // bytes of the stream
};

// The component count an ICC profile describes (1, 3 or 4), or 0 when its
// header is damaged: the size it states must be its size, the signature
// must be there and the colour space one a PDF image can use. A profile is
// declared for an image of that many components only.
int IccProfileComponents(const std::vector<unsigned char>& profile);

// Entries of the document's /Info dictionary; empty ones are left out.
// Without any entry and without a date, no /Info is written.
struct PdfDocumentInfo {
    std::string title;
    std::string author;
    std::string subject;
    std::string keywords;
    // Adds /CreationDate and /ModDate (this value, "D:YYYYMMDDHHmmSSZ"
    // form) and a document /ID to the trailer. Empty: neither.
    std::string date;
};

enum class PdfWriteStatus {
    Ok,
    OutputFailed,  // the output refused a write: the document is unusable
    BodyFailed,    // the stream body did not give exactly `length` bytes; page taken back
    TooLarge,      // an offset would pass the ten digits of the cross-reference; page taken back
    BadImage,      // the declaration cannot be written (size 0, components, palette, ...)
    WrongState,    // Begin twice, AddPage before Begin or after Finish, ...
};

// Writes `length` bytes of the stream body to the output.
using PdfBodyWriter = std::function<bool(PdfOutput& output)>;

class PdfDocumentWriter {
public:
    explicit PdfDocumentWriter(PdfOutput& output);

    // The header lines. Every document is PDF 1.3 unless it is to hold a
    // JPEG 2000 page, which the caller knows before the first page.
    PdfWriteStatus Begin(PdfVersion version = PdfVersion::Pdf13);
    // One page showing the image as `placement` says, with the invisible
    // text of `text` over it when that has a word to draw (without one the
    // page is the same as without a layer). On BodyFailed and TooLarge the
    // output is rewound to where the page began and the document stays
    // usable; on OutputFailed it does not.
    PdfWriteStatus AddPage(const PdfImage& image, const PagePlacement& placement,
                           const PdfBodyWriter& body, const PdfTextLayer* text = nullptr);
    // The catalog, /Info, page tree, cross-reference table and trailer.
    // Needs at least one page (else WrongState). TooLarge when the /Info
    // would push the page tree past the ten-digit offsets: nothing is
    // written and Finish may be called again with less (without /Info it
    // always fits, since every page keeps room for the catalog and the
    // page tree).
    PdfWriteStatus Finish(const PdfDocumentInfo& info = {});

    std::uint32_t pageCount() const;
    // Where the stream body of the last page added began in the output.
    std::uint64_t lastBodyOffset() const;

private:
    enum class State { New, Open, Finished, Broken };
    // Appends to the output; a refusal breaks the document.
    bool Put(const void* data, std::size_t size);
    // Folds written text into the value the document /ID is made from.
    void Hash(const void* data, std::size_t size);

    PdfOutput& m_output;
    State m_state = State::New;
    PdfVersion m_version = PdfVersion::Pdf13;
    std::vector<std::uint64_t> m_offsets;  // by object number; 0: not written yet
    std::vector<std::uint32_t> m_pageObjects;
    struct Profile {
        std::uint64_t hash;
        std::vector<unsigned char> bytes;
        std::uint32_t object;
        int components;
    };
    std::vector<Profile> m_profiles;
    std::uint32_t m_nextObject = 2;
    PdfTextFont m_font;
    std::uint32_t m_fontObject = 0;  // 0 until a page draws text
    std::uint64_t m_lastBodyOffset = 0;
    std::uint64_t m_hash[2] = {0, 0};
};

}  // namespace quirelle
