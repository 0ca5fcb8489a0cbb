/*
 * Helpers for the decoder tests: they feed bytes to the decoder through an in-memory device, make
 * HEIC, JPEG XL and PNG data, and compare colours with a tolerance. Quadrants() is the common test
 * picture; Heic() and Jxl() can encode it with an orientation and a profile, and ShowsQuadrants()
 * checks that a decoded picture shows it under a given transform. Failures inside the encoders are
 * recorded as test failures and do not stop the helper.
 */
#include "tests/platform/decode_test_support.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QRectF>

#include <jxl/encode.h>
#include <libheif/heif.h>
#include <zlib.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace quirelle::testing {

DecodeResult DecodeBytes(const QByteArray& bytes, int frame, std::uint64_t pixelLimit) {
    // QBuffer wants a pointer to a non-const array. The copy is declared before the buffer and so
    // outlives it.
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
    // A file that does not open is recorded as a failure, but the helper goes on and returns no
    // bytes.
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
    // The command goes through the shell as it stands, so callers must quote what needs it. The
    // redirection silences only the last command if several are joined.
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

QColor OnWhite(const QImage& image, int x, int y) {
    const QColor c = image.pixelColor(x, y);
    const double a = c.alphaF();
    // Blends one channel with white: 0 at alpha 0.2 gives 0.8 * 255 = 204. Alpha 0 gives 255
    // whatever the colour.
    auto over = [a](double v) { return static_cast<int>(std::lround((v * a + (1 - a)) * 255)); };
    return QColor(over(c.redF()), over(c.greenF()), over(c.blueF()));
}

// With scale 4, pixel (2, 2) of the result is read from (10, 10) of the drawing. Rows or columns
// that do not fill a block are dropped by the division.
QImage BlockMiddles(const QImage& drawn, int scale) {
    QImage page(drawn.width() / scale, drawn.height() / scale, QImage::Format_RGB32);
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            page.setPixel(x, y, drawn.pixel(x * scale + scale / 2, y * scale + scale / 2));
    return page;
}

::testing::AssertionResult Near(QColor actual, QColor expected, int tolerance) {
    // The largest difference in one channel decides, not the sum; alpha is not compared.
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
    // Four different colours on a picture that is not square, so each quarter turn or mirroring
    // gives a result that can be told from the others. Every block is 32 x 16.
    QImage image(64, 32, QImage::Format_RGB32);
    // Away from the primaries, so that a colour space changes every block.
    const QColor colours[2][2] = {{QColor(200, 60, 50), QColor(60, 170, 80)},
                                  {QColor(50, 80, 190), QColor(220, 200, 70)}};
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
    // A picture without a colour space is compared by its stored values; one with a space is first
    // brought to sRGB, the terms in which Quadrants() is expected.
    if (picture.colorSpace().isValid())
        actual.convertToColorSpace(QColorSpace::SRgb);
    // Comes before the pixels are read, as the points below are worked out for the expected size.
    if (actual.size() != expected.size()) {
        return ::testing::AssertionFailure()
               << "size " << actual.width() << " x " << actual.height() << ", expected "
               << expected.width() << " x " << expected.height();
    }
    // The centres of the four blocks, wherever the transform put them.
    for (const QPoint centre : {QPoint(16, 8), QPoint(48, 8), QPoint(16, 24), QPoint(48, 24)}) {
        // transformed() moves its result so that the corner is at (0, 0), and the subtraction does
        // the same for the point. Under a quarter turn clockwise (16.5, 8.5) maps to (-8.5, 16.5)
        // and the corner to (-32, 0), which leaves about (23.5, 16.5) in the 32 x 64 result.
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

QByteArray AdobeRgbProfile() {
    return QColorSpace(QColorSpace::AdobeRgb).iccProfile();
}

namespace {

// Callback for heif_context_write: `user` is the QByteArray passed there, and each piece is added
// at its end.
heif_error Append(heif_context*, const void* data, size_t size, void* user) {
    static_cast<QByteArray*>(user)->append(static_cast<const char*>(data),
                                           static_cast<qsizetype>(size));
    return {heif_error_Ok, heif_suberror_Unspecified, ""};
}

}  // namespace

QByteArray Heic(const QImage& picture, int orientation, const QByteArray& icc) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    std::unique_ptr<heif_context, void (*)(heif_context*)> context(heif_context_alloc(),
                                                                   heif_context_free);
    heif_image* raw = nullptr;
    EXPECT_EQ(heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB,
                                heif_chroma_interleaved_RGB, &raw)
                  .code,
              heif_error_Ok);
    std::unique_ptr<heif_image, void (*)(const heif_image*)> image(raw, heif_image_release);
    heif_image_add_plane(image.get(), heif_channel_interleaved, rgb.width(), rgb.height(), 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    // Copied row by row because libheif's stride and QImage's line length may be padded
    // differently; only the width * 3 bytes of pixels are taken.
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(plane + y * stride, rgb.constScanLine(y), static_cast<size_t>(rgb.width()) * 3);
    if (!icc.isEmpty())
        heif_image_set_raw_color_profile(image.get(), "prof", icc.constData(),
                                         static_cast<size_t>(icc.size()));
    heif_encoder* encoder = nullptr;
    EXPECT_EQ(
        heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &encoder).code,
        heif_error_Ok);
    heif_encoder_set_lossy_quality(encoder, 95);
    // Keeps colour at full resolution, so that block edges do not bleed into each other. The
    // coding is still lossy, and comparisons need a tolerance.
    heif_encoder_set_parameter(encoder, "chroma", "444");
    std::unique_ptr<heif_encoding_options, void (*)(heif_encoding_options*)> options(
        heif_encoding_options_alloc(), heif_encoding_options_free);
    // The pixels are handed over unturned and the file states how to show them: 6 means a quarter
    // turn clockwise.
    options->image_orientation = static_cast<heif_orientation>(orientation);
    EXPECT_EQ(
        heif_context_encode_image(context.get(), image.get(), encoder, options.get(), nullptr).code,
        heif_error_Ok);
    // The encoder is a plain pointer and not held by a unique_ptr, so it is released by hand once
    // the picture is encoded.
    heif_encoder_release(encoder);
    QByteArray out;
    heif_writer writer{1, Append};
    EXPECT_EQ(heif_context_write(context.get(), &writer, &out).code, heif_error_Ok);
    return out;
}

QByteArray Jxl(const QImage& picture, int orientation, const QByteArray& icc) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    std::unique_ptr<JxlEncoder, void (*)(JxlEncoder*)> encoder(JxlEncoderCreate(nullptr),
                                                               JxlEncoderDestroy);
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = static_cast<uint32_t>(rgb.width());
    info.ysize = static_cast<uint32_t>(rgb.height());
    info.bits_per_sample = 8;
    info.num_color_channels = 3;
    // Lossless coding needs this: the samples are kept in the profile's own colour space and not
    // converted to the codec's internal one.
    info.uses_original_profile = JXL_TRUE;
    info.orientation = static_cast<JxlOrientation>(orientation);
    EXPECT_EQ(JxlEncoderSetBasicInfo(encoder.get(), &info), JXL_ENC_SUCCESS);
    // The colour encoding has to follow the basic info and precede the frame, so one of the two
    // branches must run here.
    if (icc.isEmpty()) {
        JxlColorEncoding srgb;
        JxlColorEncodingSetToSRGB(&srgb, JXL_FALSE);
        JxlEncoderSetColorEncoding(encoder.get(), &srgb);
    } else {
        EXPECT_EQ(JxlEncoderSetICCProfile(encoder.get(),
                                          reinterpret_cast<const uint8_t*>(icc.constData()),
                                          static_cast<size_t>(icc.size())),
                  JXL_ENC_SUCCESS);
    }
    // The settings belong to the encoder and are freed with it.
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder.get(), nullptr);
    JxlEncoderSetFrameLossless(settings, JXL_TRUE);
    // The last field is a row alignment, not a stride. Rounding a row up to a multiple of
    // bytesPerLine gives exactly bytesPerLine: for 31 pixels, 93 becomes 96.
    const JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN,
                                static_cast<size_t>(rgb.bytesPerLine())};
    EXPECT_EQ(JxlEncoderAddImageFrame(settings, &format, rgb.constBits(),
                                      static_cast<size_t>(rgb.sizeInBytes())),
              JXL_ENC_SUCCESS);
    // Tells the encoder that no more frames come; without it the output would not be finished.
    JxlEncoderCloseInput(encoder.get());
    QByteArray out(4096, '\0');
    size_t used = 0;
    for (;;) {
        // Worked out anew each round, since the resize below may move the buffer. The encoder
        // advances `next`, and `used` keeps the count across the move.
        auto* next = reinterpret_cast<uint8_t*>(out.data()) + used;
        size_t room = static_cast<size_t>(out.size()) - used;
        const JxlEncoderStatus status = JxlEncoderProcessOutput(encoder.get(), &next, &room);
        used = static_cast<size_t>(next - reinterpret_cast<uint8_t*>(out.data()));
        if (status != JXL_ENC_NEED_MORE_OUTPUT) {
            EXPECT_EQ(status, JXL_ENC_SUCCESS);
            break;
        }
        out.resize(out.size() * 2);
    }
    out.truncate(static_cast<qsizetype>(used));
    return out;
}

// Highest byte first, as PNG stores its numbers: 11811 is 0x2E23 and gives 00 00 2E 23.
QByteArray BigEndian32(std::uint32_t value) {
    QByteArray out;
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(static_cast<char>((value >> shift) & 0xFF));
    return out;
}

QByteArray PngChunk(const char* type, const QByteArray& data) {
    // The type must have four characters. The CRC covers type and data, while the length counts
    // the data alone, so an empty IEND has length 0 and still a CRC over its name.
    QByteArray body = QByteArray(type, 4) + data;
    const auto crc =
        crc32(0, reinterpret_cast<const Bytef*>(body.constData()), static_cast<uInt>(body.size()));
    return BigEndian32(static_cast<std::uint32_t>(data.size())) + body +
           BigEndian32(static_cast<std::uint32_t>(crc));
}

}  // namespace quirelle::testing
