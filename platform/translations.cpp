/*
 * Loads Qt's translator and the program's own for one locale, installs those that were found and
 * takes them out again at the end. The two flags keep installing and removing in step.
 */
#include "platform/translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>

namespace quirelle {

QString TranslationsFolder() {
    // From /usr/bin this leads to /usr/share/quirelle/translations, whatever the working folder
    // is.
    return QDir(QCoreApplication::applicationDirPath())
        .absoluteFilePath(QStringLiteral("../share/quirelle/translations"));
}

Translations::Translations(const QLocale& locale) {
    // Qt's own texts first: ours, installed after, are looked in first.
    m_qtFound = m_qt.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (m_qtFound)
        QCoreApplication::installTranslator(&m_qt);
    m_ownFound = m_own.load(locale, QStringLiteral("quirelle"), QStringLiteral("_"),
                            TranslationsFolder());
    if (m_ownFound)
        QCoreApplication::installTranslator(&m_own);
}

Translations::~Translations() {
    if (m_ownFound)
        QCoreApplication::removeTranslator(&m_own);
    if (m_qtFound)
        QCoreApplication::removeTranslator(&m_qt);
}

}  // namespace quirelle
