#include "tests/platform/decode_test_support.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QRectF>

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

QImage Quadrants() {
    QImage image(64, 32, QImage::Format_RGB32);
    const QColor colours[2][2] = {{Qt::red, Qt::green}, {Qt::blue, Qt::yellow}};
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x)
            image.setPixelColor(x, y, colours[y / 16][x / 32]);
    }
    return image;
}

::testing::AssertionResult ShowsQuadrants(const QImage& picture, const QTransform& transform,
                                          int tolerance) {
    const QImage expected = Quadrants().transformed(transform);
    QImage actual = picture.convertToFormat(QImage::Format_ARGB32);
    if (picture.colorSpace().isValid())
        actual.convertToColorSpace(QColorSpace::SRgb);
    if (actual.size() != expected.size()) {
        return ::testing::AssertionFailure()
               << "size " << actual.width() << " x " << actual.height() << ", expected "
               << expected.width() << " x " << expected.height();
    }
    // The centres of the four blocks, wherever the transform put them.
    for (const QPoint centre : {QPoint(16, 8), QPoint(48, 8), QPoint(16, 24), QPoint(48, 24)}) {
        const QPoint at = transform.map(QPointF(centre) + QPointF(0.5, 0.5)).toPoint() -
                          transform.mapRect(QRectF(0, 0, 64, 32)).topLeft().toPoint();
        const QPoint p(std::min(at.x(), expected.width() - 1),
                       std::min(at.y(), expected.height() - 1));
        auto near = Near(actual.pixelColor(p), expected.pixelColor(p), tolerance);
        if (!near)
            return near << " at " << p.x() << ", " << p.y();
    }
    return ::testing::AssertionSuccess();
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
