// Getting one listed picture ready to become its pages: a JPEG a PDF holds
// as it is is read and checked where it lies; every other picture is
// converted into the scratch folder. PicturePreparer does it for one
// picture on any thread; PreparationQueue (preparation_queue.h) runs it on
// several threads ahead of the page writer.
//
// Adding a kind of page: a new PreparedPicture::Kind with what the writer
// needs of it (filled in PicturePreparer::Prepare, which runs on a worker
// thread and may take its time), and a case in PageWriter::AddPicture that
// turns it into pages (on the writing thread, in list order: keep it to
// copying). A stage that needs the picture's pixels beside its pages (text
// recognition, say) belongs in Prepare too, after the conversion, under the
// same budget share, leaving its findings in the StagedFrame it concerns.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "job/create_pdf.h"
#include "job/jpeg2000_source.h"
#include "job/jpeg_source.h"
#include "job/memory_budget.h"
#include "platform/image_converter.h"
#include "platform/scratch_folder.h"

namespace quirelle {

// The text recognised on one page, in the pixels of the picture as the
// page shows it (its turn and the upright turn applied).
struct PageText {
    PdfTextLayer layer;
    int uprightTurns = 0;  // clockwise quarter turns on top of the picture's own
};

// One converted frame waiting in the scratch folder.
struct StagedFrame {
    FileAt file;     // in the scratch folder; unused for a kept strip or source ranges
    PdfImage image;  // its declaration; image.length is the file's size
    double dpiX = 0;
    double dpiY = 0;
    // 0 or more: this page of the picture's own TIFF file goes in as it
    // is, its Group 4 strip copied from that file when the page is
    // written and turned as its Orientation tag says; nothing is staged.
    int keptPage = -1;
    int orientation = 1;
    PageText text;
    // The stream's ranges of the source, and the source's size and last
    // change when they were checked; empty for a staged file.
    std::vector<ConversionResult::ByteRange> sourceRanges;
    std::uint64_t sourceSize = 0;
    std::int64_t sourceModified = 0;
};

// A JPEG that goes into the PDF byte for byte, as it was read and checked.
struct KeptJpeg {
    JpegSource source;       // its frame, and the header bytes that declare it
    std::uint64_t size = 0;  // the file's size when it was read
    // Whether the scan data before the file's last 64 KB holds the end
    // marker; Unreadable when that was not looked for (the tail held it)
    // or could not be read.
    EndMarkerFound markerInScans = EndMarkerFound::Unreadable;
    PageText text;
};

// A JPEG 2000 file that goes into the PDF byte for byte, as it was read
// and checked.
struct KeptJpeg2000 {
    Jpeg2000Source source;
    std::uint64_t size = 0;      // the file's size when it was read
    std::int64_t modified = 0;   // and its last change (st_mtim, nanoseconds)
    PageText text;
};

struct PreparedPicture {
    enum class Kind { LeftOut, Jpeg, Jpeg2000, Staged };
    Kind kind = Kind::LeftOut;
    PictureHandling handling = PictureHandling::None;
    KeptJpeg jpeg;                    // Kind::Jpeg
    KeptJpeg2000 jpeg2000;            // Kind::Jpeg2000
    std::vector<StagedFrame> frames;  // Kind::Staged, in page order
    bool damaged = false;             // Kind::Staged: a JPEG cut short, converted all the same
    Reason reason;                    // Kind::LeftOut: why
    Reason textReason;                // why a page's text could not be recognised
};

// What preparing one picture came to.
struct Preparation {
    PreparedPicture picture;
    bool retryAlone = false;  // memory ran out: try again when nothing else runs
    // The environment failed (disk full, too many open files, ...): the run
    // cannot go on; the message says why, its file (the output) the
    // caller's to fill.
    bool environment = false;
    Message environmentMessage;
};

// The staged file name of the picture at 1-based `position` ("001.jpg",
// ..., "1000.jpg"); later frames of the same picture get "-2", "-3", ...
std::string StagedFileName(int position, int frame = 0);

class PicturePreparer {
public:
    // Converts into `folder`, which outlives the preparations; conversions
    // hold shares of one budget of request.memoryBudget bytes (0: from the
    // available memory). JPEG 2000 pictures are kept as they are only with
    // `keepJpeg2000`, in a document begun as PDF 1.5; else converted.
    PicturePreparer(const CreatePdfRequest& request, const ScratchFolder& folder,
                    ImageConverter& converter, bool keepJpeg2000 = false);

    // Prepares request.pictures[index]; safe on several threads at once for
    // different pictures. `alone`: with the whole budget, so that nothing
    // else converts meanwhile (for a picture whose memory ran out beside
    // others).
    Preparation Prepare(std::size_t index, bool alone);

    // Whether the pictures' text is recognised.
    bool Recognises() const { return m_request.recogniser != nullptr; }
    // Lends the calling thread to the recognitions of pictures other threads
    // prepare, until `stillNeeded` says none is left or the run stops.
    void HelpRecognise(const std::function<bool()>& stillNeeded);

    // Cancelled, or stopped by Stop (an environment failure).
    bool Stopped() const;
    void Stop() { m_stop.store(true); }

private:
    static void PrepareJpeg(SourceFile& file, JpegSource jpeg, PreparedPicture& picture);
    // Recognises the text of frame `frame` of picture `index`, of `pixels`
    // pixels, into `text`; a failure is noted in the picture.
    void Recognise(std::size_t index, int frame, std::uint64_t pixels, bool alone, PageText& text,
                   PreparedPicture& picture);

    const CreatePdfRequest& m_request;
    const ScratchFolder& m_folder;
    ImageConverter& m_converter;
    bool m_keepJpeg2000;
    MemoryBudget m_budget;
    std::atomic<bool> m_stop{false};
};

}  // namespace quirelle
