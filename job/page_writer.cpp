/*
 * Turns prepared pictures into PDF pages by copying their bytes, unchanged, from the picture file
 * or a staged copy into the output. AddPicture picks the route, and each route opens its file,
 * checks it against what the preparation recorded, places the picture and calls m_writer.AddPage
 * with a body callback. The bodies write through m_output, the output m_writer was built on.
 * Except for staged copies they also check the source or the copied bytes afterwards. A page that
 * fails leaves its reason in the outcome; Added::Stop is kept for a failing output.
 */
#include "job/page_writer.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "job/jpeg2000_source.h"
#include "job/jpeg_source.h"
#include "job/tiff_source.h"

namespace quirelle {
namespace {

namespace fs = std::filesystem;

// The end of a copied Group 4 strip read back to find its EOFB.
constexpr std::size_t kGroup4EndCheck = 72;

// The layer to draw over the page, or none when its picture holds no text.
const PdfTextLayer* LayerOf(const PageText& text) {
    // The pointer refers into `text`, which must stay alive until AddPage has returned.
    return text.layer.lines.empty() ? nullptr : &text.layer;
}

// Called only after a page was written, so words of a refused page are not counted. The words add
// up over the frames of a picture, while uprightTurns keeps the value of the last frame written.
void CountWords(const PageText& text, PictureOutcome& outcome) {
    for (const PdfTextLine& line : text.layer.lines)
        outcome.words += line.words.size();
    outcome.uprightTurns = text.uprightTurns;
}

// Opens the picture a page is copied from; a file that cannot be opened
// gives no page, with the reason.
bool OpenSource(const fs::path& source, SourceFile& file, PictureOutcome& outcome) {
    if (file.Open(source))
        return true;
    outcome.reason = UnreadableFile(file.error());
    return false;
}

}  // namespace

// Looks for the end-of-image marker in the bytes already copied, which begin at `start` in the
// output. False means that they could not be read back, which makes the page fail; a missing
// marker is no failure and only sets `damaged`.
bool PageWriter::CheckEndMarker(const KeptJpeg& kept, std::uint64_t start, bool& damaged) {
    const JpegFrame& frame = kept.source.frame;
    const JpegBytesReader copied = [this, start](std::uint64_t at, unsigned char* bytes,
                                                 std::size_t count) {
        // The search counts from the start of the JPEG, the output from its own: with `start` at
        // 5000, offset 20 is read at 5020.
        return m_output.ReadBack(start + at, bytes, count);
    };
    EndMarkerFound found = FindEndMarkerInTail(frame, kept.size, copied);
    if (found == EndMarkerFound::No) {
        // The file had the same size and headers when it was read through,
        // so what that reading found stands for the copy.
        found = kept.markerInScans != EndMarkerFound::Unreadable
                    ? kept.markerInScans
                    : FindEndMarkerInScans(frame, kept.size, copied);
    }
    // Unreadable must not pass for "no marker": the page would then be kept and called damaged on
    // no evidence.
    if (found == EndMarkerFound::Unreadable)
        return false;
    damaged = found == EndMarkerFound::No;
    return true;
}

PageWriter::PageWriter(OutputFile& output, const PageLayout& layout)
    : m_output(output), m_layout(layout), m_writer(output) {}

bool PageWriter::Begin(PdfVersion version) {
    return m_writer.Begin(version) == PdfWriteStatus::Ok;
}

bool PageWriter::Finish(const PdfDocumentInfo& info) {
    return m_writer.Finish(info) == PdfWriteStatus::Ok;
}

// Writes the page or pages of one picture. Done means that the run can go on, whether or not a
// page came of it: outcome.hasPage tells that, and outcome.reason why not. Stop means that the
// output itself failed, so further pictures are pointless.
PageWriter::Added PageWriter::AddPicture(const RequestPicture& picture,
                                         const PreparedPicture& prepared, PictureOutcome& outcome) {
    switch (prepared.kind) {
        case PreparedPicture::Kind::LeftOut:
            outcome.reason = prepared.reason;
            return Added::Done;
        case PreparedPicture::Kind::Jpeg: {
            const Added added = AddJpeg(picture.path, picture.quarterTurns, prepared.jpeg, outcome);
            // The reason about the text is passed on only with a page; without one, outcome.reason
            // already says what happened to the picture.
            if (outcome.hasPage)
                outcome.textReason = prepared.textReason;
            return added;
        }
        case PreparedPicture::Kind::Jpeg2000: {
            const Added added =
                AddJpeg2000(picture.path, picture.quarterTurns, prepared.jpeg2000, outcome);
            if (outcome.hasPage)
                outcome.textReason = prepared.textReason;
            return added;
        }
        case PreparedPicture::Kind::Staged:
            break;
    }
    // A picture may have several frames, each giving its own page. A frame's data has one of three
    // homes, tested in this order: a strip of the original TIFF (keptPage is 0 or more), byte
    // ranges of the original file, or a staged file of its own.
    for (const StagedFrame& frame : prepared.frames) {
        Added added = Added::Done;
        if (frame.keptPage >= 0) {
            added = AddKeptStrip(picture.path, frame, picture.quarterTurns, outcome);
        } else if (!frame.sourceRanges.empty()) {
            added = AddFromSource(picture.path, frame, picture.quarterTurns, outcome);
        } else {
            added = AddStaged(frame, picture.quarterTurns, outcome);
            // Its page holds the bytes now; the disk need not.
            if (added != Added::Stop)
                RemoveAt(frame.file);
        }
        if (added == Added::Stop)
            return Added::Stop;
        // A picture whose first frame gives no page ends here. Once a page exists hasPage stays
        // true, and the frames that follow are still tried.
        if (!outcome.hasPage)
            break;
    }
    if (outcome.hasPage) {
        outcome.handling = prepared.handling;
        outcome.textReason = prepared.textReason;
        // Set after the loop, so this reason replaces one that a single frame may have left.
        if (prepared.damaged) {
            outcome.damaged = true;
            outcome.reason = ReasonId::PartlyDamaged;
        }
    }
    return Added::Done;
}

// Translates the writer's refusal into a reason for the user or a stop. `unreadable` is the reason
// to give when the body failed because of its source, which differs between an original file and a
// staged copy.
PageWriter::Added PageWriter::Refused(PdfWriteStatus status, ReasonId unreadable,
                                      PictureOutcome& outcome) {
    switch (status) {
        case PdfWriteStatus::Ok:
            return Added::Done;
        case PdfWriteStatus::OutputFailed:
            return Added::Stop;
        case PdfWriteStatus::BodyFailed:
            // A body fails either because the output could not be written or because the source
            // did not hold up. An error recorded in m_output tells the first case, which is why
            // each route calls ClearFailure before AddPage: an older error would stop the run
            // here.
            if (m_output.failure().error != 0)
                return Added::Stop;
            outcome.reason = unreadable;
            return Added::Done;
        case PdfWriteStatus::TooLarge:
            outcome.reason = ReasonId::PdfTooLarge;
            return Added::Done;
        case PdfWriteStatus::BadImage:
        case PdfWriteStatus::WrongState:
            outcome.reason = ReasonId::NotDeclarable;
            return Added::Done;
    }
    return Added::Done;
}

// Copies a whole JPEG file as the page's image. The size is compared before the copy, the header
// bytes and the end marker after it, in the output itself.
PageWriter::Added PageWriter::AddJpeg(const fs::path& source, int quarterTurns,
                                      const KeptJpeg& kept, PictureOutcome& outcome) {
    SourceFile file;
    if (!OpenSource(source, file, outcome))
        return Added::Done;
    // The page declares what the preparation read; the copy below is
    // compared with it, so that a file rewritten since gives no page whose
    // declaration does not match its bytes.
    if (file.size() != kept.size) {
        outcome.reason = ReasonId::Changed;
        return Added::Done;
    }
    const JpegSource& jpeg = kept.source;
    const JpegFrame& frame = jpeg.frame;
    PdfImage image;
    image.width = frame.width;
    image.height = frame.height;
    image.filter = PdfImageFilter::Dct;
    image.components = frame.components;
    image.bitsPerComponent = 8;
    // Only four-component files with the Adobe mark are declared as inverted; the mark on a
    // picture of one or three components changes nothing.
    image.adobeInverted = frame.components == 4 && frame.adobe;
    image.iccProfile = frame.iccProfile;
    image.length = kept.size;

    PictureGeometry geometry;
    geometry.widthPx = frame.width;
    geometry.heightPx = frame.height;
    geometry.dpiX = frame.dpiX;
    geometry.dpiY = frame.dpiY;
    geometry.orientation = frame.orientation;
    // The turns asked for and the turns that make the text upright are added up. The file's own
    // orientation is passed separately, as the copied samples are not turned.
    geometry.quarterTurns = quarterTurns + kept.text.uprightTurns;
    const PagePlacement placement = PlacePicture(m_layout, geometry);

    bool damaged = false;
    m_output.ClearFailure();
    const auto body = [&](PdfOutput&) {
        // Taken before the copy, as every later read-back is relative to it.
        const std::uint64_t start = m_output.Position();
        if (!m_output.CopyFrom(file, 0, image.length))
            return false;
        // The headers up to the first scan are what the page declares.
        const std::size_t header = std::min(jpeg.prefix.size(), frame.scanStart + 2);
        // For a prefix of 4096 bytes and scanStart at 620, 622 bytes are compared. The minimum
        // also keeps std::equal from running past the end of the prefix.
        std::vector<unsigned char> copied(header);
        if (!m_output.ReadBack(start, copied.data(), header) ||
            !std::equal(copied.begin(), copied.end(), jpeg.prefix.begin()))
            return false;
        return CheckEndMarker(kept, start, damaged);
    };
    const PdfWriteStatus status = m_writer.AddPage(image, placement, body, LayerOf(kept.text));
    if (status != PdfWriteStatus::Ok)
        return Refused(status, ReasonId::Changed, outcome);
    CountWords(kept.text, outcome);
    outcome.hasPage = true;
    outcome.pages = 1;
    outcome.handling = PictureHandling::KeptAsIs;
    // A missing end marker still gives a page; the picture is reported as partly damaged.
    outcome.damaged = damaged;
    if (damaged)
        outcome.reason = ReasonId::PartlyDamaged;
    return Added::Done;
}

// Copies a whole JPEG 2000 file as the page's image. Size and modification time must match the
// preparation's before the copy starts; the copied bytes and the file are checked again after it.
PageWriter::Added PageWriter::AddJpeg2000(const fs::path& source, int quarterTurns,
                                          const KeptJpeg2000& kept, PictureOutcome& outcome) {
    SourceFile file;
    if (!OpenSource(source, file, outcome))
        return Added::Done;
    // As for a JPEG: the page declares what the preparation read, and the
    // copy is compared with it.
    if (file.size() != kept.size || file.modified() != kept.modified) {
        outcome.reason = ReasonId::Changed;
        return Added::Done;
    }
    const Jpeg2000Image& found = kept.source.image;
    const PdfImage image = Jpeg2000PageImage(found, kept.size);
    PictureGeometry geometry;
    geometry.widthPx = found.width;
    geometry.heightPx = found.height;
    geometry.dpiX = found.dpiX;
    geometry.dpiY = found.dpiY;
    geometry.quarterTurns = quarterTurns + kept.text.uprightTurns;
    const PagePlacement placement = PlacePicture(m_layout, geometry);
    m_output.ClearFailure();
    const auto body = [&](PdfOutput&) {
        const std::uint64_t start = m_output.Position();
        if (!m_output.CopyFrom(file, 0, image.length))
            return false;
        // The header read before, and the end marker after every tile-part,
        // in the bytes copied; and the file unchanged all the while.
        const FileReadAt copied = [this, start](std::uint64_t at, void* bytes, std::size_t count) {
            // PiecesUnchanged expects a reader that returns a byte count, while ReadBack only
            // tells success, so a failure is turned into -1.
            return m_output.ReadBack(start + at, bytes, count) ? static_cast<std::int64_t>(count)
                                                               : std::int64_t{-1};
        };
        unsigned char end[2] = {};
        // All four checks must hold: the header pieces are the same, the two bytes at endMarker
        // can be read, they are FF D9, and the file was not changed during the copy. One that
        // fails drops the page with the reason Changed.
        return PiecesUnchanged(kept.source.pieces, copied) &&
               copied(found.endMarker, end, 2) == 2 && end[0] == 0xFF && end[1] == 0xD9 &&
               file.Unchanged();
    };
    const PdfWriteStatus status = m_writer.AddPage(image, placement, body, LayerOf(kept.text));
    if (status != PdfWriteStatus::Ok)
        return Refused(status, ReasonId::Changed, outcome);
    CountWords(kept.text, outcome);
    outcome.hasPage = true;
    outcome.pages = 1;
    outcome.handling = PictureHandling::KeptJpeg2000;
    return Added::Done;
}

// Copies one strip out of a TIFF file as a page. The directory is read anew, because the strip's
// offset, resolution and orientation are taken from this reading and not from the staged frame.
PageWriter::Added PageWriter::AddKeptStrip(const fs::path& source, const StagedFrame& frame,
                                           int quarterTurns, PictureOutcome& outcome) {
    SourceFile file;
    if (!OpenSource(source, file, outcome))
        return Added::Done;
    // Read again from the very file that is copied, and compared with what
    // the staging pass found.
    const TiffSource tiff = ReadTiffSource(file, frame.keptPage);
    const TiffStrip& strip = tiff.strip;
    // The page is declared with frame.image, so the strip found now must agree with it in size,
    // length and polarity; otherwise the declaration would not describe the bytes copied.
    if (tiff.status != TiffStripStatus::Keepable || strip.width != frame.image.width ||
        strip.height != frame.image.height || strip.length != frame.image.length ||
        strip.blackIs1 != frame.image.blackIs1) {
        outcome.reason = ReasonId::Changed;
        return Added::Done;
    }
    PictureGeometry geometry;
    geometry.widthPx = strip.width;
    geometry.heightPx = strip.height;
    geometry.dpiX = strip.dpiX;
    geometry.dpiY = strip.dpiY;
    geometry.orientation = strip.orientation;
    geometry.quarterTurns = quarterTurns + frame.text.uprightTurns;
    const PagePlacement placement = PlacePicture(m_layout, geometry);
    m_output.ClearFailure();
    const auto body = [&](PdfOutput&) {
        const std::uint64_t start = m_output.Position();
        if (!m_output.CopyFrom(file, strip.offset, strip.length))
            return false;
        // A file rewritten during the copy: its directory, or the end of
        // the data copied, is no longer what was read.
        std::vector<unsigned char> end(
            static_cast<std::size_t>(std::min<std::uint64_t>(kGroup4EndCheck, strip.length)));
        // Reads back the last 72 bytes of the strip, or all of it when it is shorter: a strip of
        // 1000 bytes is read from 928 on, one of 40 from 0.
        return m_output.ReadBack(start + strip.length - end.size(), end.data(), end.size()) &&
               Group4HasEnd(end.data(), end.size()) && TiffSourceUnchanged(file, tiff);
    };
    const PdfWriteStatus status =
        m_writer.AddPage(frame.image, placement, body, LayerOf(frame.text));
    if (status != PdfWriteStatus::Ok)
        return Refused(status, ReasonId::Changed, outcome);
    CountWords(frame.text, outcome);
    outcome.hasPage = true;
    // Added to, not set, since other frames of the same picture may have given pages already.
    outcome.pages += 1;
    return Added::Done;
}

// Shared by the two routes whose frames carry their own resolution, AddFromSource and AddStaged.
PagePlacement PageWriter::StagedPlacement(const StagedFrame& frame, int quarterTurns) const {
    PictureGeometry geometry;
    geometry.widthPx = frame.image.width;
    geometry.heightPx = frame.image.height;
    geometry.dpiX = frame.dpiX;
    geometry.dpiY = frame.dpiY;
    // Staged upright: only the turns are left for the matrix.
    geometry.quarterTurns = quarterTurns + frame.text.uprightTurns;
    return PlacePicture(m_layout, geometry);
}

// Builds the page's data from byte ranges of the original file, written one after another in the
// order of the list, so that order is part of the image.
PageWriter::Added PageWriter::AddFromSource(const fs::path& source, const StagedFrame& frame,
                                            int quarterTurns, PictureOutcome& outcome) {
    SourceFile file;
    if (!OpenSource(source, file, outcome))
        return Added::Done;
    // The ranges were checked in the file as it was then; a file changed
    // since (or while it is copied) gives no page rather than a wrong one.
    if (file.size() != frame.sourceSize || file.modified() != frame.sourceModified) {
        outcome.reason = ReasonId::Changed;
        return Added::Done;
    }
    m_output.ClearFailure();
    const auto body = [&](PdfOutput&) {
        for (const auto& range : frame.sourceRanges) {
            if (!m_output.CopyFrom(file, range.offset, range.length))
                return false;
        }
        // The check before the copy cannot see a change made during it, hence a second one after
        // the last range.
        return file.Unchanged();
    };
    const PdfWriteStatus status = m_writer.AddPage(
        frame.image, StagedPlacement(frame, quarterTurns), body, LayerOf(frame.text));
    if (status != PdfWriteStatus::Ok)
        return Refused(status, ReasonId::Changed, outcome);
    CountWords(frame.text, outcome);
    outcome.hasPage = true;
    outcome.pages += 1;
    return Added::Done;
}

// Copies a staged file as the page's data. A file that is gone and one of the wrong length get the
// same reason, as neither holds the data the page would declare.
PageWriter::Added PageWriter::AddStaged(const StagedFrame& frame, int quarterTurns,
                                        PictureOutcome& outcome) {
    SourceFile file;
    if (!file.Open(frame.file) || file.size() != frame.image.length) {
        outcome.reason = ReasonId::CopyVanished;
        return Added::Done;
    }
    const PagePlacement placement = StagedPlacement(frame, quarterTurns);
    m_output.ClearFailure();
    const PdfWriteStatus status = m_writer.AddPage(
        frame.image, placement,
        [&](PdfOutput&) { return m_output.CopyFrom(file, 0, frame.image.length); },
        LayerOf(frame.text));
    // The source here is the job's own copy, so a failed read is reported as CopyNotReadBack and
    // not as a changed picture.
    if (status != PdfWriteStatus::Ok)
        return Refused(status, ReasonId::CopyNotReadBack, outcome);
    CountWords(frame.text, outcome);
    outcome.hasPage = true;
    outcome.pages += 1;
    return Added::Done;
}

}  // namespace quirelle
