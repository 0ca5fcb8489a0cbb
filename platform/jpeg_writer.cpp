#include "platform/jpeg_writer.h"

#include <turbojpeg.h>
#include <QImage>
#include <QtEndian>

#include <algorithm>
#include <cctype>
#include <memory>

#include "platform/colour.h"
#include "platform/encode/staged_file.h"

namespace quirelle {
namespace {

struct TjHandleDeleter {
    void operator()(void* handle) const { tjDestroy(handle); }
};
struct TjBufferDeleter {
    void operator()(unsigned char* buffer) const { tjFree(buffer); }
};

// The libjpeg-turbo pixel layout of the QImage formats it can take as they
// are, so the common decoder outputs are encoded without a copy.
// -1: the image has to be converted first.
int TurboPixelFormat(QImage::Format format) {
    switch (format) {
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32:
        case QImage::Format_ARGB32_Premultiplied:
            // 0xAARRGGBB words: B, G, R, A in memory on little-endian machines.
            return Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TJPF_BGRX : TJPF_XRGB;
        case QImage::Format_RGBX8888:
        case QImage::Format_RGBA8888:
        case QImage::Format_RGBA8888_Premultiplied:
            return TJPF_RGBX;
        case QImage::Format_RGB888:
            return TJPF_RGB;
        case QImage::Format_BGR888:
            return TJPF_BGR;
        case QImage::Format_Grayscale8:
            return TJPF_GRAY;
        default:
            return -1;
    }
}

bool IsGrayPalette(const QImage& image) {
    // Only palette images are judged: for direct-colour ones isGrayscale()
    // scans every pixel, which costs more than encoding three components.
    // Qt calls no 1-bit image grey, whatever its two colours.
    if (image.depth() == 1) {
        const QList<QRgb> table = image.colorTable();
        return table.size() == 2 &&
               std::all_of(table.begin(), table.end(), [](QRgb c) { return qIsGray(c); });
    }
    return image.depth() <= 8 && image.isGrayscale();
}

}  // namespace

int JpegCopyBytesPerPixel(int format) {
    const auto f = static_cast<QImage::Format>(format);
    if (TurboPixelFormat(f) >= 0)
        return 0;
    return f == QImage::Format_Grayscale16 ? 1 : 4;
}

ConversionResult WriteJpegFile(const QImage& image, const FileAt& target,
                               const JpegSettings& settings) {
    if (image.isNull())
        return PictureFailure(ReasonId::NoPixels);
    if (image.width() > kMaxJpegSide || image.height() > kMaxJpegSide) {
        Reason reason(ReasonId::TooLargeForJpeg);
        reason.width = static_cast<std::uint64_t>(image.width());
        reason.height = static_cast<std::uint64_t>(image.height());
        reason.number = kMaxJpegSide;
        return PictureFailure(std::move(reason));
    }

    QImage converted;
    const QImage* source = &image;
    int pixelFormat = TurboPixelFormat(image.format());
    if (pixelFormat < 0) {
        const bool gray = image.format() == QImage::Format_Grayscale16 || IsGrayPalette(image);
        converted = gray ? GreyImage(image) : image.convertToFormat(QImage::Format_RGB32);
        if (converted.isNull())
            return MemoryFailure();
        source = &converted;
        pixelFormat = TurboPixelFormat(converted.format());
    }

    std::unique_ptr<void, TjHandleDeleter> handle(tjInitCompress());
    if (!handle)
        return MemoryFailure();
    unsigned char* output = nullptr;
    unsigned long outputSize = 0;
    const bool gray = pixelFormat == TJPF_GRAY;
    const int subsampling = gray ? TJSAMP_GRAY : settings.fullChroma ? TJSAMP_444 : TJSAMP_420;
    const int quality = std::clamp(settings.quality, 1, 100);
    const int rc = tjCompress2(handle.get(), source->constBits(), source->width(),
                               static_cast<int>(source->bytesPerLine()), source->height(),
                               pixelFormat, &output, &outputSize, subsampling, quality, 0);
    std::unique_ptr<unsigned char, TjBufferDeleter> jpeg(output);
    if (rc != 0) {
        const std::string message = tjGetErrorStr2(handle.get());
        // libjpeg says "Insufficient memory", TurboJPEG "Memory allocation
        // failure": neither is the picture's fault.
        std::string lower = message;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (lower.find("memory") != std::string::npos)
            return MemoryFailure();
        Reason reason(ReasonId::NotEncoded);
        reason.detail = message;
        return PictureFailure(std::move(reason));
    }
    ConversionResult result = WriteStagedFile(jpeg.get(), outputSize, target);
    if (!result.ok)
        return result;
    result.image.width = static_cast<std::uint32_t>(source->width());
    result.image.height = static_cast<std::uint32_t>(source->height());
    result.image.filter = PdfImageFilter::Dct;
    result.image.components = gray ? 1 : 3;
    result.image.bitsPerComponent = 8;
    result.image.length = outputSize;
    return result;
}

}  // namespace quirelle
