#include "job/jpeg_source.h"

#include <algorithm>

namespace quirelle {
namespace {

// The end-of-image marker is looked for in this much of the end of a JPEG.
constexpr std::size_t kShortTailCheck = 4 * 1024;
constexpr std::size_t kTailCheck = 64 * 1024;
// Reads of the whole scan data, when the tail holds no end marker.
constexpr std::size_t kScanChunk = 1024 * 1024;

}  // namespace

JpegSource ReadJpegSource(SourceFile& file) {
    JpegSource source;
    JpegFrameStatus status = JpegFrameStatus::NeedMore;
    const JpegFileReader read = [&file](std::uint64_t at, unsigned char* bytes, std::size_t count) {
        return file.ReadAt(at, bytes, count);
    };
    if (!ReadJpegFileFrame(read, file.size(), source.frame, source.prefix, status)) {
        source.kind = JpegSourceKind::ReadFailed;
        return source;
    }
    switch (status) {
        case JpegFrameStatus::Found:
            source.kind = IsEmbeddableJpeg(source.frame) ? JpegSourceKind::Embeddable
                                                         : JpegSourceKind::OtherJpeg;
            if (source.kind == JpegSourceKind::Embeddable &&
                file.size() - source.frame.scanStart < JpegLeastScanBytes(source.frame)) {
                // Kept as it is, it would hand every reader a picture of
                // that size to allocate and fill from next to nothing.
                source.kind = JpegSourceKind::Damaged;
                source.reason = ReasonId::DataTooShort;
                source.reason.width = source.frame.width;
                source.reason.height = source.frame.height;
            }
            return source;
        case JpegFrameStatus::NotJpeg:
            source.kind = JpegSourceKind::NotJpeg;
            return source;
        case JpegFrameStatus::Damaged:
        case JpegFrameStatus::NeedMore:
            // Its decoder may still make something of it, or say why not.
            source.kind = JpegSourceKind::OtherJpeg;
            return source;
    }
    return source;
}

EndMarkerFound FindEndMarkerInTail(const JpegFrame& frame, std::uint64_t length,
                                   const JpegBytesReader& read) {
    // The last few kilobytes nearly always hold the marker; a longer tail
    // is read only when they do not.
    for (std::size_t want : {kShortTailCheck, kTailCheck}) {
        const std::size_t tail = static_cast<std::size_t>(std::min<std::uint64_t>(want, length));
        std::vector<unsigned char> end(tail);
        if (!read(length - tail, end.data(), tail))
            return EndMarkerFound::Unreadable;
        if (JpegHasEndMarker(frame, end.data(), tail, length - tail))
            return EndMarkerFound::Yes;
        if (tail == length)
            return EndMarkerFound::No;
    }
    return EndMarkerFound::No;
}

EndMarkerFound FindEndMarkerInScans(const JpegFrame& frame, std::uint64_t length,
                                    const JpegBytesReader& read) {
    if (length <= kTailCheck)
        return EndMarkerFound::No;  // the tail was the whole file
    // The tail checked before covers every pair that starts in its range;
    // here the rest, up to and one byte into it.
    const std::uint64_t end = length - kTailCheck + 1;
    std::vector<unsigned char> chunk(kScanChunk + 1);
    for (std::uint64_t at = frame.scanStart; at + 1 < end;) {
        const std::size_t count =
            static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), end - at));
        if (!read(at, chunk.data(), count))
            return EndMarkerFound::Unreadable;
        if (JpegHasEndMarker(frame, chunk.data(), count, at))
            return EndMarkerFound::Yes;
        at += count - 1;  // a marker may straddle two chunks
    }
    return EndMarkerFound::No;
}

EndMarkerFound FindEndMarker(const JpegFrame& frame, std::uint64_t length,
                             const JpegBytesReader& read) {
    const EndMarkerFound found = FindEndMarkerInTail(frame, length, read);
    return found == EndMarkerFound::No ? FindEndMarkerInScans(frame, length, read) : found;
}

}  // namespace quirelle
