/*
 * Foresees a picture's handling by trying the ways to keep its data in turn: as a JPEG, as JPEG
 * 2000, as a TIFF's Group 4 strip, and last by a probe of the converter. The first that fits fills
 * the result and returns. One open SourceFile serves the three readers and is closed before the
 * probe, which works from the path. ForeseenConversion then maps what the probe told to a handling
 * and reads no file itself.
 */
#include "job/picture_class.h"

#include <algorithm>

#include "job/jpeg2000_source.h"
#include "job/jpeg_source.h"
#include "job/tiff_source.h"
#include "platform/output_file.h"

namespace quirelle {

namespace {

// Automatic stores pictures under this many pixels a side without loss.
constexpr std::uint32_t kSmallSide = 64;

}  // namespace

PictureHandling ForeseenConversion(const PictureProbe& probe, Compression compression,
                                   ColourMode colour) {
    // Tested before the compression, so black and white gives one bit even with Compression::Jpeg.
    if (colour == ColourMode::BlackAndWhite)
        return PictureHandling::OneBit;
    switch (compression) {
        case Compression::Jpeg:
            return PictureHandling::Converted;
        case Compression::Lossless:
            return probe.oneBit ? PictureHandling::OneBit : PictureHandling::Lossless;
        case Compression::Auto:
            break;
    }
    if (probe.oneBit)
        return PictureHandling::OneBit;
    // A width of 0 means an unknown size, which does not count as small. The shorter side decides:
    // 2000 by 40 is small, 64 by 64 is not.
    const bool small = probe.width != 0 && std::min(probe.width, probe.height) < kSmallSide;
    return probe.palette || small ? PictureHandling::Lossless : PictureHandling::Converted;
}

PictureClass ClassifyPicture(const std::filesystem::path& picture, Compression compression,
                             ImageConverter& converter, ColourMode colour) {
    // The handling starts as None, so an early return that sets only the reason reports an
    // unreadable picture.
    PictureClass found;
    {
        SourceFile file;
        if (!file.Open(picture)) {
            found.reason = UnreadableFile(file.error());
            return found;
        }
        const JpegSource jpeg = ReadJpegSource(file);
        // The compression is not asked: an embeddable JPEG is kept even under Lossless. With
        // another colour mode it passes the tests below, which want NotJpeg, and reaches the
        // probe.
        if (jpeg.kind == JpegSourceKind::Embeddable && colour == ColourMode::Keep) {
            found.handling = PictureHandling::KeptAsIs;
            found.width = jpeg.frame.width;
            found.height = jpeg.frame.height;
            found.orientation = jpeg.frame.orientation;
            found.dpiX = jpeg.frame.dpiX;
            found.dpiY = jpeg.frame.dpiY;
            // The same search the job makes before the page is written, so
            // the mark says before the run what the run will say.
            const JpegBytesReader read = [&file](std::uint64_t at, unsigned char* bytes,
                                                 std::size_t count) {
                // A short read counts as a failure, just like an error.
                return file.ReadAt(at, bytes, count) == static_cast<std::int64_t>(count);
            };
            // The scans are searched only when the tail gives a plain No, and only a No from both
            // marks the picture as damaged.
            EndMarkerFound end = FindEndMarkerInTail(jpeg.frame, file.size(), read);
            if (end == EndMarkerFound::No)
                end = FindEndMarkerInScans(jpeg.frame, file.size(), read);
            if (end == EndMarkerFound::No) {
                found.damaged = true;
                found.reason = ReasonId::PartlyDamaged;
            }
            return found;
        }
        if (jpeg.kind == JpegSourceKind::Damaged) {
            found.reason = jpeg.reason;
            return found;
        }
        if (compression != Compression::Jpeg && colour == ColourMode::Keep &&
            jpeg.kind == JpegSourceKind::NotJpeg) {
            const Jpeg2000Source jpeg2000 = ReadJpeg2000Source(file, picture, &converter);
            if (jpeg2000.status == Jpeg2000Status::Keepable) {
                const Jpeg2000Image& image = jpeg2000.image;
                found.handling = PictureHandling::KeptJpeg2000;
                found.width = image.width;
                found.height = image.height;
                found.dpiX = image.dpiX;
                found.dpiY = image.dpiY;
                return found;
            }
        }
        // Unlike for JPEG 2000, the colour mode is not tested: Group 4 data is black and white
        // already, so it can be kept in either case.
        if (compression != Compression::Jpeg && jpeg.kind == JpegSourceKind::NotJpeg) {
            const TiffSource tiff = ReadTiffSource(file, 0);
            if (tiff.status == TiffStripStatus::Keepable) {
                const TiffStrip& strip = tiff.strip;
                found.handling = PictureHandling::KeptGroup4;
                found.width = strip.width;
                found.height = strip.height;
                found.orientation = strip.orientation;
                found.dpiX = strip.dpiX;
                found.dpiY = strip.dpiY;
                return found;
            }
        }
    }
    const PictureProbe probe = converter.Probe(picture);
    if (!probe.ok) {
        found.reason = probe.reason;
        return found;
    }
    // The orientation stays 1 and the resolution 0 here, as only the kept kinds fill them.
    found.handling = ForeseenConversion(probe, compression, colour);
    found.width = probe.width;
    found.height = probe.height;
    return found;
}

}  // namespace quirelle
