// Arbitrary bytes through the probe and, when it accepts them, into a
// document: the finalized size, the extracted bytes and the streamed bytes
// must agree, and the picture must stand in the document unchanged.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "pdf/jpeg_file.h"
#include "pdf/pdf_builder.h"

namespace {

using quirelle::PdfBuilder;

// The input's length picks the orientation and how many pages repeat the
// picture (so that page-dependent texts are reached too), leaving every
// byte to the JPEG and the starting inputs usable as they are.
PdfBuilder* Build(const std::uint8_t* data, std::size_t size, unsigned pages, bool landscape,
                  const quirelle::JpegFrameInfo& info, std::uint16_t width, std::uint16_t height) {
    PdfBuilder* doc =
        landscape ? quirelle::PdfBuilderCreate(11.3, 8.6) : quirelle::PdfBuilderCreate(8.6, 11.3);
    if (!doc)
        __builtin_trap();
    const quirelle::PdfImageColor color{info.components, info.components == 4 && info.adobeApp14};
    for (unsigned page = 0; page < pages; ++page) {
        if (quirelle::PdfBuilderAddImage(doc, width, height, data, static_cast<std::uint32_t>(size),
                                         color) != 1)
            __builtin_trap();
    }
    return doc;
}

bool Append(void* context, const void* data, std::size_t size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), size);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20))
        return 0;
    const unsigned pages = 1 + size % 3;
    const bool landscape = (size & 4) != 0;
    const std::uint8_t* jpeg = data;
    const std::size_t jpegSize = size;

    std::uint16_t width = 0;
    std::uint16_t height = 0;
    quirelle::JpegFrameInfo info;
    if (!quirelle::JpegReadDimensions(jpeg, static_cast<std::int32_t>(jpegSize), width, height,
                                      &info))
        return 0;

    PdfBuilder* doc = Build(jpeg, jpegSize, pages, landscape, info, width, height);
    if (quirelle::PdfBuilderLastRefusal(doc) != quirelle::PdfRefusal::None)
        __builtin_trap();
    const std::uint32_t total = quirelle::PdfBuilderFinalize(doc);
    if (total == 0 || doc->state != quirelle::PdfBuilderState::Finalized)
        __builtin_trap();
    // A finalized document takes no more pages, and says so.
    if (quirelle::PdfBuilderAddImage(doc, width, height, jpeg, static_cast<std::uint32_t>(jpegSize),
                                     {info.components, false}) != 0 ||
        quirelle::PdfBuilderLastRefusal(doc) != quirelle::PdfRefusal::Finished ||
        quirelle::PdfBuilderFinalize(doc) != total)
        __builtin_trap();
    std::string extracted(total, '\0');
    std::uint32_t capacity = total;
    if (quirelle::PdfBuilderExtract(doc, reinterpret_cast<unsigned char*>(extracted.data()),
                                    capacity) != 1 ||
        capacity != total)
        __builtin_trap();

    doc = Build(jpeg, jpegSize, pages, landscape, info, width, height);
    if (quirelle::PdfBuilderFinalize(doc) != total)
        __builtin_trap();
    std::string streamed;
    if (quirelle::PdfBuilderWrite(doc, &Append, &streamed) != 1 || streamed != extracted)
        __builtin_trap();

    if (extracted.compare(0, 10, "%PDF-1.3\r\n") != 0 ||
        extracted.compare(extracted.size() - 7, 7, "%%EOF\r\n") != 0)
        __builtin_trap();
    const std::size_t stream = extracted.find(">>\r\nstream\r\n");
    if (stream == std::string::npos ||
        std::memcmp(extracted.data() + stream + 12, jpeg, jpegSize) != 0 ||
        extracted.compare(stream + 12 + jpegSize, 13, "\r\nendstream\r\n") != 0)
        __builtin_trap();
    return 0;
}
