// The times the list can be sorted by: when a photo was taken and when its
// file was last written.
#pragma once

#include <QDateTime>
#include <QString>

namespace quirelle {

// The EXIF DateTimeOriginal of the picture (JPEG, TIFF, PNG, WebP, HEIF
// and the other formats exiv2 reads), taken as local time; the file's
// time when it has none or it cannot be read.
QDateTime DateTaken(const QString& path);

// The file's modification time; an invalid time for a missing file, which
// sorts first.
QDateTime FileTime(const QString& path);

}  // namespace quirelle
