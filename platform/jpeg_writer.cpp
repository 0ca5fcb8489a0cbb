#include "platform/jpeg_writer.h"

#include <turbojpeg.h>
#include <QImage>
#include <QtEndian>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <vector>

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

ConversionResult TooLarge(int width, int height) {
    Reason reason(ReasonId::TooLargeForJpeg);
    reason.width = static_cast<std::uint64_t>(width);
    reason.height = static_cast<std::uint64_t>(height);
    reason.number = kMaxJpegSide;
    return PictureFailure(std::move(reason));
}

// What an encoder's return `rc` leaves: the JPEG it wrote in `output`
// (which this frees), staged at `target`, or why there is none.
ConversionResult Finish(void* handle, int rc, unsigned char* output, unsigned long outputSize,
                        int width, int height, int components, const FileAt& target) {
    std::unique_ptr<unsigned char, TjBufferDeleter> jpeg(output);
    if (rc != 0) {
        const std::string message = tjGetErrorStr2(handle);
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
    result.image.width = static_cast<std::uint32_t>(width);
    result.image.height = static_cast<std::uint32_t>(height);
    result.image.filter = PdfImageFilter::Dct;
    result.image.components = components;
    result.image.bitsPerComponent = 8;
    result.image.length = outputSize;
    return result;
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
    if (image.width() > kMaxJpegSide || image.height() > kMaxJpegSide)
        return TooLarge(image.width(), image.height());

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
    const int rc = tjCompress2(handle.get(), source->constBits(), source->width(),
                               static_cast<int>(source->bytesPerLine()), source->height(),
                               pixelFormat, &output, &outputSize, subsampling,
                               std::clamp(settings.quality, 1, 100), 0);
    return Finish(handle.get(), rc, output, outputSize, source->width(), source->height(),
                  gray ? 1 : 3, target);
}

ConversionResult WriteJpegPlanes(const JpegPlanes& planes, const FileAt& target, int quality) {
    if (planes.width > kMaxJpegSide || planes.height > kMaxJpegSide)
        return TooLarge(planes.width, planes.height);
    if (planes.width <= 0 || planes.height <= 0 || planes.chromaShiftX > 1 ||
        planes.chromaShiftY > planes.chromaShiftX)
        return PictureFailure(ReasonId::NoPixels);
    const unsigned char* data[3] = {planes.data[0], planes.data[1], planes.data[2]};
    int strides[3];
    for (int c = 0; c < 3; ++c)
        strides[c] = static_cast<int>(planes.stride[c]);
    std::vector<unsigned char> luma;
    std::vector<unsigned char> chroma[2];
    // The encoder reads the luma plane to a whole number of chroma
    // samples: an odd side needs one more column or row, the last one
    // repeated, as libjpeg repeats the picture's edge.
    const int paddedWidth = tjPlaneWidth(0, planes.width, TJSAMP_420);
    const int paddedHeight = tjPlaneHeight(0, planes.height, TJSAMP_420);
    if (paddedWidth != planes.width || paddedHeight != planes.height) {
        luma.resize(static_cast<std::size_t>(paddedWidth) * static_cast<std::size_t>(paddedHeight));
        for (int y = 0; y < paddedHeight; ++y) {
            const unsigned char* from =
                planes.data[0] + std::min(y, planes.height - 1) * planes.stride[0];
            unsigned char* to = luma.data() + static_cast<std::size_t>(y) * paddedWidth;
            std::memcpy(to, from, static_cast<std::size_t>(planes.width));
            std::fill(to + planes.width, to + paddedWidth, from[planes.width - 1]);
        }
        data[0] = luma.data();
        strides[0] = paddedWidth;
    }
    // 4:4:4 and 4:2:2 chroma averaged down to 4:2:0 as libjpeg's own
    // downsampling does it (an edge repeated, the rounding alternating), so
    // that the JPEG is the one its RGB would have given.
    if (planes.chromaShiftY == 0) {
        const int chromaWidth = (planes.width + 1) / 2;
        const int chromaHeight = (planes.height + 1) / 2;
        const int sourceWidth = (planes.width + planes.chromaShiftX) >> planes.chromaShiftX;
        for (int c = 0; c < 2; ++c) {
            std::vector<unsigned char>& half = chroma[c];
            half.resize(static_cast<std::size_t>(chromaWidth) * chromaHeight);
            for (int y = 0; y < chromaHeight; ++y) {
                const unsigned char* top = planes.data[c + 1] + 2 * y * planes.stride[c + 1];
                const unsigned char* bottom =
                    planes.data[c + 1] +
                    std::min(2 * y + 1, planes.height - 1) * planes.stride[c + 1];
                unsigned char* to = half.data() + static_cast<std::size_t>(y) * chromaWidth;
                for (int x = 0; x < chromaWidth; ++x) {
                    if (planes.chromaShiftX == 1) {
                        to[x] = static_cast<unsigned char>((top[x] + bottom[x] + (x & 1)) >> 1);
                    } else {
                        const int left = 2 * x;
                        const int right = std::min(left + 1, sourceWidth - 1);
                        to[x] = static_cast<unsigned char>(
                            (top[left] + top[right] + bottom[left] + bottom[right] + 1 + (x & 1)) >>
                            2);
                    }
                }
            }
            data[c + 1] = half.data();
            strides[c + 1] = chromaWidth;
        }
    }
    std::unique_ptr<void, TjHandleDeleter> handle(tjInitCompress());
    if (!handle)
        return MemoryFailure();
    unsigned char* output = nullptr;
    unsigned long outputSize = 0;
    const int rc = tjCompressFromYUVPlanes(handle.get(), data, planes.width, strides, planes.height,
                                           TJSAMP_420, &output, &outputSize,
                                           std::clamp(quality, 1, 100), 0);
    return Finish(handle.get(), rc, output, outputSize, planes.width, planes.height, 3, target);
}

}  // namespace quirelle
