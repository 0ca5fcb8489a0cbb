// A picture too large for the memory at hand is reported as such, never as
// damaged: the decode runs in a child process whose address space is
// limited to a little more than it already uses.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>
#include <cstdio>

#include "tests/platform/decode_test_support.h"

namespace quirelle {
namespace {

// An 8-bit PNG of `width` x `height` whose rows are all zeros, deflated
// row by row so that the raw rows never sit in memory.
QByteArray FlatPng(int width, int height, int colourType) {
    const int channels = colourType == 2 ? 3 : 1;
    QByteArray ihdr = testing::BigEndian32(width) + testing::BigEndian32(height);
    ihdr.append(char{8});
    ihdr.append(static_cast<char>(colourType));
    ihdr.append(QByteArray(3, '\0'));
    const QByteArray row(1 + width * channels, '\0');
    QByteArray idat;
    z_stream z{};
    deflateInit(&z, 9);
    char out[1 << 16];
    for (int y = 0; y < height; ++y) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.constData()));
        z.avail_in = static_cast<uInt>(row.size());
        const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = reinterpret_cast<Bytef*>(out);
            z.avail_out = sizeof out;
            deflate(&z, flush);
            idat.append(out, static_cast<qsizetype>(sizeof out - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + testing::PngChunk("IHDR", ihdr);
    if (colourType == 3)
        png += testing::PngChunk("PLTE", QByteArray(3, '\x7f'));
    return png + testing::PngChunk("IDAT", idat) + testing::PngChunk("IEND", {});
}

// The failure kind of decoding `bytes` with `headroom` bytes of address
// space beyond what the process holds; -1 when the decode succeeded.
int FailureWithLittleMemory(const QByteArray& bytes, long headroom) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        long pages = 0;
        if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        const rlim_t limit = static_cast<rlim_t>(pages * sysconf(_SC_PAGESIZE) + headroom);
        const rlimit rl{limit, limit};
        setrlimit(RLIMIT_AS, &rl);
        const DecodeResult result = testing::DecodeBytes(bytes);
        _exit(result.ok ? 100 : static_cast<int>(result.failure));
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status))
        return -2;
    return WEXITSTATUS(status) == 100 ? -1 : WEXITSTATUS(status);
}

TEST(DecodeMemory, RunningOutIsNotCalledDamage) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves far more address space than the limit";
#endif
    // 64 megapixels: within the pixel limit, 192 MB decoded, where the child
    // may take 64 MB more than it holds.
    const struct {
        const char* what;
        int colourType;
    } cases[] = {{"RGB, inflated in one call", 2}, {"palette, read by libpng", 3}};
    for (const auto& c : cases) {
        const QByteArray png = FlatPng(8000, 8000, c.colourType);
        EXPECT_EQ(FailureWithLittleMemory(png, 64L << 20),
                  static_cast<int>(DecodeFailure::NoMemory))
            << c.what;
    }
    // With room enough the same kind of file decodes: the refusal above
    // was for memory, not for the file.
    EXPECT_EQ(FailureWithLittleMemory(FlatPng(800, 800, 2), 64L << 20), -1);
}

}  // namespace
}  // namespace quirelle
