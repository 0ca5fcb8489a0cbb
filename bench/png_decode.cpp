// Times the PNG decoders on the pictures given: the libpng path behind
// DecodePicture against Qt's own PNG reader. Prints the median time per
// picture for each, over every picture and run. Run by bench/run.sh.
//
//   quirelle_png_decode_bench RUNS PICTURE.png...
#include <QCoreApplication>
#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/decode/picture_decoder.h"

namespace {

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

template <typename Decode>
double TimeMs(const char* path, Decode decode) {
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot open %s\n", path);
        std::exit(1);
    }
    const auto start = std::chrono::steady_clock::now();
    if (!decode(file)) {
        std::fprintf(stderr, "cannot decode %s\n", path);
        std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s RUNS PICTURE.png...\n", argv[0]);
        return 2;
    }
    const int runs = std::max(1, std::atoi(argv[1]));
    std::vector<double> ours, qt;
    for (int run = 0; run < runs; ++run) {
        for (int i = 2; i < argc; ++i) {
            ours.push_back(TimeMs(argv[i], [](QFile& file) {
                return quirelle::DecodePicture(file, 0, 100'000'000).ok;
            }));
            qt.push_back(TimeMs(argv[i], [](QFile& file) {
                QImageReader reader(&file, "png");
                return !reader.read().isNull();
            }));
        }
    }
    std::printf("%.1f %.1f\n", Median(ours), Median(qt));
    return 0;
}
