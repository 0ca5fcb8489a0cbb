#include "ui/thumbnail_loader.h"

#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QPointer>
#include <algorithm>

#include "job/picture_class.h"
#include "platform/decode/picture_decoder.h"
#include "platform/message_texts.h"
#include "platform/qt_image_converter.h"
#include "platform/qt_paths.h"

namespace quirelle {

namespace {

// Two threads: one long decode (a HEIC, a big PNG) does not hold up the
// photo the user stopped at next.
constexpr int kDecodeThreads = 2;
// Small copies of a few dozen photos.
constexpr int kCacheKilobytes = 64 * 1024;

QSize ScaledToFit(QSize size, int maxSide) {
    if (size.width() <= maxSide && size.height() <= maxSide)
        return size;
    return size.scaled(maxSide, maxSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

PreviewPicture Unshown(QString reason) {
    PreviewPicture picture;
    picture.reason = std::move(reason);
    return picture;
}

// The stored pixels, for a JPEG whose bytes the PDF keeps: the page matrix
// turns them as a viewer turns the embedded JPEG.
PreviewPicture LoadKeptJpeg(const QString& path, const PictureClass& found, int maxSide) {
    PreviewPicture picture;
    picture.geometry = {found.width, found.height, found.dpiX, found.dpiY, found.orientation};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Unshown(QObject::tr("The file cannot be opened."));
    QImageReader reader(&file, "jpeg");
    reader.setAutoTransform(false);
    // libjpeg decodes at 1/2, 1/4 or 1/8 of the size straight from the DCT
    // data, so the full picture is never held.
    reader.setScaledSize(ScaledToFit(QSize(int(std::min<std::uint32_t>(found.width, 65535)),
                                           int(std::min<std::uint32_t>(found.height, 65535))),
                                     maxSide));
    picture.pixels = reader.read();
    if (picture.pixels.isNull())
        return Unshown(QObject::tr("The picture cannot be decoded."));
    return picture;
}

PreviewPicture LoadConverted(const QString& path, int maxSide) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Unshown(QObject::tr("The file cannot be opened."));
    // A JPEG 2000 is decoded at the resolution level nearest the copy's
    // size, the others whole.
    DecodeResult decoded = DecodePictureSmall(file, maxSide, QtImageConverter::kDefaultPixelLimit);
    if (!decoded.ok) {
        PreviewPicture unshown =
            Unshown(QObject::tr("The file %1.").arg(FromUtf8(ReasonText(decoded.reason))));
        // Short of memory the picture may still be good.
        if (decoded.failure == DecodeFailure::Picture)
            unshown.unreadable = decoded.reason;
        return unshown;
    }
    QImage& image = decoded.picture.image;
    PreviewPicture picture;
    picture.geometry = {decoded.picture.width, decoded.picture.height, decoded.picture.dpiX,
                        decoded.picture.dpiY, 1};
    const QSize small = ScaledToFit(image.size(), maxSide);
    picture.pixels = small == image.size()
                         ? std::move(image)
                         : image.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The converter turns every picture into sRGB; so does the preview, on
    // the small copy.
    if (picture.pixels.colorSpace().isValid() &&
        picture.pixels.colorSpace() != QColorSpace(QColorSpace::SRgb))
        picture.pixels.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
    return picture;
}

}  // namespace

PreviewPicture LoadPreviewPicture(const QString& path, int maxSide, ImageConverter& converter) {
    const PictureClass found = ClassifyPicture(ToPath(path), Compression::Auto, converter);
    switch (found.handling) {
        case PictureHandling::None:
            return Unshown(QObject::tr("The file %1.").arg(FromUtf8(ReasonText(found.reason))));
        case PictureHandling::KeptAsIs:
            return LoadKeptJpeg(path, found, maxSide);
        case PictureHandling::KeptGroup4:
        case PictureHandling::KeptJpeg2000:
        case PictureHandling::Converted:
        case PictureHandling::Lossless:
        case PictureHandling::OneBit:
            break;
    }
    return LoadConverted(path, maxSide);
}

ThumbnailLoader::ThumbnailLoader(ImageConverter& converter, int maxSide, QObject* parent)
    : QObject(parent), m_converter(converter), m_maxSide(std::max(1, maxSide)) {
    m_pool.setMaxThreadCount(kDecodeThreads);
    m_cache.setMaxCost(kCacheKilobytes);
}

ThumbnailLoader::~ThumbnailLoader() {
    m_pool.clear();
    m_pool.waitForDone();
}

std::optional<PreviewPicture> ThumbnailLoader::Request(const QString& path) {
    if (const Entry* entry = m_cache.object(path); entry && entry->stamp == StampOf(path))
        return entry->picture;
    if (m_pending.contains(path))
        return std::nullopt;
    m_pending.insert(path);
    QPointer<ThumbnailLoader> self(this);
    ImageConverter* converter = &m_converter;
    const int maxSide = m_maxSide;
    m_pool.start([self, path, maxSide, converter] {
        const FileStamp stamp = StampOf(path);
        const PreviewPicture picture = LoadPreviewPicture(path, maxSide, *converter);
        QMetaObject::invokeMethod(
            self.data(),
            [self, path, stamp, picture] {
                if (self)
                    self->Store(path, stamp, picture);
            },
            Qt::QueuedConnection);
    });
    return std::nullopt;
}

void ThumbnailLoader::Store(const QString& path, const FileStamp& stamp,
                            const PreviewPicture& picture) {
    m_pending.remove(path);
    const qsizetype kilobytes = picture.pixels.sizeInBytes() / 1024 + 1;
    m_cache.insert(path, new Entry{stamp, picture}, kilobytes);
    if (picture.unreadable)
        emit FoundUnreadable(path, picture.unreadable);
    emit Loaded(path);
}

void ThumbnailLoader::DropQueued() {
    // A request already decoding still lands in the cache; those that never
    // started are forgotten and start anew when asked for again.
    m_pool.clear();
    m_pending.clear();
}

void ThumbnailLoader::WaitForIdle() {
    m_pool.waitForDone();
}

}  // namespace quirelle
