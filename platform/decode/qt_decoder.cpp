#include "platform/decode/qt_decoder.h"

#include <QIODevice>
#include <QImageReader>

#include <new>
#include <vector>

#include "pdf/jpeg_frame.h"
#include "platform/decode/decode_support.h"

namespace quirelle::decode {
namespace {

Reason ReadFailure(QImageReader::ImageReaderError error) {
    switch (error) {
        case QImageReader::UnsupportedFormatError:
            return kUnreadableFormat;
        case QImageReader::InvalidDataError:
            return kDamaged;
        case QImageReader::DeviceError:
            return kUnreadable;
        default:
            return ReasonId::NotDecoded;
    }
}

bool IsIcon(const QByteArray& format) {
    return format == "ico" || format == "cur";
}

// An icon file holds one picture at several sizes; the page shows the
// largest, and of those the deepest.
int BestIconImage(QImageReader& reader) {
    int best = 0;
    std::uint64_t bestPixels = 0;
    int bestDepth = -1;
    const int count = reader.imageCount();
    for (int i = 0; i < count; ++i) {
        if (!reader.jumpToImage(i))
            break;
        const QSize size = reader.size();
        if (!size.isValid())
            continue;
        const auto pixels = static_cast<std::uint64_t>(size.width()) * size.height();
        const QImage::Format format = reader.imageFormat();
        const int depth = format > QImage::Format_Invalid && format < QImage::NImageFormats
                              ? QImage::toPixelFormat(format).bitsPerPixel()
                              : 0;
        if (pixels > bestPixels || (pixels == bestPixels && depth > bestDepth)) {
            best = i;
            bestPixels = pixels;
            bestDepth = depth;
        }
    }
    return best;
}

// Qt gives every image it reads its default resolution when the file states
// none; that value cannot be told from a file that states it.
double StatedDpi(int dotsPerMetre, int defaultDotsPerMetre) {
    return dotsPerMetre == defaultDotsPerMetre ? 0 : DotsPerInch(dotsPerMetre);
}

// Qt hands GIF frames over already expanded to RGB.
bool IsPalettePicture(const QByteArray& fileFormat, QImage::Format format) {
    return fileFormat == "gif" || format == QImage::Format_Indexed8 ||
           format == QImage::Format_Mono || format == QImage::Format_MonoLSB;
}

// Moves the reader to frame `frame`; formats that cannot jump (GIF) are read
// through the frames before it, which also composes an animation's frames
// the way it is shown.
bool MoveToFrame(QImageReader& reader, int frame) {
    if (frame == 0 || reader.jumpToImage(frame))
        return true;
    for (int i = 0; i < frame; ++i) {
        if (reader.read().isNull())
            return false;
    }
    return true;
}

int FrameCount(QImageReader& reader) {
    if (IsIcon(reader.format()))
        return 1;
    const int count = reader.imageCount();
    return count > 1 ? count : 1;
}

bool StartsAsJpeg(QIODevice& device) {
    if (!device.seek(0))
        return false;
    const QByteArray head = device.peek(3);
    return head.size() == 3 && static_cast<unsigned char>(head[0]) == 0xFF &&
           static_cast<unsigned char>(head[1]) == 0xD8 &&
           static_cast<unsigned char>(head[2]) == 0xFF;
}

// A JPEG's EXIF orientation as this program reads it everywhere: Qt's
// reader takes one stored as a SHORT only, and writers also store LONG and
// SLONG ones. 0 for a file that is no JPEG or whose headers do not tell.
int JpegOrientation(QIODevice& device) {
    if (!StartsAsJpeg(device))
        return 0;
    const JpegFileReader read = [&device](std::uint64_t at, unsigned char* bytes,
                                          std::size_t count) -> std::int64_t {
        if (!device.seek(static_cast<qint64>(at)))
            return -1;
        return device.read(reinterpret_cast<char*>(bytes), static_cast<qint64>(count));
    };
    JpegFrame frame;
    std::vector<unsigned char> prefix;
    JpegFrameStatus status = JpegFrameStatus::NeedMore;
    if (!ReadJpegFileFrame(read, static_cast<std::uint64_t>(device.size()), frame, prefix,
                           status) ||
        status != JpegFrameStatus::Found)
        return 0;
    return frame.orientation;
}

// Qt turns pictures by what their files say, except a JPEG, which is
// turned by `jpegOrientation` after decoding (see JpegOrientation).
void ChooseTransform(QImageReader& reader, int jpegOrientation) {
    reader.setAutoTransform(jpegOrientation == 0);
}

bool TurnsAQuarter(QImageReader& reader, int jpegOrientation) {
    return jpegOrientation != 0
               ? jpegOrientation >= 5
               : (reader.transformation() & QImageIOHandler::TransformationRotate90);
}

void ChooseFormat(QImageReader& reader, const char* format) {
    if (format) {
        reader.setFormat(format);
        reader.setAutoDetectImageFormat(false);
    } else {
        reader.setDecideFormatFromContent(true);
    }
}

}  // namespace

HeaderInfo ProbeWithQt(QIODevice& device, const char* qtFormat) {
    const int jpegOrientation = JpegOrientation(device);
    if (!device.seek(0))
        return HeaderRefused(kUnreadable);
    QImageReader reader(&device);
    ChooseFormat(reader, qtFormat);
    ChooseTransform(reader, jpegOrientation);
    if (!reader.canRead())
        return HeaderRefused(ReadFailure(reader.error()));
    HeaderInfo info;
    info.ok = true;
    info.frameCount = FrameCount(reader);
    if (IsIcon(reader.format()))
        reader.jumpToImage(BestIconImage(reader));
    QSize size = reader.size();
    // A JPEG's size is in its headers: without it they are damaged, and
    // the conversion would only say so later.
    if (!size.isValid() && StartsAsJpeg(device))
        return HeaderRefused(ReadFailure(QImageReader::InvalidDataError));
    if (size.isValid()) {
        // A transform that turns the picture a quarter swaps its sides.
        if (TurnsAQuarter(reader, jpegOrientation))
            size.transpose();
        info.width = static_cast<std::uint32_t>(size.width());
        info.height = static_cast<std::uint32_t>(size.height());
    }
    // Only a header that parsed tells its pixel format: Qt 6.4's JPEG
    // reader leaves the format it reports unset when the headers fail (a
    // file cut off before its picture data), and looking it up then reads
    // outside Qt's table of formats.
    const QImage::Format format = size.isValid() ? reader.imageFormat() : QImage::Format_Invalid;
    if (format > QImage::Format_Invalid && format < QImage::NImageFormats) {
        const int bits = QImage::toPixelFormat(format).bitsPerPixel();
        info.bytesPerPixel = bits >= 8 ? bits / 8 : 1;
        info.oneBit = format == QImage::Format_Mono || format == QImage::Format_MonoLSB;
        info.palette = format == QImage::Format_Indexed8;
        info.format = format;
    }
    // Qt's readers decode through buffers of their own (a WebP's or a
    // GIF's canvas) and turn the picture into a copy: one more picture.
    info.workingBytesPerPixel = info.bytesPerPixel;
    return info;
}

DecodeResult DecodeWithQt(QIODevice& device, int frame, std::uint64_t pixelLimit,
                          const char* qtFormat) {
    const int jpegOrientation = JpegOrientation(device);
    if (!device.seek(0))
        return Refused(kUnreadable);
    const qint64 fileBytes = device.size();
    QImageReader reader(&device);
    ChooseFormat(reader, qtFormat);
    ChooseTransform(reader, jpegOrientation);
    if (!reader.canRead())
        return Refused(ReadFailure(reader.error()));
    const QByteArray fileFormat = reader.format();
    const int frameCount = FrameCount(reader);
    if (frame < 0 || frame >= frameCount)
        return NoSuchFrame(frame);
    if (IsIcon(reader.format())) {
        if (!reader.jumpToImage(BestIconImage(reader)))
            return Damaged();
    } else if (!MoveToFrame(reader, frame)) {
        return Refused(ReadFailure(reader.error()));
    }

    const QSize size = reader.size();
    // A JPEG's size is in its frame header: without one it is damaged,
    // whatever size it might have had.
    if (!size.isValid() && jpegOrientation == 0 && StartsAsJpeg(device))
        return Damaged();
    if (size.isValid()) {
        DecodeResult checked = CheckSize(size.width(), size.height(), pixelLimit,
                                         static_cast<std::uint64_t>(fileBytes),
                                         LeastFileBytes(size.width(), size.height()));
        if (!checked.ok)
            return checked;
        // Qt reports a failed pixel allocation as damaged data; trying the
        // allocation first tells the two apart.
        if (QImage(size, QImage::Format_ARGB32).isNull())
            return OutOfMemory();
    }

    DecodeResult result;
    try {
        result.picture.image = reader.read();
    } catch (const std::bad_alloc&) {
        return OutOfMemory();
    }
    QImage& image = result.picture.image;
    if (!image.isNull() && jpegOrientation > 1) {
        image = Upright(image, jpegOrientation);
        if (image.isNull())
            return OutOfMemory();
    }
    if (image.isNull()) {
        if (!size.isValid() && reader.error() == QImageReader::InvalidDataError) {
            // Some formats only learn their size while decoding; Qt's
            // allocation limit is what stopped a huge one.
            Reason reason(ReasonId::DamagedOrLarge);
            reason.limit = pixelLimit;
            return Refused(reason);
        }
        return Refused(ReadFailure(reader.error()));
    }
    DecodeResult checked =
        CheckSize(image.width(), image.height(), pixelLimit, static_cast<std::uint64_t>(fileBytes),
                  LeastFileBytes(image.width(), image.height()));
    if (!checked.ok)
        return checked;

    const QImage plain(1, 1, QImage::Format_RGB32);
    result.picture.dpiX = StatedDpi(image.dotsPerMeterX(), plain.dotsPerMeterX());
    result.picture.dpiY = StatedDpi(image.dotsPerMeterY(), plain.dotsPerMeterY());
    result.picture.frameCount = frameCount;
    result.picture.palette = IsPalettePicture(fileFormat, image.format());
    result.ok = true;
    return result;
}

}  // namespace quirelle::decode
