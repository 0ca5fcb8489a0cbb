#include "platform/qt_image_converter.h"

#include <QFile>
#include <QImage>
#include <QImageReader>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <memory>
#include <new>
#include <optional>

#include "platform/decode/decode_support.h"
#include "platform/decode/picture_decoder.h"
#include "platform/encode/picture_encoder.h"
#include "platform/encode/png_passthrough.h"
#include "platform/encode/staged_file.h"
#include "platform/picture_file.h"
#include "platform/readable_formats.h"

namespace quirelle {
namespace {

// The decoded image and what its decoder holds beside it at its peak, and
// what the encoding adds, with room for the buffers of a small picture.
std::uint64_t EstimatedPeak(const HeaderInfo& header, bool lossless) {
    const double pixels = double(header.width) * header.height;
    const double perPixel = header.bytesPerPixel + header.workingBytesPerPixel +
                            EncodingBytesPerPixel(header.format, lossless);
    return static_cast<std::uint64_t>(pixels * perPixel) + 1024 * 1024;
}

// The same for a JPEG straight from the decoder's planes, which holds no
// RGB image; 0 where the decoder gives no planes.
std::uint64_t EstimatedPlanesPeak(const HeaderInfo& header) {
    if (!header.jpegPlanes || !JpegPlanesFit(header.width, header.height))
        return 0;
    const double pixels = double(header.width) * header.height;
    const double perPixel = header.jpegPlanesBytesPerPixel + JpegPlanesEncodingBytesPerPixel();
    return static_cast<std::uint64_t>(pixels * perPixel) + 1024 * 1024;
}

}  // namespace

QtImageConverter::QtImageConverter(std::uint64_t pixelLimit) : m_pixelLimit(pixelLimit) {
    // Up to 8 bytes a pixel (16-bit channels with alpha), in megabytes. The
    // limit is shared by the whole process: only ever raise it, so that a
    // converter with a small limit does not hamper another one.
    const std::uint64_t megabytes = pixelLimit * 8 / (1024 * 1024) + 1;
    const int current = QImageReader::allocationLimit();
    if (current == 0)
        return;  // already unlimited
    if (megabytes > static_cast<std::uint64_t>(INT32_MAX)) {
        QImageReader::setAllocationLimit(0);
    } else if (static_cast<int>(megabytes) > current) {
        QImageReader::setAllocationLimit(static_cast<int>(megabytes));
    }
}

ConversionResult QtImageConverter::Convert(const std::filesystem::path& source,
                                           const FileAt& target, const ConversionOptions& options) {
    OpenedPicture opened = OpenPicture(source);
    if (!opened.file)
        return opened.failure;
    try {
        if (options.compression != Compression::Jpeg && options.colour == ColourMode::Keep &&
            options.frame == 0) {
            PngPassthrough passed = PassPngThrough(*opened.file, m_pixelLimit, options.compression);
            if (passed.outcome == PassthroughOutcome::Taken) {
                passed.result.sourceSize = opened.size;
                passed.result.sourceModified = opened.modified;
                return passed.result;
            }
        }
        DecodeResult decoded =
            DecodePicture(*opened.file, options.frame, m_pixelLimit,
                          TakesJpegPlanes(options) ? DecodeInto::JpegPlanes : DecodeInto::Image);
        if (decoded.ok && !decoded.picture.planes.empty()) {
            std::optional<ConversionResult> planar =
                EncodeJpegPlanes(decoded.picture.planes, target, options);
            if (planar) {
                if (planar->ok) {
                    planar->dpiX = decoded.picture.dpiX;
                    planar->dpiY = decoded.picture.dpiY;
                    planar->frameCount = decoded.picture.frameCount;
                }
                return std::move(*planar);
            }
            // Its encoding is chosen by its pixels after all.
            decoded = {};
            decoded = DecodePicture(*opened.file, options.frame, m_pixelLimit);
        }
        if (!decoded.ok) {
            return decoded.failure == DecodeFailure::NoMemory ? MemoryFailure()
                                                              : PictureFailure(decoded.reason);
        }
        DecodedPicture& picture = decoded.picture;
        ConversionResult result =
            EncodePicture(std::move(picture.image), picture.palette,
                          std::max(picture.dpiX, picture.dpiY), target, options);
        if (result.ok) {
            result.dpiX = picture.dpiX;
            result.dpiY = picture.dpiY;
            result.frameCount = picture.frameCount;
        }
        return result;
    } catch (const std::bad_alloc&) {
        // Qt's containers and ours report a failed allocation this way;
        // the picture may be fine once memory is free again.
        return MemoryFailure();
    }
}

PictureProbe QtImageConverter::Probe(const std::filesystem::path& source) {
    PictureProbe probe;
    OpenedPicture opened = OpenPicture(source);
    if (!opened.file) {
        probe.reason = opened.failure.reason;
        return probe;
    }
    const HeaderInfo header = ProbePictureHeader(*opened.file);
    if (!header.ok) {
        probe.reason = header.reason;
        return probe;
    }
    const auto pixels = std::uint64_t{header.width} * header.height;
    if (pixels > m_pixelLimit) {
        // The decoder refuses such a header before it takes any pixel
        // memory, and knows whether to call it too large or damaged: the
        // probe says what the conversion would.
        const DecodeResult refused = DecodePicture(*opened.file, 0, m_pixelLimit);
        probe.reason = refused.ok
                           ? decode::TooLargeReason(header.width, header.height, m_pixelLimit)
                           : refused.reason;
        return probe;
    }
    probe.ok = true;
    probe.width = header.width;
    probe.height = header.height;
    probe.frameCount = header.frameCount;
    probe.oneBit = header.oneBit;
    probe.palette = header.palette;
    probe.memoryNeeded = EstimatedPeak(header, false);
    probe.losslessMemoryNeeded = EstimatedPeak(header, true);
    const std::uint64_t planes = EstimatedPlanesPeak(header);
    if (planes < probe.memoryNeeded)
        probe.planesMemoryNeeded = planes;
    return probe;
}

std::vector<FileFilter> QtImageConverter::ReadableFormats() {
    return ReadableFormatFilters();
}

}  // namespace quirelle
