// The JPEG 2000 box reader on arbitrary bytes: every read goes through the
// callback, which stays inside the data (the sanitizers watch), and a
// picture it calls keepable has a size, components and depth a PDF can
// declare and its end marker inside the file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pdf/jpeg2000_file.h"
#include "pdf/pdf_document_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const quirelle::FileReadAt read = [&](std::uint64_t offset, void* buffer,
                                          std::size_t count) -> std::int64_t {
        if (offset > size)
            __builtin_trap();  // asked for a piece that cannot be inside the file
        const std::size_t n = std::min<std::size_t>(count, size - offset);
        if (n > 0)
            std::memcpy(buffer, data + offset, n);
        return static_cast<std::int64_t>(n);
    };
    quirelle::Jpeg2000Image image;
    std::vector<quirelle::FilePiece> pieces;
    const quirelle::Jpeg2000Status status = quirelle::ReadJpeg2000(read, size, image, &pieces);
    for (const quirelle::FilePiece& piece : pieces) {
        if (piece.offset + piece.bytes.size() > size ||
            !std::equal(piece.bytes.begin(), piece.bytes.end(), data + piece.offset))
            __builtin_trap();
    }
    if (status != quirelle::Jpeg2000Status::Keepable)
        return 0;
    const int c = image.components;
    const int bits = image.bitsPerComponent;
    if (image.width == 0 || image.height == 0 || (c != 1 && c != 3 && c != 4) || bits < 1 ||
        bits > 16 || image.endMarker + 2 > size || data[image.endMarker] != 0xFF ||
        data[image.endMarker + 1] != 0xD9 || (image.codestream && c == 1) ||
        (!image.iccProfile.empty() && quirelle::IccProfileComponents(image.iccProfile) != c) ||
        !(image.dpiX >= 0) || !(image.dpiY >= 0))
        __builtin_trap();
    return 0;
}
