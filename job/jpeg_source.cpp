#include "job/jpeg_source.h"

#include <algorithm>

namespace quirelle {
namespace {

// Most headers end within the first few kilobytes; Exif blocks and colour
// profiles can take up to a few hundred.
constexpr std::size_t kFirstRead = 4 * 1024;
// Past this nothing is a header any more.
constexpr std::uint64_t kLongestHeader = 64ull * 1024 * 1024;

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

}  // namespace quirelle
