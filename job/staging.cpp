/*
 * Finds the least costly way to turn one picture into pages and reports what came of it. Prepare
 * first tries to keep a JPEG or JPEG 2000 file whole, then goes frame by frame, keeping Group 4
 * strips of a TIFF and handing other frames to the converter. Recognise adds the text once a
 * page's picture is settled, and its failure does not cost the page. A Preparation carries pages,
 * a reason for leaving the picture out, an environment failure or a wish to be retried alone.
 * Calls on several threads share one memory budget and one stop flag, which is polled between
 * steps.
 */
#include "job/staging.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <system_error>

#include "job/file_helpers.h"
#include "job/tiff_source.h"
#include "platform/output_file.h"
#include "platform/system_memory.h"

namespace quirelle {
namespace {

namespace fs = std::filesystem;

// A conversion whose header tells nothing about its size is counted as
// this much.
constexpr std::uint64_t kUnknownPictureMemory = 64ull * 1024 * 1024;

// Errors that say nothing about the picture but about the system: the run
// cannot go on as if the picture were at fault.
bool IsEnvironmentError(int error) {
    return error == EMFILE || error == ENFILE || error == EIO || error == ENOMEM;
}

// The picture could not be opened or read.
void Unreadable(const fs::path& source, int error, Preparation& outcome) {
    // An environment error leaves picture.reason empty, so that it is not taken for a fault of
    // this picture. EMFILE goes to the message of the run, while ENOENT, for instance, ends up in
    // picture.reason.
    if (IsEnvironmentError(error)) {
        outcome.environment = true;
        outcome.environmentMessage = Message(MessageId::PictureUnreadable, MessageKind::Error);
        outcome.environmentMessage.picture = source;
        outcome.environmentMessage.reason = UnreadableFile(error);
        return;
    }
    outcome.picture.reason = UnreadableFile(error);
}

// How a converted stream stores its picture.
PictureHandling HandlingOf(const PdfImage& image) {
    // There is no default case, so that a compiler can warn here when a filter is added.
    switch (image.filter) {
        case PdfImageFilter::Flate:
            return PictureHandling::Lossless;
        case PdfImageFilter::CcittG4:
            return PictureHandling::OneBit;
        case PdfImageFilter::Dct:
        case PdfImageFilter::Jpx:
            break;
    }
    return PictureHandling::Converted;
}

// A TIFF page whose strip goes in as it is.
StagedFrame KeptStrip(const TiffStrip& strip, int page) {
    // The file name and the source ranges stay empty: keptPage, 0 or more, is what marks the frame
    // as a strip to copy from the TIFF. Here image.length is the length of the strip, not of a
    // staged file.
    StagedFrame frame;
    frame.image.width = strip.width;
    frame.image.height = strip.height;
    frame.image.filter = PdfImageFilter::CcittG4;
    frame.image.components = 1;
    frame.image.bitsPerComponent = 1;
    frame.image.blackIs1 = strip.blackIs1;
    frame.image.length = strip.length;
    frame.dpiX = strip.dpiX;
    frame.dpiY = strip.dpiY;
    frame.keptPage = page;
    frame.orientation = strip.orientation;
    return frame;
}

}  // namespace

// The width of three is a minimum, so longer numbers are not cut: position 7 gives "007.jpg", its
// frame 2 gives "007-3.jpg", and position 1000 gives "1000.jpg". The extension is the same for
// every encoding, because the name is needed before the conversion has chosen one.
std::string StagedFileName(int position, int frame) {
    std::string name = FormatString("%03d", position);
    if (frame > 0)
        name += "-" + std::to_string(frame + 1);
    return name + ".jpg";
}

// The request, the folder and the converter are held by reference and must outlive this object.
// The budget is settled once, here, and does not follow later changes in the available memory.
PicturePreparer::PicturePreparer(const CreatePdfRequest& request, const ScratchFolder& folder,
                                 ImageConverter& converter, bool keepJpeg2000)
    : m_request(request),
      m_folder(folder),
      m_converter(converter),
      m_keepJpeg2000(keepJpeg2000),
      m_budget(request.memoryBudget != 0 ? request.memoryBudget
                                         : DefaultMemoryBudget(AvailableMemory())) {}

void PicturePreparer::HelpRecognise(const std::function<bool()>& stillNeeded) {
    TextRecogniser* recogniser = m_request.recogniser;
    if (!recogniser)
        return;
    // A helper's engine is counted as a picture's is; the part of a
    // picture it reads is within that picture's share already.
    const std::uint64_t engine = recogniser->MemoryNeeded(0);
    // Both functions use the same captured amount, so that each successful take is balanced by one
    // give; an unpaired call would shift the budget for all other pictures.
    HelperMemory memory;
    memory.take = [this, engine] { return m_budget.TryAcquire(engine); };
    memory.give = [this, engine] { m_budget.Release(engine); };
    recogniser->Help([&] { return !Stopped() && stillNeeded(); }, memory);
}

bool PicturePreparer::Stopped() const {
    // Either source of a stop is enough, and the request may come without a cancel object, hence
    // the null test.
    return m_stop.load() || (m_request.cancel && m_request.cancel->IsCancelled());
}

namespace {

JpegBytesReader ReaderOf(SourceFile& file) {
    // Only a full read counts as success: a short read at the end of the file and a failure, -1,
    // both give false. The reader refers to the file and must not outlive it.
    return [&file](std::uint64_t at, unsigned char* bytes, std::size_t count) {
        return file.ReadAt(at, bytes, count) == static_cast<std::int64_t>(count);
    };
}

}  // namespace

void PicturePreparer::PrepareJpeg(SourceFile& file, JpegSource jpeg, PreparedPicture& picture) {
    picture.kind = PreparedPicture::Kind::Jpeg;
    picture.handling = PictureHandling::KeptAsIs;
    KeptJpeg& kept = picture.jpeg;
    kept.size = file.size();
    // The end marker is looked for here, beside the other preparations,
    // so that the page writer need not read a long file through: it checks
    // the tail of its copy, and falls back on what was found here.
    const JpegBytesReader read = ReaderOf(file);
    // The long search through the scans is made only when the tail was read and held no marker;
    // otherwise markerInScans keeps its initial Unreadable.
    if (FindEndMarkerInTail(jpeg.frame, kept.size, read) == EndMarkerFound::No)
        kept.markerInScans = FindEndMarkerInScans(jpeg.frame, kept.size, read);
    // Moved last, because both searches above still use jpeg.frame.
    kept.source = std::move(jpeg);
}

void PicturePreparer::Recognise(std::size_t index, int frame, std::uint64_t pixels, bool alone,
                                PageText& text, PreparedPicture& picture) {
    TextRecogniser* recogniser = m_request.recogniser;
    if (!recogniser || Stopped())
        return;
    RecognitionRequest asked;
    asked.frame = frame;
    asked.quarterTurns = m_request.pictures[index].quarterTurns;
    asked.turnUpright = m_request.turnUpright;
    Recognition found;
    {
        // The share is held for this block only, so that its memory is free again before the
        // result is looked at. A picture running alone claims the whole budget, which keeps other
        // holders of shares out meanwhile.
        BudgetShare share(m_budget, alone ? m_budget.total() : recogniser->MemoryNeeded(pixels));
        // The run may have been stopped while the share was being obtained.
        if (Stopped())
            return;
        found = recogniser->Recognise(m_request.pictures[index].path, asked);
    }
    if (!found.ok) {
        // The page keeps its picture; only its text is missing.
        if (!picture.textReason)
            picture.textReason = found.reason ? found.reason : Reason(ReasonId::NotRecognised);
        return;
    }
    text.layer = std::move(found.text);
    text.uprightTurns = found.uprightTurns;
}

// Each early return leaves the outcome complete for its case. The kind starts as LeftOut and
// changes only once there is something to make a page of, so a run stopped before the first frame
// comes back left out, without a reason.
Preparation PicturePreparer::Prepare(std::size_t index, bool alone) {
    Preparation outcome;
    PreparedPicture& picture = outcome.picture;
    const fs::path& source = m_request.pictures[index].path;
    bool cutShort = false;
    // Kept open for its Group 4 strips when it is a TIFF.
    SourceFile tiffFile;
    bool tiff = false;
    {
        // This file lives only in the inner block, so that it is no longer held during the
        // conversion, which is given the path and not this handle.
        SourceFile file;
        const bool opened = file.Open(source);
        JpegSource jpeg = opened ? ReadJpegSource(file) : JpegSource{};
        if (!opened || jpeg.kind == JpegSourceKind::ReadFailed) {
            Unreadable(source, file.error(), outcome);
            return outcome;
        }
        if (jpeg.kind == JpegSourceKind::Embeddable && m_request.colour == ColourMode::Keep) {
            // Counted before the move below takes jpeg away, and widened first: 65,535 by 65,535
            // pixels make 4,294,836,225, more than a 32-bit int holds.
            const std::uint64_t pixels = std::uint64_t{jpeg.frame.width} * jpeg.frame.height;
            PrepareJpeg(file, std::move(jpeg), picture);
            Recognise(index, 0, pixels, alone, picture.jpeg.text, picture);
            return outcome;
        }
        if (jpeg.kind == JpegSourceKind::Damaged) {
            picture.reason = std::move(jpeg.reason);
            return outcome;
        }
        // A JPEG that is converted can be cut short just as one kept as it
        // is, and its decoder fills in what is missing without a word: the
        // end marker tells here too.
        cutShort = jpeg.kind == JpegSourceKind::OtherJpeg && jpeg.frame.sofMarker != 0 &&
                   FindEndMarker(jpeg.frame, file.size(), ReaderOf(file)) == EndMarkerFound::No;
        if (jpeg.kind == JpegSourceKind::NotJpeg) {
            Jpeg2000Source jpeg2000 = ReadJpeg2000Source(file, source, m_keepJpeg2000 ? &m_converter : nullptr);
            if (jpeg2000.status == Jpeg2000Status::ReadFailed) {
                Unreadable(source, file.error(), outcome);
                return outcome;
            }
            if (jpeg2000.status == Jpeg2000Status::Keepable && m_keepJpeg2000) {
                picture.kind = PreparedPicture::Kind::Jpeg2000;
                picture.handling = PictureHandling::KeptJpeg2000;
                KeptJpeg2000& kept = picture.jpeg2000;
                kept.size = file.size();
                kept.modified = file.modified();
                const Jpeg2000Image& image = jpeg2000.image;
                // Must come before the move on the next line, since image refers into jpeg2000.
                const std::uint64_t pixels = std::uint64_t{image.width} * image.height;
                kept.source = std::move(jpeg2000);
                Recognise(index, 0, pixels, alone, kept.text, picture);
                return outcome;
            }
            // Its decoder fills in what is missing without a word.
            cutShort = jpeg2000.status == Jpeg2000Status::Damaged;
        }
        // JPEG asks for every picture to be converted.
        if (m_request.compression != Compression::Jpeg && jpeg.kind == JpegSourceKind::NotJpeg) {
            // Any status but NotTiff will do, even when page 0 cannot be kept, since a later page
            // may be; the loop below reads page 0 again and acts on its status. If the second open
            // fails, the converter gets the whole picture.
            const TiffSource first = ReadTiffSource(file, 0);
            tiff = first.status != TiffStripStatus::NotTiff && tiffFile.Open(source);
        }
    }
    std::optional<PictureProbe> probe;
    int frames = 1;
    // The count starts at 1 and is raised only while frame 0 is handled, once the number of pages
    // is known: with allFrames, a TIFF of 5 pages sets it to 5 and the loop goes on to frame 4.
    for (int frame = 0; frame < frames && !Stopped(); ++frame) {
        if (tiff) {
            const TiffSource strip = ReadTiffSource(tiffFile, frame);
            if (strip.status == TiffStripStatus::ReadFailed) {
                // Only the first frame can make the whole picture unreadable; a failure at a later
                // one ends the loop with the pages gathered so far.
                if (frame == 0)
                    Unreadable(source, tiffFile.error(), outcome);
                break;
            }
            if (frame == 0 && m_request.allFrames)
                frames = std::max(1, strip.strip.pages);
            if (strip.status == TiffStripStatus::Keepable) {
                picture.kind = PreparedPicture::Kind::Staged;
                // The first frame decides what is reported for the whole picture, even when later
                // frames are converted.
                if (frame == 0)
                    picture.handling = PictureHandling::KeptGroup4;
                picture.frames.push_back(KeptStrip(strip.strip, frame));
                Recognise(index, frame, std::uint64_t{strip.strip.width} * strip.strip.height,
                          alone, picture.frames.back().text, picture);
                // Every frame is judged anew, so kept strips and converted frames can follow each
                // other in page order.
                continue;
            }
        }
        // Probed at most once, at the first frame that needs converting, so a TIFF made up of kept
        // strips is never probed. Later frames reuse the same figures.
        if (!probe)
            probe = m_converter.Probe(source);
        // Left to choose by content, the encoding may go either way; a
        // JPEG in the picture's own colours may come from its planes.
        const std::uint64_t jpeg = m_request.colour == ColourMode::Keep && probe->planesMemoryNeeded
                                       ? probe->planesMemoryNeeded
                                       : probe->memoryNeeded;
        const std::uint64_t estimate =
            m_request.compression == Compression::Jpeg ? jpeg
            : m_request.compression == Compression::Lossless
                ? probe->losslessMemoryNeeded
                : std::max(probe->memoryNeeded, probe->losslessMemoryNeeded);
        // If the encoding is left open and the probe says 40 MB for one way and 90 MB for
        // lossless, 90 MB is claimed. A failed probe or an estimate of 0 counts as 64 MB.
        const std::uint64_t need =
            alone ? m_budget.total()
                  : (probe->ok && estimate > 0 ? estimate : kUnknownPictureMemory);
        ConversionOptions options;
        options.quality = m_request.quality;
        options.compression = m_request.compression;
        options.colour = m_request.colour;
        options.frame = frame;
        // Index 0 becomes position 1. The name is unique to the picture and frame, so threads
        // working on different pictures do not write to the same file.
        const FileAt target = m_folder.File(StagedFileName(int(index) + 1, frame));
        ConversionResult converted;
        {
            BudgetShare share(m_budget, need);
            if (Stopped())
                break;
            converted = m_converter.Convert(source, target, options);
        }
        if (!converted.ok) {
            // Done before the kinds of failure are told apart, so that a partly written file is
            // not left behind by any of them.
            RemoveAt(target);
            if (converted.failure == ConversionFailure::NoMemory) {
                outcome.retryAlone = true;
                // Frames already gathered are dropped too, because the retry begins again at frame
                // 0.
                picture = {};
                return outcome;
            }
            if (converted.failure == ConversionFailure::Environment) {
                outcome.environment = true;
                outcome.environmentMessage = Message(MessageId::StagingFailed, MessageKind::Error);
                outcome.environmentMessage.folder = m_folder.path();
                // The message needs a system error even when the converter gave no number, so 0 is
                // reported as EIO.
                outcome.environmentMessage.reason =
                    Reason(ReasonId::System, converted.error != 0 ? converted.error : EIO);
                return outcome;
            }
            if (frame == 0) {
                picture.reason =
                    converted.reason ? converted.reason : Reason(ReasonId::NotConverted);
                return outcome;
            }
            break;  // the frames before this one still make pages
        }
        // The converter's own count replaces the one a TIFF directory may have given above.
        if (frame == 0 && m_request.allFrames)
            frames = std::max(1, converted.frameCount);
        // Tested before the size is asked for, since no file exists at the target in this case.
        if (!converted.sourceRanges.empty()) {
            // Nothing was staged: the page copies from the source itself.
            StagedFrame kept;
            kept.image = converted.image;
            kept.dpiX = converted.dpiX;
            kept.dpiY = converted.dpiY;
            kept.sourceRanges = std::move(converted.sourceRanges);
            kept.sourceSize = converted.sourceSize;
            kept.sourceModified = converted.sourceModified;
            Recognise(index, frame, std::uint64_t{converted.image.width} * converted.image.height,
                      alone, kept.text, picture);
            picture.kind = PreparedPicture::Kind::Staged;
            if (frame == 0)
                picture.handling = HandlingOf(converted.image);
            picture.frames.push_back(std::move(kept));
            continue;
        }
        std::uint64_t size = 0;
        if (!SizeAt(target, size)) {
            picture.reason = ReasonId::CopyVanished;
            return outcome;
        }
        StagedFrame staged;
        staged.file = target;
        staged.image = converted.image;
        staged.dpiX = converted.dpiX;
        staged.dpiY = converted.dpiY;
        // The length comes from the file on disk, not from the converter, because it has to match
        // the bytes that are later copied.
        staged.image.length = size;
        Recognise(index, frame, std::uint64_t{converted.image.width} * converted.image.height,
                  alone, staged.text, picture);
        picture.kind = PreparedPicture::Kind::Staged;
        picture.damaged = cutShort;
        if (frame == 0)
            picture.handling = HandlingOf(converted.image);
        picture.frames.push_back(std::move(staged));
    }
    return outcome;
}

}  // namespace quirelle
