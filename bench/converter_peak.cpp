// The memory one conversion really holds, beside what the converter's probe
// expects it to hold: the conversions' budget is only as good as those
// estimates. Run once per picture (the peak of a process only grows):
//
//   quirelle_converter_peak [--lossless] PICTURE
//
// prints the picture's pixels, the estimate and the measured peak growth,
// each also in bytes a pixel.
#include <QCoreApplication>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/message_texts.h"
#include "platform/qt_image_converter.h"

namespace {

// A field of /proc/self/status in bytes ("VmHWM", "VmRSS").
long long StatusBytes(const char* key) {
    std::ifstream status("/proc/self/status");
    const std::string prefix = std::string(key) + ":";
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, prefix.size(), prefix) == 0)
            return std::atoll(line.c_str() + prefix.size()) * 1024;
    }
    return -1;
}

// Brings the peak down to what is resident now, so that the growth below
// is the conversion's alone.
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bool lossless = false;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--lossless") == 0) {
        lossless = true;
        first = 2;
    }
    if (argc != first + 1) {
        std::fprintf(stderr, "usage: %s [--lossless] PICTURE\n", argv[0]);
        return 2;
    }
    const std::filesystem::path source = argv[first];
    const std::filesystem::path target = std::filesystem::temp_directory_path() /
                                         ("quirelle-peak-" + std::to_string(::getpid()) + ".jpg");
    quirelle::QtImageConverter converter;
    const quirelle::PictureProbe probe = converter.Probe(source);
    if (!probe.ok) {
        std::fprintf(stderr, "%s %s\n", argv[first], quirelle::ReasonText(probe.reason).c_str());
        return 1;
    }
    quirelle::ConversionOptions options;
    options.compression = lossless ? quirelle::Compression::Lossless : quirelle::Compression::Jpeg;
    ResetPeak();
    const long long before = StatusBytes("VmRSS");
    const quirelle::ConversionResult result = converter.Convert(source, target, options);
    const long long peak = StatusBytes("VmHWM");
    std::filesystem::remove(target);
    if (!result.ok) {
        std::fprintf(stderr, "%s %s\n", argv[first], quirelle::ReasonText(result.reason).c_str());
        return 1;
    }
    const double pixels = double(probe.width) * probe.height;
    const double estimate = double(lossless                   ? probe.losslessMemoryNeeded
                                   : probe.planesMemoryNeeded ? probe.planesMemoryNeeded
                                                              : probe.memoryNeeded);
    const long long held = peak - before;
    std::printf("%-40s %6.1f MP  estimate %7.1f MB (%4.2f B/px)  held %7.1f MB (%4.2f B/px)\n",
                source.filename().c_str(), pixels / 1e6, estimate / 1e6, estimate / pixels,
                held / 1e6, held / pixels);
    return 0;
}
