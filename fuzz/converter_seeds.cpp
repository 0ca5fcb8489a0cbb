// Writes the converter fuzzer's starting corpus: small pictures of every
// format and kind the converter tests use (PNG of each colour type and
// depth, with and without profile and gamma, BMP, TIFF, WebP, ICO, JPEG).
#include <QColorSpace>
#include <QCoreApplication>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/platform/picture_fixtures.h"

using namespace quirelle::testing;

// Builds every seed in memory first and then writes them in one loop. The exit status is 2 for a
// wrong argument count, 1 when no seed had bytes, else 0.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // Must exist before the first Encoded call, as Qt finds its image format plugins through the
    // application object.
    QCoreApplication app(argc, argv);
    const std::filesystem::path folder = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);

    QImage adobe = Pattern(12, 10);
    adobe.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    QImage alpha = Pattern(12, 10, QImage::Format_ARGB32);
    // One fully transparent pixel, so the alpha channel is not opaque throughout.
    alpha.setPixelColor(3, 3, QColor(0, 0, 0, 0));
    PngRecipe palette = PatternPng(13, 7, 3, 4);
    // 48 bytes are 16 entries of three bytes, one for each index four bits can hold (0 to 15), all
    // the same grey.
    palette.chunks = {{"PLTE", Bytes(48, 0x5A)}};
    PngRecipe gamma = PatternPng(9, 9, 0, 8);
    // gAMA holds the gamma times 100000, big-endian: 0x000186A0 is 100000, a gamma of 1.0.
    gamma.chunks = {{"gAMA", {0, 1, 0x86, 0xA0}}};
    // Sizes matter in places: 70000 pixels is beyond the 65535 a JPEG side can hold, and 17
    // one-bit pixels end partway through a third byte.
    const struct {
        const char* name;
        Bytes bytes;
    } seeds[] = {
        {"rgb.png", Encoded(Pattern(16, 12), "PNG")},
        {"adobe.png", Encoded(adobe, "PNG")},
        {"alpha.png", Encoded(alpha, "PNG")},
        {"grey16.png", Encoded(Pattern(8, 8, QImage::Format_Grayscale16), "PNG")},
        {"palette.png", MakePng(palette)},
        {"one-bit.png", MakePng(PatternPng(17, 5, 0, 1))},
        {"gamma.png", MakePng(gamma)},
        {"rgb.bmp", Encoded(Pattern(16, 12), "BMP")},
        {"indexed.bmp", Encoded(Pattern(16, 12).convertToFormat(QImage::Format_Indexed8), "BMP")},
        {"rgb.tif", Encoded(Pattern(16, 12), "TIFF")},
        {"rgb.webp", Encoded(Pattern(16, 12), "WEBP")},
        {"icon.ico", Encoded(Pattern(16, 16), "ICO")},
        {"wide.png", Encoded(Pattern(70000, 1), "PNG")},
        {"baseline.jpg", MakeJfifJpeg(16, 12)},
        {"progressive.jpg", MakeProgressiveJpeg(16, 12)},
        {"camera.jpg", MakeExifJpeg(16, 12, 6)},
        {"cmyk.jpg", MakeJfifJpeg(16, 12, FixtureColor::Cmyk)},
    };
    int written = 0;
    for (const auto& seed : seeds) {
        if (seed.bytes.empty())
            continue;  // no writer for that format here
        WriteFileBytes(folder / seed.name, seed.bytes);
        ++written;
    }
    // One seed is enough for success, so a Qt without some of the optional format plugins still
    // yields a corpus.
    return written > 0 ? 0 : 1;
}
