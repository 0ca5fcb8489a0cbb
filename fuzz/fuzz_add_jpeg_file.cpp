// Arbitrary bytes as a staged file that PdfAddJpegFile reads with an
// expected size that may be larger than the file (a short read) or
// smaller: every outcome must leave a document that still finalizes, and
// a page only when the probe accepted the bytes that were read.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "pdf/jpeg_file.h"
#include "pdf/message_sink.h"
#include "pdf/pdf_builder.h"

namespace {

class CountingSink : public quirelle::MessageSink {
public:
    void Warn(const std::string& text) override {
        if (text.size() > 255)
            __builtin_trap();  // every warning is cut to the program's limit
        ++warnings;
    }
    int warnings = 0;
};

std::string ScratchFile() {
    // One file per process, on the memory file system when there is one.
    const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(folder) + "/quirelle-fuzz-" + std::to_string(getpid()) + ".jpg";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    // The first two bytes say how far the expected size is off.
    const int skew = static_cast<std::int8_t>(data[0]) * 64 + data[1] % 64;
    data += 2;
    size -= 2;
    static const std::string file = ScratchFile();
    if (std::FILE* out = std::fopen(file.c_str(), "wb")) {
        if (size > 0)
            std::fwrite(data, 1, size, out);
        std::fclose(out);
    } else {
        return 0;
    }
    const long long wanted = static_cast<long long>(size) + skew;
    const std::uint32_t expected = wanted < 0 ? 0u : static_cast<std::uint32_t>(wanted);

    quirelle::PdfBuilder* doc = quirelle::PdfBuilderCreate(8.6, 11.3);
    if (!doc)
        __builtin_trap();
    CountingSink sink;
    const quirelle::JpegAddResult added = quirelle::PdfAddJpegFile(file, expected, doc, sink);
    const std::size_t read = expected < size ? expected : size;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    const bool probed =
        quirelle::JpegReadDimensions(data, static_cast<std::int32_t>(read), width, height) == 1;
    if ((added == quirelle::JpegAddResult::Added) != probed)
        __builtin_trap();
    if (read != expected && sink.warnings == 0)
        __builtin_trap();  // a short read is always told
    std::uint32_t total = quirelle::PdfBuilderFinalize(doc);
    if (probed && total == 0)
        __builtin_trap();
    std::vector<unsigned char> bytes(total);
    std::uint32_t capacity = total;
    quirelle::PdfBuilderExtract(doc, bytes.data(), capacity);
    return 0;
}
