#include "platform/decode/png_decoder.h"

#include <QColorSpace>
#include <QIODevice>
#include <QPointF>

#include <png.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/decode/decode_support.h"
#include "platform/decode/png_inflate.h"

namespace quirelle::decode {
namespace {

// Deflate cannot shrink data more than about 1032 to 1.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

// libpng reports every failure by longjmp. Only plain data lives here, so
// that a jump skips no destructor; the image and the row table belong to the
// caller.
struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    QIODevice* device = nullptr;
    bool outOfMemory = false;
};

void OnError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

png_voidp OnMalloc(png_structp png, png_alloc_size_t size) {
    void* memory = std::malloc(size);
    if (memory == nullptr)
        static_cast<PngReader*>(png_get_error_ptr(png))->outOfMemory = true;
    return memory;
}

void OnFree(png_structp, png_voidp memory) {
    std::free(memory);
}

void OnRead(png_structp png, png_bytep data, png_size_t length) {
    auto* reader = static_cast<PngReader*>(png_get_io_ptr(png));
    if (!ReadExactly(*reader->device, data, length))
        png_error(png, "file ends early");
}

class ReaderScope {
public:
    explicit ReaderScope(QIODevice& device) {
        m_reader.device = &device;
        m_reader.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &m_reader, OnError,
                                                OnWarning, &m_reader, OnMalloc, OnFree);
        if (m_reader.png != nullptr)
            m_reader.info = png_create_info_struct(m_reader.png);
    }
    ~ReaderScope() { png_destroy_read_struct(&m_reader.png, &m_reader.info, nullptr); }
    ReaderScope(const ReaderScope&) = delete;
    ReaderScope& operator=(const ReaderScope&) = delete;

    bool valid() const { return m_reader.png != nullptr && m_reader.info != nullptr; }
    PngReader& reader() { return m_reader; }

private:
    PngReader m_reader;
};

// Reads up to the first image data and sets the transforms that give
// `format`. False when libpng gave up.
bool ReadHeader(PngReader& r) {
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    png_set_read_fn(r.png, &r, OnRead);
    // Pictures that Qt's lenient reader shows must not turn into refusals:
    // small faults in ancillary chunks are passed over.
    png_set_benign_errors(r.png, 1);
    png_set_crc_action(r.png, PNG_CRC_DEFAULT, PNG_CRC_QUIET_USE);
    png_set_user_limits(r.png, 0x7FFFFFFF, 0x7FFFFFFF);
    // libpng takes a chunk's buffer before reading it: a damaged length
    // would otherwise claim gigabytes. No chunk is longer than the file.
    png_set_chunk_malloc_max(
        r.png, static_cast<png_alloc_size_t>(std::max<qint64>(r.device->size(), qint64{1} << 16)));
    // Text is never shown; skipping it also skips inflating zTXt and iTXt.
    static const png_byte kText[] = {'t', 'E', 'X', 't', 0,   'z', 'T', 'X',
                                     't', 0,   'i', 'T', 'X', 't', 0};
    png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_NEVER, kText, 3);
    png_read_info(r.png, r.info);
    return true;
}

struct Layout {
    QImage::Format format = QImage::Format_Invalid;
    int bytesPerPixel = 0;  // at least 1, also for packed bits
    std::size_t rowBytes = 0;  // of a decoded row
    int filterBytes = 0;       // what the row filters take for a pixel
    bool packed = false;       // 1-bit grey, kept as Format_Mono
    bool palette = false;
    bool interlaced = false;
    std::uint64_t rawBytes = 0;  // the filtered rows, before deflate
    bool inflatable = false;     // rows as stored are the image's own
};

Layout Arrange(PngReader& r, bool applyTransforms) {
    Layout layout;
    const png_uint_32 width = png_get_image_width(r.png, r.info);
    const png_uint_32 height = png_get_image_height(r.png, r.info);
    const int depth = png_get_bit_depth(r.png, r.info);
    const int type = png_get_color_type(r.png, r.info);
    const int channels = png_get_channels(r.png, r.info);
    const bool key = png_get_valid(r.png, r.info, PNG_INFO_tRNS) != 0;
    layout.palette = type == PNG_COLOR_TYPE_PALETTE;
    layout.interlaced = png_get_interlace_type(r.png, r.info) != PNG_INTERLACE_NONE;
    layout.rawBytes = static_cast<std::uint64_t>(height) *
                      (1 + (static_cast<std::uint64_t>(width) * channels * depth + 7) / 8);

    const bool wide = depth == 16;
    const bool alpha = key || (type & PNG_COLOR_MASK_ALPHA) != 0;
    const bool gray = (type & PNG_COLOR_MASK_COLOR) == 0 && !layout.palette;
    // A 1-bit grey picture (a scan, a fax) stays one bit a pixel: its rows
    // go to the Group 4 coder as they are stored.
    layout.packed = gray && !alpha && depth == 1;
    if (layout.packed) {
        layout.format = QImage::Format_Mono;
    } else if (gray && !alpha) {
        layout.format = wide ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8;
    } else if (wide) {
        layout.format = alpha ? QImage::Format_RGBA64 : QImage::Format_RGBX64;
    } else {
        layout.format = alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888;
    }
    layout.bytesPerPixel = std::max(1, QImage::toPixelFormat(layout.format).bitsPerPixel() / 8);
    layout.rowBytes = layout.packed ? (std::size_t{width} + 7) / 8
                                    : std::size_t{width} * layout.bytesPerPixel;
    layout.filterBytes = std::max(1, channels * depth / 8);
    layout.inflatable = !layout.interlaced && !key &&
                        ((depth == 8 && (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_RGB ||
                                         type == PNG_COLOR_TYPE_RGB_ALPHA)) ||
                         layout.packed);
    if (!applyTransforms)
        return layout;

    if (layout.palette)
        png_set_palette_to_rgb(r.png);
    if (gray && depth < 8 && !layout.packed)
        png_set_expand_gray_1_2_4_to_8(r.png);
    // libpng compares the colour key at the file's own depth, 16 bits too.
    if (key)
        png_set_tRNS_to_alpha(r.png);
    if (gray && alpha)
        png_set_gray_to_rgb(r.png);
    if (wide && Q_BYTE_ORDER == Q_LITTLE_ENDIAN)
        png_set_swap(r.png);
    if (layout.format == QImage::Format_RGBX64)
        png_set_filler(r.png, 0xFFFF, PNG_FILLER_AFTER);
    if (layout.interlaced)
        png_set_interlace_handling(r.png);
    return layout;
}

QColorSpace ColourSpace(PngReader& r) {
    int intent = 0;
    if (png_get_sRGB(r.png, r.info, &intent))
        return QColorSpace(QColorSpace::SRgb);
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    if (png_get_iCCP(r.png, r.info, &name, &compression, &profile, &length) && length > 0) {
        const QColorSpace space = QColorSpace::fromIccProfile(
            QByteArray(reinterpret_cast<const char*>(profile), static_cast<qsizetype>(length)));
        if (space.isValid())
            return space;
    }
    double fileGamma = 0;
    if (!png_get_gAMA(r.png, r.info, &fileGamma) || fileGamma <= 0)
        return {};
    const float gamma = static_cast<float>(1.0 / fileGamma);
    const bool nearSrgbCurve = std::abs(gamma - 2.2f) < 0.02f;
    double wx, wy, rx, ry, gx, gy, bx, by;
    if (png_get_cHRM(r.png, r.info, &wx, &wy, &rx, &ry, &gx, &gy, &bx, &by)) {
        // Many writers state sRGB this way (gAMA 0.45455 with sRGB's
        // primaries) rather than with an sRGB chunk.
        auto near = [](double a, double b) { return std::abs(a - b) < 0.005; };
        if (nearSrgbCurve && near(wx, 0.3127) && near(wy, 0.3290) && near(rx, 0.64) &&
            near(ry, 0.33) && near(gx, 0.30) && near(gy, 0.60) && near(bx, 0.15) && near(by, 0.06))
            return {};
        const QColorSpace space(QPointF(wx, wy), QPointF(rx, ry), QPointF(gx, gy), QPointF(bx, by),
                                QColorSpace::TransferFunction::Gamma, gamma);
        if (space.isValid())
            return space;
    }
    // Without primaries, a gamma this close to sRGB's curve is taken as sRGB
    // (as viewers do), sparing the converter a pass over the pixels.
    if (nearSrgbCurve)
        return {};
    return QColorSpace(QColorSpace::Primaries::SRgb, gamma);
}

void ReadResolution(PngReader& r, DecodedPicture& picture) {
    png_uint_32 x = 0, y = 0;
    int unit = 0;
    if (png_get_pHYs(r.png, r.info, &x, &y, &unit) && unit == PNG_RESOLUTION_METER && x > 0 &&
        y > 0) {
        picture.dpiX = x * 0.0254;
        picture.dpiY = y * 0.0254;
    }
}

bool ReadRows(PngReader& r, png_bytepp rows) {
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    png_read_image(r.png, rows);
    png_read_end(r.png, nullptr);
    return true;
}

std::size_t RowBytes(PngReader& r) {
    if (setjmp(png_jmpbuf(r.png)))
        return 0;
    png_read_update_info(r.png, r.info);
    return png_get_rowbytes(r.png, r.info);
}

// libpng writes each row straight into the image's line. False when it
// gave up (or memory ran out: see r.outOfMemory); a null image when the
// image could not be allocated.
bool ReadWithLibpng(PngReader& r, const Layout& layout, png_uint_32 width, png_uint_32 height,
                    QImage& image) {
    std::vector<png_bytep> rows;
    try {
        image = QImage(static_cast<int>(width), static_cast<int>(height), layout.format);
        if (image.isNull())
            return true;
        rows.resize(height);
    } catch (const std::bad_alloc&) {
        image = QImage();
        return true;
    }
    const std::size_t rowBytes = RowBytes(r);
    if (rowBytes == 0 || rowBytes > static_cast<std::size_t>(image.bytesPerLine()))
        return false;
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = image.scanLine(static_cast<int>(y));
    return ReadRows(r, rows.data());
}

}  // namespace

HeaderInfo ProbePng(QIODevice& device) {
    if (!device.seek(0))
        return HeaderRefused(kUnreadable);
    ReaderScope scope(device);
    if (!scope.valid())
        return HeaderRefused(kNoMemory);
    PngReader& r = scope.reader();
    if (!ReadHeader(r))
        return HeaderRefused(r.outOfMemory ? kNoMemory : kDamaged);
    HeaderInfo info;
    info.ok = true;
    info.width = png_get_image_width(r.png, r.info);
    info.height = png_get_image_height(r.png, r.info);
    const auto layout = Arrange(r, false);
    info.bytesPerPixel = layout.bytesPerPixel;
    info.format = layout.format;
    // The common PNGs are inflated as they are read, a small piece at a
    // time, and the check of a lossless copy holds only its pieces; the
    // file's size, counted beside the rows all the same, is the margin
    // for the encoders' own buffers (a 100 MP picture to JPEG holds 3.10
    // bytes a pixel against 4.22 counted). libpng's own reading of the
    // others holds less.
    if (layout.inflatable) {
        info.workingBytesPerPixel = static_cast<double>(device.size()) /
                                    std::max<double>(1, double(info.width) * info.height);
    }
    const int type = png_get_color_type(r.png, r.info);
    info.oneBit = type == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(r.png, r.info) == 1;
    info.palette = type == PNG_COLOR_TYPE_PALETTE;
    return info;
}

DecodeResult DecodePng(QIODevice& device, std::uint64_t pixelLimit) {
    if (!device.seek(0))
        return Refused(kUnreadable);
    const auto fileBytes = static_cast<std::uint64_t>(device.size());
    ReaderScope scope(device);
    if (!scope.valid())
        return OutOfMemory();
    PngReader& r = scope.reader();
    if (!ReadHeader(r))
        return r.outOfMemory ? OutOfMemory() : Damaged();

    const png_uint_32 width = png_get_image_width(r.png, r.info);
    const png_uint_32 height = png_get_image_height(r.png, r.info);
    const Layout layout = Arrange(r, true);
    DecodeResult result =
        CheckSize(width, height, pixelLimit, fileBytes, layout.rawBytes / kMaxDeflateRatio);
    if (!result.ok)
        return result;

    QImage& image = result.picture.image;
    const InflatedRows inflated =
        layout.inflatable
            ? InflatePngRows(device, static_cast<int>(width), static_cast<int>(height),
                             layout.rowBytes, layout.filterBytes, layout.format, image)
            : InflatedRows::NotTaken;
    if (inflated == InflatedRows::NoMemory)
        return OutOfMemory();
    if (inflated == InflatedRows::NotTaken && !ReadWithLibpng(r, layout, width, height, image))
        return r.outOfMemory ? OutOfMemory() : Damaged();
    if (image.isNull())
        return OutOfMemory();
    // Grey level 0 is black, 1 white.
    if (layout.packed)
        image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});

    image.setColorSpace(ColourSpace(r));
    ReadResolution(r, result.picture);
    result.picture.palette = layout.palette;
    result.ok = true;
    return result;
}

}  // namespace quirelle::decode
