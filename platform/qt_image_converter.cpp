#include "platform/qt_image_converter.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QMimeDatabase>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <memory>

#include "platform/encode/picture_encoder.h"
#include "platform/encode/staged_file.h"
#include "platform/system_reason.h"

namespace quirelle {
namespace {

// Decoded pixels (4 bytes each), one converted copy of them (over white,
// or a format the encoder takes), and the encoder's worst-case output.
std::uint64_t EstimatedPeak(std::uint64_t width, std::uint64_t height) {
    const std::uint64_t pixels = width * height;
    return pixels * 4 * 2 + pixels * 3 + 2048;
}

std::string Megapixels(std::uint64_t pixels) {
    const std::uint64_t whole = pixels / 1'000'000;
    if (whole * 1'000'000 == pixels)
        return std::to_string(whole) + " megapixels";
    return std::to_string(pixels) + " pixels";
}

std::string TooLarge(std::uint64_t width, std::uint64_t height, std::uint64_t limit) {
    return "is too large: " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels, the limit is " + Megapixels(limit) + "; scale it down and add it again";
}

std::string ReadFailure(QImageReader::ImageReaderError error) {
    switch (error) {
        case QImageReader::UnsupportedFormatError:
            return "is not a picture format this program can read";
        case QImageReader::InvalidDataError:
            return "cannot be decoded: the picture is damaged or incomplete";
        case QImageReader::DeviceError:
            return "cannot be read: the file is missing or unreadable";
        default:
            return "cannot be decoded";
    }
}

void AddPattern(std::vector<std::string>& patterns, const QString& pattern) {
    const std::string text = pattern.toLower().toStdString();
    for (const auto& known : patterns) {
        if (known == text)
            return;
    }
    patterns.push_back(text);
}

}  // namespace

QtImageConverter::QtImageConverter(std::uint64_t pixelLimit) : m_pixelLimit(pixelLimit) {
    // Up to 8 bytes a pixel (16-bit channels with alpha), in megabytes. The
    // limit is shared by the whole process: only ever raise it, so that a
    // converter with a small limit does not hamper another one.
    const std::uint64_t megabytes = pixelLimit * 8 / (1024 * 1024) + 1;
    const int current = QImageReader::allocationLimit();
    if (current == 0)
        return;  // already unlimited
    if (megabytes > static_cast<std::uint64_t>(INT32_MAX)) {
        QImageReader::setAllocationLimit(0);
    } else if (static_cast<int>(megabytes) > current) {
        QImageReader::setAllocationLimit(static_cast<int>(megabytes));
    }
}

namespace {

// The source opened for reading, or why it cannot be.
struct OpenedSource {
    std::unique_ptr<QFile> file;
    ConversionResult failure;
};

OpenedSource OpenSource(const std::filesystem::path& source) {
    OpenedSource opened;
    // Opened here rather than by name inside Qt, so that every file name
    // works whatever its encoding, and the reason of a failure is known.
    // O_NONBLOCK: a named pipe would otherwise hold the open until some
    // other program writes to it; such files are refused just below.
    const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOMEM) {
            opened.failure = MemoryFailure();
        } else if (error == EMFILE || error == ENFILE) {
            // Too many open files is the run's trouble, not this picture's.
            opened.failure = EnvironmentFailure("cannot be read: " + SystemReason(error), error);
        } else {
            opened.failure =
                PictureFailure(error == ENOENT ? "cannot be read: the file is missing"
                                               : "cannot be read: the file is unreadable (" +
                                                     SystemReason(error) + ")");
        }
        return opened;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        opened.failure = PictureFailure("cannot be read: it is not a regular file");
        return opened;
    }
    opened.file = std::make_unique<QFile>();
    if (!opened.file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        opened.file.reset();
        opened.failure = PictureFailure("cannot be read: the file is missing or unreadable");
    }
    return opened;
}

}  // namespace

ConversionResult QtImageConverter::Convert(const std::filesystem::path& source,
                                           const std::filesystem::path& target,
                                           const ConversionOptions& options) {
    OpenedSource opened = OpenSource(source);
    if (!opened.file)
        return opened.failure;

    QImageReader reader(opened.file.get());
    // A picture named .jpg that holds PNG data, or one without extension,
    // is still read for what it is.
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid()) {
        const auto pixels = static_cast<std::uint64_t>(size.width()) * size.height();
        if (pixels > m_pixelLimit)
            return PictureFailure(TooLarge(size.width(), size.height(), m_pixelLimit));
    }
    const int frameCount = std::max(1, reader.imageCount());
    if (options.frame > 0 && !reader.jumpToImage(options.frame))
        return PictureFailure("has no frame " + std::to_string(options.frame + 1));
    QImage image = reader.read();
    if (image.isNull()) {
        if (!size.isValid() && reader.error() == QImageReader::InvalidDataError) {
            // Some formats only learn their size while decoding; Qt's
            // allocation limit is what stopped a huge one.
            return PictureFailure("cannot be decoded: the picture is damaged, or larger than " +
                                  Megapixels(m_pixelLimit));
        }
        return PictureFailure(ReadFailure(reader.error()));
    }
    const auto pixels = static_cast<std::uint64_t>(image.width()) * image.height();
    if (pixels > m_pixelLimit)
        return PictureFailure(TooLarge(image.width(), image.height(), m_pixelLimit));

    const bool palette = image.format() == QImage::Format_Indexed8 ||
                         image.format() == QImage::Format_Mono ||
                         image.format() == QImage::Format_MonoLSB;
    const double dpiX = image.dotsPerMeterX() * 0.0254;
    const double dpiY = image.dotsPerMeterY() * 0.0254;
    ConversionResult result = EncodePicture(std::move(image), palette, target, options);
    if (result.ok) {
        result.dpiX = dpiX;
        result.dpiY = dpiY;
        result.frameCount = frameCount;
    }
    return result;
}

PictureProbe QtImageConverter::Probe(const std::filesystem::path& source) {
    PictureProbe probe;
    OpenedSource opened = OpenSource(source);
    if (!opened.file) {
        probe.reason = opened.failure.reason;
        return probe;
    }
    QImageReader reader(opened.file.get());
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    if (!reader.canRead()) {
        probe.reason = ReadFailure(reader.error());
        return probe;
    }
    probe.ok = true;
    probe.frameCount = std::max(1, reader.imageCount());
    const QSize size = reader.size();
    if (!size.isValid())
        return probe;
    // The transformation Qt will apply may swap the sides.
    const bool swapped = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    probe.width = static_cast<std::uint32_t>(swapped ? size.height() : size.width());
    probe.height = static_cast<std::uint32_t>(swapped ? size.width() : size.height());
    const auto pixels = static_cast<std::uint64_t>(probe.width) * probe.height;
    if (pixels > m_pixelLimit) {
        probe.ok = false;
        probe.reason = TooLarge(probe.width, probe.height, m_pixelLimit);
        return probe;
    }
    probe.memoryNeeded = EstimatedPeak(probe.width, probe.height);
    return probe;
}

std::vector<FileFilter> QtImageConverter::ReadableFormats() {
    std::vector<FileFilter> filters;
    FileFilter all{"All Images", {}};
    const QMimeDatabase mimes;
    QSet<QByteArray> covered;
    for (const QByteArray& mimeName : QImageReader::supportedMimeTypes()) {
        FileFilter filter;
        const QMimeType mime = mimes.mimeTypeForName(QString::fromLatin1(mimeName));
        const QList<QByteArray> formats = QImageReader::imageFormatsForMimeType(mimeName);
        for (const QByteArray& format : formats) {
            AddPattern(filter.patterns, "*." + QString::fromLatin1(format));
            covered.insert(format);
        }
        if (mime.isValid()) {
            for (const QString& glob : mime.globPatterns())
                AddPattern(filter.patterns, glob);
            filter.description = mime.comment().toStdString();
        }
        // Extensions that the picture-name test counts but the MIME
        // database leaves out; these readers decode such files.
        if (mimeName == "image/bmp")
            AddPattern(filter.patterns, "*.rle");
        if (mimeName == "image/jpeg")
            AddPattern(filter.patterns, "*.jfif");
        if (filter.patterns.empty())
            continue;
        if (filter.description.empty() && !formats.isEmpty()) {
            filter.description = formats.front().toUpper().toStdString();
        }
        if (filter.description.empty())
            filter.description = mimeName.toStdString();
        filters.push_back(std::move(filter));
    }
    // Formats that no MIME type names get an entry of their own.
    for (const QByteArray& format : QImageReader::supportedImageFormats()) {
        if (covered.contains(format))
            continue;
        filters.push_back(
            {format.toUpper().toStdString(), {"*." + format.toLower().toStdString()}});
    }
    for (const auto& filter : filters) {
        for (const auto& pattern : filter.patterns) {
            if (std::find(all.patterns.begin(), all.patterns.end(), pattern) ==
                all.patterns.end()) {
                all.patterns.push_back(pattern);
            }
        }
    }
    filters.insert(filters.begin(), std::move(all));
    return filters;
}

}  // namespace quirelle
