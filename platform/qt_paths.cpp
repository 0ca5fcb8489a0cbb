/*
 * Both path directions go through QFile's byte encoding, so they rely on std::filesystem::path
 * holding narrow characters, as it does on POSIX systems.
 */
#include "platform/qt_paths.h"

#include <QFile>

namespace quirelle {

std::filesystem::path ToPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString FromPath(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace quirelle
