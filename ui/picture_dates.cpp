#include "ui/picture_dates.h"

#include <QFileInfo>
#include <exiv2/exiv2.hpp>

#include "platform/qt_paths.h"

namespace quirelle {

namespace {

void PrepareExiv2() {
    static const bool prepared = [] {
        // Its warnings about odd files are no news for the user.
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
#ifdef EXV_ENABLE_BMFF
        Exiv2::enableBMFF(true);
#endif
        return true;
    }();
    (void)prepared;
}

}  // namespace

QDateTime FileTime(const QString& path) {
    const QFileInfo info(path);
    return info.exists() ? info.lastModified() : QDateTime();
}

QDateTime DateTaken(const QString& path) {
    PrepareExiv2();
    // exiv2 reports every failure by an exception; here each one means
    // only that the picture tells no date.
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(ToPath(path).string());
        if (image.get()) {
            image->readMetadata();
            const Exiv2::ExifData& exif = image->exifData();
            const auto it = exif.findKey(Exiv2::ExifKey("Exif.Photo.DateTimeOriginal"));
            if (it != exif.end()) {
                const QDateTime taken = QDateTime::fromString(
                    QString::fromStdString(it->toString()).trimmed(), "yyyy:MM:dd HH:mm:ss");
                if (taken.isValid())
                    return taken;
            }
        }
    } catch (const std::exception&) {
    }
    return FileTime(path);
}

}  // namespace quirelle
