/*
 * Finds the Group 4 strip of a TIFF page and checks its end before it may be kept. The pieces read
 * on the way stay in the result, so that TiffSourceUnchanged can compare them later; the strip's
 * tail is not among them.
 */
#include "job/tiff_source.h"

#include <algorithm>

namespace quirelle {
namespace {

// Group 4 data ends with EOFB and at most a little zero padding.
constexpr std::size_t kEndCheck = 72;

}  // namespace

TiffSource ReadTiffSource(SourceFile& file, int page) {
    TiffSource source;
    const TiffReadAt read = [&file](std::uint64_t offset, void* buffer, std::size_t count) {
        return file.ReadAt(offset, buffer, count);
    };
    source.status = FindGroup4Strip(read, file.size(), page, source.strip, &source.reads);
    if (source.status != TiffStripStatus::Keepable)
        return source;
    const TiffStrip& strip = source.strip;
    // A strip shorter than 72 bytes is checked whole: with 20 bytes the tail is 20, so the read
    // below never starts before the strip.
    const std::size_t tail =
        static_cast<std::size_t>(std::min<std::uint64_t>(kEndCheck, strip.length));
    std::vector<unsigned char> end(tail);
    const std::int64_t got = file.ReadAt(strip.offset + strip.length - tail, end.data(), tail);
    if (got < 0)
        source.status = TiffStripStatus::ReadFailed;
    else if (static_cast<std::size_t>(got) != tail || !Group4HasEnd(end.data(), tail))
        source.status = TiffStripStatus::NotKeepable;
    return source;
}

bool TiffSourceUnchanged(SourceFile& file, const TiffSource& source) {
    return PiecesUnchanged(source.reads,
                           [&file](std::uint64_t offset, void* buffer, std::size_t count) {
                               return file.ReadAt(offset, buffer, count);
                           });
}

}  // namespace quirelle
