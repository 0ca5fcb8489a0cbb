// The programs speak the user's language: the locale (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG, as Qt reads them) chooses the translation of the
// program's own texts and of Qt's (the buttons and dialogs it draws).
#pragma once

#include <QLocale>
#include <QString>
#include <QTranslator>

namespace quirelle {

// Where the program's translations are: share/quirelle/translations
// beside the program's own folder, which holds for the build tree (bin/)
// as for any install prefix (/usr/bin, /usr/local/bin).
QString TranslationsFolder();

// The translators for one locale, installed while the object lives: the
// program stays in English where there is no translation. Make it after
// the application object and before any text is shown.
class Translations {
public:
    explicit Translations(const QLocale& locale = QLocale());
    ~Translations();
    Translations(const Translations&) = delete;
    Translations& operator=(const Translations&) = delete;

    // Whether the program's own texts have a translation for the locale
    // (English needs none).
    bool found() const { return m_ownFound; }

private:
    QTranslator m_qt;
    QTranslator m_own;
    bool m_qtFound = false;
    bool m_ownFound = false;
};

}  // namespace quirelle
