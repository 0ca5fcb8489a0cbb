#include "tests/platform/decode_test_support.h"

#include <QBuffer>
#include <QFile>

#include <zlib.h>
#include <algorithm>
#include <cstdlib>

namespace quirelle::testing {

DecodeResult DecodeBytes(const QByteArray& bytes, int frame, std::uint64_t pixelLimit) {
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return DecodePicture(buffer, frame, pixelLimit);
}

HeaderInfo ProbeBytes(const QByteArray& bytes) {
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return ProbePictureHeader(buffer);
}

QByteArray ReadFixture(const std::filesystem::path& file) {
    QFile in(QString::fromStdString(file.string()));
    EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << file;
    return in.readAll();
}

QByteArray Saved(const QImage& image, const char* format) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return data;
}

bool Run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

QColor OnWhite(const QImage& image, int x, int y) {
    const QColor c = image.pixelColor(x, y);
    const double a = c.alphaF();
    auto over = [a](double v) { return static_cast<int>(std::lround((v * a + (1 - a)) * 255)); };
    return QColor(over(c.redF()), over(c.greenF()), over(c.blueF()));
}

::testing::AssertionResult Near(QColor actual, QColor expected, int tolerance) {
    const int d = std::max({std::abs(actual.red() - expected.red()),
                            std::abs(actual.green() - expected.green()),
                            std::abs(actual.blue() - expected.blue())});
    if (d <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got (" << actual.red() << ", " << actual.green() << ", " << actual.blue()
           << "), expected (" << expected.red() << ", " << expected.green() << ", "
           << expected.blue() << ")";
}

QByteArray BigEndian32(std::uint32_t value) {
    QByteArray out;
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(static_cast<char>((value >> shift) & 0xFF));
    return out;
}

QByteArray PngChunk(const char* type, const QByteArray& data) {
    QByteArray body = QByteArray(type, 4) + data;
    const auto crc =
        crc32(0, reinterpret_cast<const Bytef*>(body.constData()), static_cast<uInt>(body.size()));
    return BigEndian32(static_cast<std::uint32_t>(data.size())) + body +
           BigEndian32(static_cast<std::uint32_t>(crc));
}

}  // namespace quirelle::testing
