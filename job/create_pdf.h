// The Create-PDF job without any widget: checks the request, stages the
// pictures that must be converted in a private scratch folder, writes
// every page in list order into a temporary file beside the output (JPEGs
// a PDF can hold are copied from their files unchanged) and puts the
// document in place. The dialog's OnCreatePdf and quirelle-cli both run it.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pdf/page_layout.h"
#include "pdf/pdf_document_writer.h"
#include "platform/image_converter.h"
#include "platform/prompts.h"
#include "platform/recognise/text_recogniser.h"

namespace quirelle {

// Set from any thread (a Cancel button, a signal handler's flag watcher);
// the job stops soon after, between pictures.
class CancelToken {
public:
    void Cancel() { m_cancelled.store(true); }
    bool IsCancelled() const { return m_cancelled.load(); }

private:
    std::atomic<bool> m_cancelled{false};
};

// One picture of the list and how its pages are to be turned.
struct RequestPicture {
    // Implicit, so that a list of paths is a list of pictures left as they are.
    RequestPicture(std::filesystem::path file = {}, int turns = 0)
        : path(std::move(file)), quarterTurns(turns) {}
    std::filesystem::path path;
    // Clockwise quarter turns on top of what the picture's own orientation
    // (EXIF) asks for, made by the page matrix, so that a JPEG kept as it
    // is keeps its bytes; any whole number, counted modulo 4.
    int quarterTurns = 0;
};

struct CreatePdfRequest {
    std::vector<RequestPicture> pictures;  // page order
    PageLayout layout;                     // default: the classic 8.6 x 11.3 in, stretched
    std::filesystem::path output;          // replaced only when the whole document was written
    std::filesystem::path tempRoot;        // empty: the system's temporary folder (TMPDIR)
    unsigned threads = 0;  // conversions on up to this many threads; 0: one per usable core
    // How converted pictures are stored; Jpeg is the conversion of every
    // picture to JPEG (and keeps no Group 4 strip as it is).
    Compression compression = Compression::Auto;
    // Grey or black and white converts every picture, kept JPEGs too; a
    // Group 4 TIFF page stays as it is (it is black and white already).
    ColourMode colour = ColourMode::Keep;
    int quality = 75;        // JPEG quality of conversions, 1..100
    bool allFrames = false;  // every page of a TIFF / frame of a GIF or WebP its own page
    std::uint64_t memoryBudget =
        0;                 // bytes conversions may hold at once; 0: from the available memory
    PdfDocumentInfo info;  // title, author, ...; date only when asked
    const CancelToken* cancel = nullptr;
    // When set, every page's text is recognised and laid over its picture
    // as invisible text; the picture itself stays as it would be without.
    TextRecogniser* recogniser = nullptr;
    // With a recogniser: a page whose text lies sideways or upside down is
    // turned upright by the page matrix (on top of the picture's turn).
    bool turnUpright = true;
};

// Why a request cannot run, as the error to report; MessageId::None when
// it can. Runs before anything is staged: the output is a folder, is one
// of the pictures (also through a link or hard link), its folder is
// missing or not writable, the layout is refused, the quality is out of
// range, ...
Message CheckRequest(const CreatePdfRequest& request);

// How a picture went into the PDF.
enum class PictureHandling {
    None,          // no page
    KeptAsIs,      // a JPEG, byte for byte
    KeptGroup4,    // a TIFF's Group 4 strip, byte for byte
    KeptJpeg2000,  // a JPEG 2000 file, byte for byte
    Converted,     // decoded and encoded as JPEG
    Lossless,      // decoded (or a PNG's data taken as it is) and stored with Flate
    OneBit,        // decoded and stored as 1-bit Group 4 data (two colours)
};

// Whether the picture's own bytes are its page.
inline bool IsKept(PictureHandling handling) {
    return handling == PictureHandling::KeptAsIs || handling == PictureHandling::KeptGroup4 ||
           handling == PictureHandling::KeptJpeg2000;
}

struct PictureOutcome {
    std::filesystem::path source;
    bool hasPage = false;
    int pages = 0;  // more than 1 with allFrames
    PictureHandling handling = PictureHandling::None;
    bool damaged = false;  // it has its page but only part of it may show
    Reason reason;         // why it has no page, or what is wrong with it
    // With a recogniser: why the text of its page could not be recognised
    // (the page shows the picture all the same); none when it was.
    Reason textReason;
    int uprightTurns = 0;   // clockwise quarter turns its text asked for
    std::size_t words = 0;  // words recognised on its pages
};

enum class CreatePdfStatus {
    Written,        // the output holds the document; see pictures for any left out
    BadRequest,     // CheckRequest refused it; nothing was done
    NoPage,         // no picture could be made a page; nothing was written
    ScratchFailed,  // the scratch folder could not be made; nothing was staged
    OutputFailed,   // the document could not be written; the output is untouched
    OutOfMemory,    // the document could not be built; nothing was written
    Environment,    // the disk filled, a read-only folder, ...: nothing was written
    Cancelled,      // stopped by the cancel token; nothing was written
};

struct CreatePdfResult {
    CreatePdfStatus status = CreatePdfStatus::NoPage;
    std::vector<PictureOutcome> pictures;  // one per request.pictures, same order
    std::uint32_t pageCount = 0;
    std::uint64_t bytesWritten = 0;
    Message error;  // the message reported for a status other than Written
};

// Staging: the first `position` pictures are ready (converted, or read and
// checked to be kept); Pages: the first `position` pictures have their
// pages. Both passes run at once, picture by picture: (Staging, 0) and
// (Pages, 0) first, then (Staging, i + 1) and (Pages, i + 1) for each
// picture i in list order; Writing is the end of the document.
// With a recogniser, Recognising takes the place of Pages: the first
// `position` pictures have their text recognised and their pages written.
enum class ProgressPass { Staging, Pages, Writing, Recognising };
// position within 0..range of the pass. Called on the thread that runs the job.
using ProgressFn = std::function<void(ProgressPass pass, int position, int range)>;

// Runs the job on the calling thread. Every message (left-out and damaged
// pictures, errors, the MessageId::Saved confirmation) is reported through
// `prompts`, from the calling thread.
CreatePdfResult CreatePdf(const CreatePdfRequest& request, Prompts& prompts,
                          ImageConverter& converter, const ProgressFn& progress = {});

}  // namespace quirelle
