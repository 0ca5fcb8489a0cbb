/*
 * Turns a document's name into a URL to open, looking on the disk at each call, so a file
 * installed later is found.
 */
#include "ui/doc_links.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace quirelle {

QString DocumentUrl(const QString& programDir, const QString& name, const QString& repositoryPath) {
    const QString local = QDir(programDir).filePath("../share/doc/quirelle/" + name);
    // Made absolute first, since a relative programDir would otherwise give a URL with a relative
    // path.
    if (QFileInfo::exists(local))
        return QUrl::fromLocalFile(QFileInfo(local).absoluteFilePath()).toString();
    return QStringLiteral(QUIRELLE_HOMEPAGE_URL "/blob/main/") + repositoryPath;
}

QString ReadmeUrl() {
    return DocumentUrl(QCoreApplication::applicationDirPath(), "README.md", "README.md");
}

QString PdfExplainerUrl() {
    return DocumentUrl(QCoreApplication::applicationDirPath(), "how-pdf-is-made.html",
                       "docs/how-pdf-is-made.html");
}

}  // namespace quirelle
