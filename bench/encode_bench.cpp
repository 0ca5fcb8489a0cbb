// Times the converter's encoding steps on a 2400 x 1800 picture (the
// benchmark corpus's size): the over-white pass for an opaque picture and
// for one with a transparent pixel, the JPEG encoder at 4:2:0 and 4:4:4,
// zlib's compression levels for the lossless stream, and a PNG put in as it
// is against the same PNG decoded and compressed again. Run by hand:
//
//   build/bin/quirelle_encode_bench [RUNS]     (default 5; the median counts)
#include <QBuffer>
#include <QCoreApplication>
#include <QImage>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/median_time.h"
#include "platform/colour.h"
#include "platform/encode/flate_writer.h"
#include "platform/jpeg_writer.h"
#include "platform/qt_image_converter.h"

namespace {

using namespace quirelle;
using bench::MedianMs;

constexpr int kWidth = 2400;
constexpr int kHeight = 1800;

// Smooth gradients with a little noise, as a photo has: neither flat (which
// every compressor shrinks to nothing) nor pure noise (which none can).
QImage PhotoLike(int grain) {
    QImage image(kWidth, kHeight, QImage::Format_ARGB32);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> noise(-grain, grain);
    for (int y = 0; y < kHeight; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            const int r = 128 + static_cast<int>(100 * std::sin(x / 190.0)) + noise(random);
            const int g = 110 + static_cast<int>(90 * std::cos(y / 150.0)) + noise(random);
            const int b = (x + y) / 20 % 256;
            line[x] = qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), b);
        }
    }
    return image;
}

void Row(const std::string& what, double ms, std::uint64_t bytes = 0) {
    if (bytes)
        std::printf("%-44s %8.1f ms %10.2f MB\n", what.c_str(), ms, bytes / 1e6);
    else
        std::printf("%-44s %8.1f ms\n", what.c_str(), ms);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    char folderName[] = "/tmp/quirelle-bench-XXXXXX";
    if (!mkdtemp(folderName))
        return 1;
    const std::filesystem::path folder = folderName;
    const std::filesystem::path target = folder / "staged";
    const QImage photo = PhotoLike(6);
    // A scan or a rendering: the same gradients with far less grain.
    const QImage smooth = PhotoLike(1);
    std::printf("%d x %d pixels, median of %d runs\n", kWidth, kHeight, runs);

    QImage holed = photo;
    holed.setPixel(0, 0, qRgba(0, 0, 0, 0));
    for (const QImage* picture : {&photo, static_cast<const QImage*>(&holed)}) {
        // Fresh copies made before the clock starts: the pass works in place.
        std::vector<QImage> copies;
        for (int i = 0; i < runs; ++i) {
            copies.push_back(*picture);
            copies.back().detach();
        }
        int next = 0;
        Row(picture == &photo ? "over white, opaque ARGB32 (checked, skipped)"
                              : "over white, one transparent pixel (full pass)",
            MedianMs(runs, [&] { LayOverWhite(copies[next++]); }));
    }

    for (bool full : {false, true}) {
        JpegSettings settings;
        settings.fullChroma = full;
        ConversionResult result;
        const double ms = MedianMs(runs, [&] { result = WriteJpegFile(photo, target, settings); });
        Row(std::string("JPEG q75 ") + (full ? "4:4:4" : "4:2:0"), ms, result.image.length);
    }
    for (const QImage* picture : {&photo, &smooth}) {
        for (int level : {1, 3, 6, 9}) {
            FlateSettings settings;
            settings.level = level;
            ConversionResult result;
            const double ms =
                MedianMs(runs, [&] { result = WriteFlateFile(*picture, target, settings); });
            Row(std::string(picture == &photo ? "grainy" : "smooth") + ", Flate level " +
                    std::to_string(level),
                ms, result.image.length);
        }
    }

    // The whole conversion of a PNG file, decoded or put in as it is.
    const std::filesystem::path png = folder / "photo.png";
    photo.convertToFormat(QImage::Format_RGB888).save(QString::fromStdString(png.string()), "PNG");
    std::printf("source PNG: %.2f MB\n", std::filesystem::file_size(png) / 1e6);
    QtImageConverter converter;
    for (bool lossless : {false, true}) {
        ConversionOptions options;
        options.compression = lossless ? Compression::Lossless : Compression::Jpeg;
        ConversionResult result;
        const double ms = MedianMs(runs, [&] { result = converter.Convert(png, target, options); });
        Row(std::string("PNG file converted, ") + (lossless ? "lossless (as it is)" : "JPEG"), ms,
            result.image.length);
    }
    std::filesystem::remove_all(folder);
    return 0;
}
