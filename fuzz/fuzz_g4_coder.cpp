// The Group 4 coder on rows made of the input's bytes (its first two bytes
// give the width), held against libtiff's decoder: whatever the rows,
// libtiff must read back exactly those rows from what the coder wrote.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/encode/g4_coder.h"
#include "tests/platform/bilevel_fixtures.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3)
        return 0;
    const std::uint32_t width = 1 + (std::uint32_t{data[0]} << 8 | data[1]) % 4096;
    data += 2;
    size -= 2;
    quirelle::testing::Bitmap bitmap(width, 0);
    const std::size_t rowBytes = bitmap.rowBytes();
    const std::uint32_t height =
        static_cast<std::uint32_t>(std::max<std::size_t>(1, size / rowBytes));
    bitmap = quirelle::testing::Bitmap(width, height);
    for (std::size_t k = 0; k < bitmap.bits.size(); ++k)
        bitmap.bits[k] = data[k % size];
    // Padding bits are the coder's to ignore; the bitmap compares without them.
    quirelle::G4Coder coder(width);
    for (std::uint32_t y = 0; y < height; ++y)
        coder.AddRow(bitmap.Row(y));
    coder.Finish();
    quirelle::testing::Bitmap decoded;
    if (!quirelle::testing::DecodeG4WithLibtiff(coder.output(), width, height, decoded) ||
        !(decoded == bitmap))
        __builtin_trap();
    return 0;
}
