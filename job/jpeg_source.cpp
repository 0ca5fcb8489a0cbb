#include "job/jpeg_source.h"

#include <algorithm>

namespace quirelle {
namespace {

// Most headers end within the first few kilobytes; Exif blocks and colour
// profiles can take up to a few hundred.
constexpr std::size_t kFirstRead = 4 * 1024;
// Past this nothing is a header any more.
constexpr std::uint64_t kLongestHeader = 64ull * 1024 * 1024;
// The end-of-image marker is looked for in this much of the end of a JPEG.
constexpr std::size_t kShortTailCheck = 4 * 1024;
constexpr std::size_t kTailCheck = 64 * 1024;
// Reads of the whole scan data, when the tail holds no end marker.
constexpr std::size_t kScanChunk = 1024 * 1024;

}  // namespace

JpegSource ReadJpegSource(SourceFile& file) {
    JpegSource source;
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), kFirstRead));
    for (;;) {
        const std::size_t have = source.prefix.size();
        source.prefix.resize(want);
        const std::int64_t got = file.ReadAt(have, source.prefix.data() + have, want - have);
        if (got < 0) {
            source.kind = JpegSourceKind::ReadFailed;
            source.prefix.clear();
            return source;
        }
        source.prefix.resize(have + static_cast<std::size_t>(got));
        const JpegFrameStatus status =
            ReadJpegFrame(source.prefix.data(), source.prefix.size(), source.frame);
        const bool wholeFile =
            source.prefix.size() >= file.size() || static_cast<std::size_t>(got) < want - have;
        switch (status) {
            case JpegFrameStatus::Found:
                source.kind = IsEmbeddableJpeg(source.frame) ? JpegSourceKind::Embeddable
                                                             : JpegSourceKind::OtherJpeg;
                if (source.kind == JpegSourceKind::Embeddable &&
                    file.size() - source.frame.scanStart < JpegLeastScanBytes(source.frame)) {
                    // Kept as it is, it would hand every reader a picture
                    // of that size to allocate and fill from next to nothing.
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
                // Its decoder may still make something of it, or say why not.
                source.kind = JpegSourceKind::OtherJpeg;
                return source;
            case JpegFrameStatus::NeedMore:
                if (wholeFile || source.prefix.size() >= kLongestHeader) {
                    source.kind = JpegSourceKind::OtherJpeg;
                    return source;
                }
                want = static_cast<std::size_t>(std::min<std::uint64_t>(
                    {file.size(), kLongestHeader,
                     static_cast<std::uint64_t>(source.prefix.size()) * 4}));
                break;
        }
    }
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
