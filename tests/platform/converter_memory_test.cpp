// Running out of memory is not the picture's fault: a good picture that
// cannot be converted for want of memory is reported as NoMemory (the job
// tries it again later, alone), never as damaged.
#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <fstream>
#include <vector>

#include "platform/colour.h"
#include "platform/qt_image_converter.h"
#include "tests/platform/picture_fixtures.h"

namespace quirelle {
namespace {

// These tests are of the conversion to JPEG, which Automatic leaves to
// photographs.
ConversionOptions JpegOnly() {
    ConversionOptions options;
    options.compression = Compression::Jpeg;
    return options;
}

using testing::Bytes;

// A black RGB PNG of any size, compressed a row at a time so that even a
// large one costs the test little memory. (This and the next are unused
// where AddressSanitizer leaves their test out.)
[[maybe_unused]] Bytes BlackPng(std::uint32_t width, std::uint32_t height) {
    Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes ihdr;
    testing::PutBig32(ihdr, width);
    testing::PutBig32(ihdr, height);
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    testing::PutPngChunk(png, "IHDR", ihdr);
    z_stream z{};
    deflateInit(&z, 1);
    const Bytes row(std::size_t{width} * 3 + 1, 0);
    Bytes data;
    Bytes out(1 << 20);
    for (std::uint32_t y = 0; y <= height; ++y) {
        z.next_in = const_cast<Bytef*>(row.data());
        z.avail_in = y < height ? static_cast<uInt>(row.size()) : 0;
        int rc = Z_OK;
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            rc = deflate(&z, y < height ? Z_NO_FLUSH : Z_FINISH);
            data.insert(data.end(), out.data(), out.data() + (out.size() - z.avail_out));
        } while (z.avail_out == 0 || (y == height && rc != Z_STREAM_END));
    }
    deflateEnd(&z);
    testing::PutPngChunk(png, "IDAT", data);
    testing::PutPngChunk(png, "IEND", {});
    return png;
}

std::uint64_t AddressSpaceInUse() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

// Converts in a child process whose address space may grow by `headroom`
// bytes only; the child's exit code is the failure kind (-1: it crashed).
[[maybe_unused]] int FailureWithHeadroom(QtImageConverter& converter,
                                         const std::filesystem::path& source,
                                         const std::filesystem::path& target,
                                         std::uint64_t headroom) {
    const pid_t child = fork();
    if (child == 0) {
        const rlimit limit{AddressSpaceInUse() + headroom, RLIM_INFINITY};
        setrlimit(RLIMIT_AS, &limit);
        const ConversionResult result = converter.Convert(source, target, JpegOnly());
        _exit(static_cast<int>(result.failure));
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST(ConverterMemory, AGoodPictureWithoutMemoryToSpareIsNeverCalledDamaged) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit leaves";
#else
    testing::TempDir dir;
    QtImageConverter converter;
    constexpr std::uint64_t kHeadroom = 80u << 20;
    // Between these two, where the headroom runs out depends on how the
    // decoder and the encoder hold their buffers: either outcome is right
    // there, but only those two.
    const struct {
        std::uint32_t side;
        std::vector<ConversionFailure> allowed;
    } cases[] = {
        {1000, {ConversionFailure::None}},
        {4000, {ConversionFailure::None, ConversionFailure::NoMemory}},
        {5000, {ConversionFailure::None, ConversionFailure::NoMemory}},
        {6000, {ConversionFailure::None, ConversionFailure::NoMemory}},
        {7000, {ConversionFailure::None, ConversionFailure::NoMemory}},
        // 256 MB of pixels once decoded: far past the headroom.
        {8000, {ConversionFailure::NoMemory}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.side) + " pixels a side");
        const auto source = dir / "black.png";
        testing::WriteFileBytes(source, BlackPng(c.side, c.side));
        const int failure = FailureWithHeadroom(converter, source, dir / "staged", kHeadroom);
        EXPECT_NE(std::find_if(c.allowed.begin(), c.allowed.end(),
                               [&](ConversionFailure f) { return static_cast<int>(f) == failure; }),
                  c.allowed.end())
            << "failure kind " << failure;
        std::error_code ec;
        std::filesystem::remove(dir / "staged", ec);
    }
#endif
}

// A decoder's RGBA pixels are laid over white where they lie: a second
// copy of a large picture would double what its conversion holds.
TEST(ConverterMemory, TransparencyIsLaidOverWhiteWithoutACopy) {
    const std::pair<QImage::Format, QImage::Format> cases[] = {
        {QImage::Format_RGBA8888, QImage::Format_RGBX8888},
        {QImage::Format_RGBA8888_Premultiplied, QImage::Format_RGBX8888},
        {QImage::Format_ARGB32, QImage::Format_RGB32},
    };
    for (const auto& [format, opaque] : cases) {
        SCOPED_TRACE(format);
        QImage image(64, 48, format);
        image.fill(QColor(255, 0, 0, 128));
        image.setPixelColor(1, 0, QColor(0, 0, 255, 0));
        image.setPixelColor(2, 0, QColor(0, 200, 0, 255));
        const uchar* pixels = image.constBits();

        ASSERT_TRUE(LayOverWhite(image));

        EXPECT_EQ(image.constBits(), pixels);
        EXPECT_EQ(image.format(), opaque);
        const QColor half = image.pixelColor(0, 0);
        EXPECT_EQ(half.red(), 255);
        EXPECT_NEAR(half.green(), 127, 1);
        EXPECT_NEAR(half.blue(), 127, 1);
        EXPECT_EQ(image.pixelColor(1, 0), QColor(255, 255, 255));
        EXPECT_EQ(image.pixelColor(2, 0), QColor(0, 200, 0));
    }
}

}  // namespace
}  // namespace quirelle
