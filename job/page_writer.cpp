#include "job/page_writer.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "job/jpeg_source.h"
#include "platform/system_reason.h"

namespace quirelle {
namespace {

namespace fs = std::filesystem;

// The end-of-image marker is looked for in this much of the end of a JPEG.
constexpr std::size_t kShortTailCheck = 4 * 1024;
constexpr std::size_t kTailCheck = 64 * 1024;
// Reads of the whole scan data, when the tail holds no end marker.
constexpr std::size_t kScanChunk = 1024 * 1024;

constexpr const char* kChanged =
    "changed while the PDF was being made; add it again once it is complete";

}  // namespace

bool PageWriter::CheckEndMarker(const JpegFrame& frame, std::uint64_t start, std::uint64_t length,
                                bool& damaged) {
    // The last few kilobytes nearly always hold the marker; a longer tail
    // is read only when they do not.
    for (std::size_t want : {kShortTailCheck, kTailCheck}) {
        const std::size_t tail = static_cast<std::size_t>(std::min<std::uint64_t>(want, length));
        std::vector<unsigned char> end(tail);
        if (!m_output.ReadBack(start + length - tail, end.data(), tail))
            return false;
        damaged = !JpegHasEndMarker(frame, end.data(), tail, length - tail);
        if (!damaged || tail == length)
            return true;
    }
    // Still none: a file cut short, or one with much data after its end
    // (a phone's motion photo carries a video there). Only the second has
    // the marker somewhere after its scans, so the copied bytes are read
    // through once, in the page cache, to tell them apart.
    // The tail checked above covers every pair that starts in its range;
    // here the rest, up to and one byte into it.
    const std::uint64_t end = length - kTailCheck + 1;
    std::vector<unsigned char> chunk(kScanChunk + 1);
    for (std::uint64_t at = frame.scanStart; at + 1 < end;) {
        const std::size_t count =
            static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), end - at));
        if (!m_output.ReadBack(start + at, chunk.data(), count))
            return false;
        if (JpegHasEndMarker(frame, chunk.data(), count, at)) {
            damaged = false;
            return true;
        }
        at += count - 1;  // a marker may straddle two chunks
    }
    return true;
}

PageWriter::PageWriter(OutputFile& output, const PageLayout& layout)
    : m_output(output), m_layout(layout), m_writer(output) {}

bool PageWriter::Begin() {
    return m_writer.Begin() == PdfWriteStatus::Ok;
}

bool PageWriter::Finish(const PdfDocumentInfo& info) {
    return m_writer.Finish(info) == PdfWriteStatus::Ok;
}

PageWriter::Added PageWriter::AddPicture(const RequestPicture& picture,
                                         const PreparedPicture& prepared, PictureOutcome& outcome) {
    switch (prepared.kind) {
        case PreparedPicture::Kind::LeftOut:
            outcome.reason = prepared.reason;
            return Added::Done;
        case PreparedPicture::Kind::Jpeg:
            return AddJpeg(picture.path, picture.quarterTurns, outcome);
        case PreparedPicture::Kind::Staged:
            break;
    }
    for (const StagedFrame& frame : prepared.frames) {
        if (AddStaged(frame, picture.quarterTurns, outcome) == Added::Stop)
            return Added::Stop;
        // Its page holds the bytes now; the disk need not.
        RemoveAt(frame.file);
        if (!outcome.hasPage)
            break;
    }
    if (outcome.hasPage)
        outcome.handling = prepared.handling;
    return Added::Done;
}

PageWriter::Added PageWriter::Refused(PdfWriteStatus status, const std::string& unreadable,
                                      PictureOutcome& outcome) {
    switch (status) {
        case PdfWriteStatus::Ok:
            return Added::Done;
        case PdfWriteStatus::OutputFailed:
            return Added::Stop;
        case PdfWriteStatus::BodyFailed:
            if (m_output.failure().error != 0)
                return Added::Stop;
            outcome.reason = unreadable;
            return Added::Done;
        case PdfWriteStatus::TooLarge:
            outcome.reason =
                "would make the PDF larger than its format allows (10 GB); put it in a second PDF";
            return Added::Done;
        case PdfWriteStatus::BadImage:
        case PdfWriteStatus::WrongState:
            outcome.reason = "cannot be declared as a PDF image";
            return Added::Done;
    }
    return Added::Done;
}

PageWriter::Added PageWriter::AddJpeg(const fs::path& source, int quarterTurns,
                                      PictureOutcome& outcome) {
    SourceFile file;
    if (!file.Open(source)) {
        outcome.reason = "cannot be read any more: " + SystemReason(file.error());
        return Added::Done;
    }
    // Read again here, from the very file that is copied: what the page
    // declares and the bytes it holds come from one reading.
    const JpegSource jpeg = ReadJpegSource(file);
    if (jpeg.kind != JpegSourceKind::Embeddable) {
        outcome.reason = kChanged;
        return Added::Done;
    }
    const JpegFrame& frame = jpeg.frame;
    PdfImage image;
    image.width = frame.width;
    image.height = frame.height;
    image.filter = PdfImageFilter::Dct;
    image.components = frame.components;
    image.bitsPerComponent = 8;
    image.adobeInverted = frame.components == 4 && frame.adobe;
    image.iccProfile = frame.iccProfile;
    image.length = file.size();

    PictureGeometry geometry;
    geometry.widthPx = frame.width;
    geometry.heightPx = frame.height;
    geometry.dpiX = frame.dpiX;
    geometry.dpiY = frame.dpiY;
    geometry.orientation = frame.orientation;
    geometry.quarterTurns = quarterTurns;
    const PagePlacement placement = PlacePicture(m_layout, geometry);

    bool damaged = false;
    m_output.ClearFailure();
    const auto body = [&](PdfOutput&) {
        const std::uint64_t start = m_output.Position();
        if (!m_output.CopyFrom(file, 0, image.length))
            return false;
        // A file rewritten between the reading above and the copy would
        // give a page whose declaration does not match its bytes.
        // The headers up to the first scan are what the page declares.
        const std::size_t header = std::min(jpeg.prefix.size(), frame.scanStart + 2);
        std::vector<unsigned char> copied(header);
        if (!m_output.ReadBack(start, copied.data(), header) ||
            !std::equal(copied.begin(), copied.end(), jpeg.prefix.begin()))
            return false;
        return CheckEndMarker(frame, start, image.length, damaged);
    };
    const PdfWriteStatus status = m_writer.AddPage(image, placement, body);
    if (status != PdfWriteStatus::Ok)
        return Refused(status, kChanged, outcome);
    outcome.hasPage = true;
    outcome.pages = 1;
    outcome.handling = PictureHandling::KeptAsIs;
    outcome.damaged = damaged;
    if (damaged)
        outcome.reason = "is damaged: only part of it may show";
    return Added::Done;
}

PageWriter::Added PageWriter::AddStaged(const StagedFrame& frame, int quarterTurns,
                                        PictureOutcome& outcome) {
    SourceFile file;
    if (!file.Open(frame.file) || file.size() != frame.image.length) {
        outcome.reason = "could not be staged: its converted copy vanished from the working folder";
        return Added::Done;
    }
    PictureGeometry geometry;
    geometry.widthPx = frame.image.width;
    geometry.heightPx = frame.image.height;
    geometry.dpiX = frame.dpiX;
    geometry.dpiY = frame.dpiY;
    // Staged upright: only the turn is left for the matrix.
    geometry.quarterTurns = quarterTurns;
    const PagePlacement placement = PlacePicture(m_layout, geometry);
    m_output.ClearFailure();
    const PdfWriteStatus status = m_writer.AddPage(frame.image, placement, [&](PdfOutput&) {
        return m_output.CopyFrom(file, 0, frame.image.length);
    });
    if (status != PdfWriteStatus::Ok)
        return Refused(status, "could not be staged: its converted copy could not be read back",
                       outcome);
    outcome.hasPage = true;
    outcome.pages += 1;
    return Added::Done;
}

}  // namespace quirelle
