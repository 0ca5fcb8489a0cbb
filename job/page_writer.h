// The pages of the Create-PDF job, written in list order into the
// temporary output as their pictures become ready. A JPEG or JPEG 2000
// file a PDF holds is copied from its own file; a converted picture from its staged file,
// which is removed once its page is written, or, for a stream that is
// part of the source as it is (a PNG's data), from the source itself. Everything here runs on the
// writing thread and is kept to copying: reading and checking belong to
// the preparation (staging.h), which runs beside it.
#pragma once

#include <filesystem>
#include <string>

#include "job/create_pdf.h"
#include "job/staging.h"
#include "pdf/jpeg_frame.h"
#include "pdf/pdf_document_writer.h"
#include "platform/output_file.h"

namespace quirelle {

class PageWriter {
public:
    PageWriter(OutputFile& output, const PageLayout& layout);

    // The document's header, of PDF 1.5 when it is to hold JPEG 2000 pages;
    // false when the output failed.
    bool Begin(PdfVersion version = PdfVersion::Pdf13);

    enum class Added {
        Done,  // the picture has its pages, or is left out with a reason in the outcome
        Stop,  // the output failed: the run cannot go on (see failure())
    };
    // Every page of `picture` turned by its quarter turns.
    Added AddPicture(const RequestPicture& picture, const PreparedPicture& prepared,
                     PictureOutcome& outcome);

    // The rest of the document after the last page.
    bool Finish(const PdfDocumentInfo& info);

    std::uint32_t pageCount() const { return m_writer.pageCount(); }
    const FileFailure& failure() const { return m_output.failure(); }

private:
    Added AddJpeg(const std::filesystem::path& source, int quarterTurns, const KeptJpeg& kept,
                  PictureOutcome& outcome);
    Added AddJpeg2000(const std::filesystem::path& source, int quarterTurns,
                      const KeptJpeg2000& kept, PictureOutcome& outcome);
    Added AddStaged(const StagedFrame& frame, int quarterTurns, PictureOutcome& outcome);
    // A TIFF page's Group 4 strip, copied from the picture's own file.
    Added AddKeptStrip(const std::filesystem::path& source, const StagedFrame& frame,
                       int quarterTurns, PictureOutcome& outcome);
    // A frame whose stream is part of its source file (a PNG's data).
    Added AddFromSource(const std::filesystem::path& source, const StagedFrame& frame,
                        int quarterTurns, PictureOutcome& outcome);
    PagePlacement StagedPlacement(const StagedFrame& frame, int quarterTurns) const;
    // Whether the JPEG copied to [start, start + length) of the output has
    // its end-of-image marker after its scans; false when it could not be
    // read back. The long search through the scan data is taken from the
    // preparation when it made one.
    bool CheckEndMarker(const KeptJpeg& kept, std::uint64_t start, bool& damaged);
    // What a refused page means for the picture and the run.
    Added Refused(PdfWriteStatus status, ReasonId unreadable, PictureOutcome& outcome);

    OutputFile& m_output;
    const PageLayout& m_layout;
    PdfDocumentWriter m_writer;
};

}  // namespace quirelle
