#include "platform/jpeg_writer.h"

#include <turbojpeg.h>
#include <QImage>
#include <QtEndian>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/system_reason.h"

namespace quirelle {
namespace {

constexpr int kQuality = 75;
// libjpeg refuses larger frames (JPEG_MAX_DIMENSION).
constexpr int kMaxJpegSide = 65500;

JpegWriteResult Failure(std::string reason) {
    return {false, std::move(reason)};
}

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
    return image.depth() <= 8 && image.isGrayscale();
}

// Writes all of `bytes` to `fd`; false with errno set on failure.
bool WriteAll(int fd, const unsigned char* bytes, size_t count) {
    while (count > 0) {
        ssize_t written = ::write(fd, bytes, count);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0) {
            errno = EIO;
            return false;
        }
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

JpegWriteResult WriteAtomically(const unsigned char* bytes, size_t count,
                                const std::filesystem::path& target) {
    std::filesystem::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        return Failure("its JPEG copy cannot be created in " + folder.string() + ": " +
                       SystemReason(errno));
    }
    bool written = WriteAll(fd, bytes, count);
    int error = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && ::rename(pattern.c_str(), target.c_str()) != 0) {
        written = false;
        error = errno;
    }
    if (!written) {
        ::unlink(pattern.c_str());
        return Failure("its JPEG copy cannot be written to " + folder.string() + ": " +
                       SystemReason(error));
    }
    return {true, {}};
}

}  // namespace

JpegWriteResult WriteJpegFile(const QImage& image, const std::filesystem::path& target) {
    if (image.isNull())
        return Failure("it holds no pixels");
    if (image.width() > kMaxJpegSide || image.height() > kMaxJpegSide) {
        return Failure("is too large for a JPEG page: " + std::to_string(image.width()) + " x " +
                       std::to_string(image.height()) + " pixels, a side may have at most " +
                       std::to_string(kMaxJpegSide));
    }

    QImage converted;
    const QImage* source = &image;
    int pixelFormat = TurboPixelFormat(image.format());
    if (pixelFormat < 0) {
        const bool gray = image.format() == QImage::Format_Grayscale16 || IsGrayPalette(image);
        converted = image.convertToFormat(gray ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
        if (converted.isNull())
            return Failure("cannot be converted: there is not enough memory");
        source = &converted;
        pixelFormat = TurboPixelFormat(converted.format());
    }

    std::unique_ptr<void, TjHandleDeleter> handle(tjInitCompress());
    if (!handle)
        return Failure("cannot be encoded as JPEG: the encoder could not start");
    unsigned char* output = nullptr;
    unsigned long outputSize = 0;
    const int subsampling = pixelFormat == TJPF_GRAY ? TJSAMP_GRAY : TJSAMP_420;
    const int rc = tjCompress2(handle.get(), source->constBits(), source->width(),
                               static_cast<int>(source->bytesPerLine()), source->height(),
                               pixelFormat, &output, &outputSize, subsampling, kQuality, 0);
    std::unique_ptr<unsigned char, TjBufferDeleter> jpeg(output);
    if (rc != 0) {
        return Failure(std::string("cannot be encoded as JPEG: ") + tjGetErrorStr2(handle.get()));
    }
    return WriteAtomically(jpeg.get(), outputSize, target);
}

}  // namespace quirelle
