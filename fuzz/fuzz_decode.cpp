// Arbitrary bytes through one picture decoder (chosen when the target is
// built: QUIRELLE_FUZZ_DECODER names it). Each input must end in a picture
// or a refusal that gives its reason; crashes, hangs and leaks are findings.
#include <QBuffer>
#include <QByteArray>

#include <cstdint>
#include <cstdlib>

#include "platform/decode/bmp_decoder.h"
#include "platform/decode/gif_decoder.h"
#include "platform/decode/heif_decoder.h"
#include "platform/decode/jpeg2000_decoder.h"
#include "platform/decode/jxl_decoder.h"
#include "platform/decode/png_decoder.h"
#include "platform/decode/tiff_decoder.h"

namespace {

// Small enough that a header claiming a huge picture is refused before any
// allocation, as the real limit does at its own scale.
constexpr std::uint64_t kPixelLimit = 4'000'000;

using namespace quirelle;
using namespace quirelle::decode;

#define QUIRELLE_PNG 1
#define QUIRELLE_HEIF 2
#define QUIRELLE_JXL 3
#define QUIRELLE_BMP 4
#define QUIRELLE_TIFF 5
#define QUIRELLE_GIF 6
#define QUIRELLE_JPEG2000 7

struct Outcome {
    HeaderInfo header;
    DecodeResult result;
};

Outcome Run(QIODevice& device, [[maybe_unused]] int frame) {
#if QUIRELLE_FUZZ_DECODER == QUIRELLE_PNG
    return {ProbePng(device), DecodePng(device, kPixelLimit)};
#elif QUIRELLE_FUZZ_DECODER == QUIRELLE_HEIF
    return {ProbeHeif(device), DecodeHeif(device, kPixelLimit)};
#elif QUIRELLE_FUZZ_DECODER == QUIRELLE_JXL
    return {ProbeJxl(device), DecodeJxl(device, kPixelLimit)};
#elif QUIRELLE_FUZZ_DECODER == QUIRELLE_BMP
    return {ProbeBitFieldBmp(device), DecodeBitFieldBmp(device, kPixelLimit)};
#elif QUIRELLE_FUZZ_DECODER == QUIRELLE_TIFF
    return {ProbeTiff(device), DecodeTiff(device, frame, kPixelLimit)};
#elif QUIRELLE_FUZZ_DECODER == QUIRELLE_GIF
    return {ProbeGif(device), DecodeGif(device, frame, kPixelLimit)};
#elif QUIRELLE_FUZZ_DECODER == QUIRELLE_JPEG2000
    // The page byte asks for a preview's decode at a reduced resolution.
    return {ProbeJpeg2000(device), frame == 0 ? DecodeJpeg2000(device, kPixelLimit)
                                              : DecodeJpeg2000Reduced(device, 1 << frame,
                                                                      kPixelLimit)};
#else
#error "QUIRELLE_FUZZ_DECODER names no decoder"
#endif
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The last byte picks the page of a multi-page file, so that later
    // pages are reached too.
    const int frame = size > 0 ? data[size - 1] % 4 : 0;
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const Outcome outcome = Run(buffer, frame);
    if (!outcome.header.ok && !outcome.header.reason)
        std::abort();
    const DecodeResult& result = outcome.result;
    if (result.ok) {
        const QImage& image = result.picture.image;
        if (image.isNull() ||
            static_cast<std::uint64_t>(image.width()) * image.height() > kPixelLimit)
            std::abort();
        // Every pixel must be readable: a short buffer behind the image
        // shows up here under the address sanitizer.
        volatile std::uint32_t sum = 0;
        for (int y = 0; y < image.height(); ++y) {
            const uchar* line = image.constScanLine(y);
            sum = sum + line[0] + line[image.bytesPerLine() - 1];
        }
    } else if (!result.reason || result.failure == DecodeFailure::None) {
        std::abort();
    }
    return 0;
}
