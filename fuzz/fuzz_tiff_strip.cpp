// The TIFF directory reader on arbitrary bytes: every read goes through
// the callback, which stays inside the data (the sanitizers watch), the
// walk ends on loops and long chains, and a strip it calls keepable lies
// inside the file with a size a PDF can declare.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pdf/tiff_strip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const quirelle::TiffReadAt read = [&](std::uint64_t offset, void* buffer,
                                          std::size_t count) -> std::int64_t {
        if (offset > size)
            __builtin_trap();  // asked for a piece that cannot be inside the file
        const std::size_t n = std::min<std::size_t>(count, size - offset);
        std::memcpy(buffer, data + offset, n);
        return static_cast<std::int64_t>(n);
    };
    for (int page : {0, 1, 7}) {
        quirelle::TiffStrip strip;
        std::vector<quirelle::TiffRead> reads;
        const quirelle::TiffStripStatus status =
            quirelle::FindGroup4Strip(read, size, page, strip, &reads);
        for (const quirelle::TiffRead& piece : reads) {
            if (piece.offset + piece.bytes.size() > size ||
                !std::equal(piece.bytes.begin(), piece.bytes.end(), data + piece.offset))
                __builtin_trap();
        }
        if (status != quirelle::TiffStripStatus::Keepable)
            continue;
        if (strip.width == 0 || strip.height == 0 || strip.length == 0 ||
            strip.offset + strip.length > size || strip.orientation < 1 || strip.orientation > 8 ||
            strip.pages < 1)
            __builtin_trap();
        quirelle::Group4HasEnd(data + strip.offset, static_cast<std::size_t>(strip.length));
    }
    return 0;
}
