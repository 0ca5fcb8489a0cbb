// The broad frame reader on arbitrary bytes: every read must stay inside
// the data (the sanitizers watch), the walk must end, and what it reports
// must hold together: a found scan stands where it says, and a prefix that
// stops before the scan asks for more rather than giving another answer.
#include <cstddef>
#include <cstdint>

#include "pdf/jpeg_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quirelle::JpegFrame frame;
    const quirelle::JpegFrameStatus status = quirelle::ReadJpegFrame(data, size, frame);
    if (status != quirelle::JpegFrameStatus::Found) {
        if (frame.width != 0 || frame.scanStart != 0 || !frame.iccProfile.empty())
            __builtin_trap();  // written although nothing was found
        return 0;
    }
    if (frame.scanStart + 1 >= size || data[frame.scanStart] != 0xFF ||
        data[frame.scanStart + 1] != 0xDA)
        __builtin_trap();
    if (frame.orientation < 1 || frame.orientation > 8 || frame.dpiX < 0 || frame.dpiY < 0)
        __builtin_trap();
    if (quirelle::IsEmbeddableJpeg(frame) &&
        (frame.precision != 8 || frame.width == 0 || frame.height == 0))
        __builtin_trap();
    // Two bits for each of at most 255 components' 8192 x 8192 blocks.
    if (frame.sampling.size() != static_cast<std::size_t>(frame.components) ||
        quirelle::JpegLeastScanBytes(frame) > 255ull * 8192 * 8192 / 4)
        __builtin_trap();

    quirelle::JpegFrame prefix;
    const std::size_t cut = frame.scanStart / 2;
    if (quirelle::ReadJpegFrame(data, cut, prefix) != quirelle::JpegFrameStatus::NeedMore)
        __builtin_trap();
    if (quirelle::ReadJpegFrame(data, frame.scanStart + 2, prefix) !=
            quirelle::JpegFrameStatus::Found ||
        prefix.scanStart != frame.scanStart || prefix.iccProfile != frame.iccProfile)
        __builtin_trap();

    // The end-marker search over the whole file and over a short tail.
    const bool whole = quirelle::JpegHasEndMarker(frame, data, size, 0);
    const std::size_t tail = size > 64 ? size - 64 : 0;
    if (quirelle::JpegHasEndMarker(frame, data + tail, size - tail, tail) && !whole)
        __builtin_trap();
    return 0;
}
