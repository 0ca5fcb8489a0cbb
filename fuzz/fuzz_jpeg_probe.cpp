// The frame-header probe on arbitrary bytes: it must stay inside the data
// (the sanitizers watch every read), always end, and only report sizes and
// layouts that the writer can embed.
#include <climits>
#include <cstddef>
#include <cstdint>

#include "pdf/jpeg_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto count = static_cast<std::int32_t>(size > INT32_MAX ? INT32_MAX : size);
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    quirelle::JpegFrameInfo info;
    if (quirelle::JpegReadDimensions(data, count, width, height, &info) == 1) {
        if (width == 0 || height == 0)
            __builtin_trap();
        if (info.components != 1 && info.components != 3 && info.components != 4)
            __builtin_trap();
        // The same walk with the outputs alone must agree.
        std::uint16_t again = 0;
        std::uint16_t againHeight = 0;
        if (quirelle::JpegReadDimensions(data, count, again, againHeight) != 1 || again != width ||
            againHeight != height)
            __builtin_trap();
    } else if (width != 0 || height != 0 || info.components != 0) {
        __builtin_trap();  // a failed probe must leave its outputs alone
    }
    return 0;
}
