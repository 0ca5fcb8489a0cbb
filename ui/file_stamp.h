// What tells that a file changed since it was read: its modification time
// and size. Caches of what was read from a picture keep it beside the
// result and read the file again when it no longer matches.
#pragma once

#include <QDateTime>
#include <QFileInfo>
#include <QString>

namespace quirelle {

struct FileStamp {
    QDateTime modified;
    qint64 size = -1;  // -1: the file does not exist
    bool operator==(const FileStamp&) const = default;
};

// Safe on any thread.
inline FileStamp StampOf(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    return {info.lastModified(), info.size()};
}

}  // namespace quirelle
