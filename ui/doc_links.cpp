#include "ui/doc_links.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace quirelle {

QString DocumentUrl(const QString& programDir, const QString& installedName,
                    const QString& sourcePath) {
    const QString installed = QDir(programDir).filePath("../share/doc/quirelle/" + installedName);
    if (QFileInfo::exists(installed))
        return QUrl::fromLocalFile(QFileInfo(installed).absoluteFilePath()).toString();
    const QString source = QDir(QStringLiteral(QUIRELLE_SOURCE_DIR)).filePath(sourcePath);
    return QUrl::fromLocalFile(QFileInfo(source).absoluteFilePath()).toString();
}

QString ReadmeUrl() {
    return DocumentUrl(QCoreApplication::applicationDirPath(), "README.md", "README.md");
}

QString PdfExplainerUrl() {
    return DocumentUrl(QCoreApplication::applicationDirPath(), "how-pdf-is-made.html",
                       "docs/how-pdf-is-made.html");
}

}  // namespace quirelle
