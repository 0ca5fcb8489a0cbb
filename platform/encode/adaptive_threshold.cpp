#include "platform/encode/adaptive_threshold.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace quirelle {
namespace {

// Sauvola's constants for printed text: how much the spread lowers the
// threshold below the mean, and the largest spread of 8-bit samples.
constexpr double kK = 0.2;
constexpr double kR = 128.0;

// Resolutions below this are a camera's default, not the page's.
constexpr double kLeastPageDpi = 100;
constexpr double kMostDpi = 2400;
constexpr double kPageInches = 11;
constexpr int kSmallestWindow = 15;
constexpr int kLargestWindow = 255;

}  // namespace

int ThresholdWindow(int width, int height, double dpi) {
    if (!(dpi >= kLeastPageDpi && dpi <= kMostDpi))
        dpi = std::max(width, height) / kPageInches;
    const int side =
        std::clamp(static_cast<int>(std::lround(dpi / 8)), kSmallestWindow, kLargestWindow);
    return side | 1;
}

QImage AdaptiveThreshold(const QImage& grey, int window) {
    const int width = grey.width();
    const int height = grey.height();
    QImage out(width, height, QImage::Format_Mono);
    if (out.isNull() || grey.format() != QImage::Format_Grayscale8)
        return {};
    out.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    const int radius = std::max(1, window / 2);

    // Sums of the samples and of their squares down each column over the
    // rows of the window, moved down a row at a time; across the row the
    // window's sums are moved along the columns the same way.
    std::vector<std::uint32_t> columnSum(static_cast<std::size_t>(width), 0);
    std::vector<std::uint64_t> columnSquares(static_cast<std::size_t>(width), 0);
    const auto addRow = [&](int y, int sign) {
        const uchar* line = grey.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = line[x];
            if (sign > 0) {
                columnSum[x] += v;
                columnSquares[x] += v * v;
            } else {
                columnSum[x] -= v;
                columnSquares[x] -= v * v;
            }
        }
    };
    for (int y = 0; y < std::min(radius, height); ++y)
        addRow(y, 1);
    for (int y = 0; y < height; ++y) {
        if (y + radius < height)
            addRow(y + radius, 1);
        if (y - radius - 1 >= 0)
            addRow(y - radius - 1, -1);
        const int rows = std::min(height - 1, y + radius) - std::max(0, y - radius) + 1;
        const uchar* line = grey.constScanLine(y);
        uchar* bits = out.scanLine(y);
        std::fill(bits, bits + out.bytesPerLine(), 0);
        std::uint64_t sum = 0;
        std::uint64_t squares = 0;
        for (int x = 0; x < std::min(radius, width); ++x) {
            sum += columnSum[x];
            squares += columnSquares[x];
        }
        for (int x = 0; x < width; ++x) {
            if (x + radius < width) {
                sum += columnSum[x + radius];
                squares += columnSquares[x + radius];
            }
            if (x - radius - 1 >= 0) {
                sum -= columnSum[x - radius - 1];
                squares -= columnSquares[x - radius - 1];
            }
            const int columns = std::min(width - 1, x + radius) - std::max(0, x - radius) + 1;
            const double count = static_cast<double>(rows) * columns;
            const double mean = static_cast<double>(sum) / count;
            const double variance =
                std::max(0.0, static_cast<double>(squares) / count - mean * mean);
            const double threshold = mean * (1 + kK * (std::sqrt(variance) / kR - 1));
            if (line[x] <= threshold)
                bits[x / 8] |= static_cast<uchar>(0x80 >> (x % 8));
        }
    }
    return out;
}

}  // namespace quirelle
