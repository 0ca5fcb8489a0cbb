// The picture converter on arbitrary bytes, through the interface the job
// uses: each input is converted once to a JPEG and once losslessly. Every
// conversion must end (the sanitizers watch memory), a refusal must leave
// no file, and a success must leave a stream that reads back as exactly
// what its declaration says.
#include <QCoreApplication>

#include <stdlib.h>
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/qt_image_converter.h"
#include "tests/platform/image_stream.h"
#include "tests/support/jpeg_fixtures.h"

namespace {

// A 512 x 512 picture: every path of the converter is reached at that size
// (a 70000 x 1 strip still passes a JPEG's side), and a header claiming more
// is refused before any decoding. At 4 megapixels the fuzzer spent its time
// decoding and encoding large pictures: a fifth of the inputs a second, for
// about the same coverage each.
constexpr std::uint64_t kPixelLimit = 262'144;

std::filesystem::path g_folder;
quirelle::QtImageConverter* g_converter = nullptr;

void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Qt finds its image plugins through the application object.
    static QCoreApplication app(*argc, *argv);
    // A RAM-backed folder when there is one: every input is a file write.
    std::string pattern =
        std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/quirelle-fuzz-XXXXXX";
    Check(mkdtemp(pattern.data()) != nullptr);
    g_folder = pattern;
    static quirelle::QtImageConverter converter(kPixelLimit);
    g_converter = &converter;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(g_folder, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path source = g_folder / "picture";
    const std::filesystem::path target = g_folder / "staged";
    quirelle::testing::WriteFileBytes(source, quirelle::testing::Bytes(data, data + size));
    for (bool lossless : {false, true}) {
        quirelle::ConversionOptions options;
        options.compression =
            lossless ? quirelle::Compression::Lossless : quirelle::Compression::Jpeg;
        const quirelle::ConversionResult result = g_converter->Convert(source, target, options);
        std::error_code ec;
        if (!result.ok) {
            Check(static_cast<bool>(result.reason));
            Check(!std::filesystem::exists(target, ec));
            continue;
        }
        const quirelle::testing::Bytes stream =
            quirelle::testing::ConvertedStream(result, source, target);
        std::string error;
        const QImage decoded = quirelle::testing::DecodeImageStream(stream, result.image, &error);
        if (decoded.isNull()) {
            std::fprintf(stderr, "the staged stream does not read back: %s\n", error.c_str());
            __builtin_trap();
        }
        // Lossless means no JPEG (Flate, or Group 4 for two colours), whatever
        // the source was.
        Check(!lossless || result.image.filter != quirelle::PdfImageFilter::Dct);
        std::filesystem::remove(target, ec);
    }
    return 0;
}
