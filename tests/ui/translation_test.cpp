// The dialog in German: its menus, its buttons, its help window and Qt's
// own buttons follow the locale once the translations are installed.
#include <QAction>
#include <QDialogButtonBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include "platform/translations.h"
#include "res/resource_ids.h"
#include "tests/ui/ui_test_support.h"
#include "tests/ui/ui_tests.h"
#include "ui/dlg_help.h"
#include "ui/help_entries.h"

namespace quirelle::testing {

class TranslationTest : public QObject {
    Q_OBJECT

private slots:
    void theMenusAndButtonsSpeakTheLocalesLanguage() {
        const Translations german(QLocale(QStringLiteral("de_DE.UTF-8")));
        QVERIFY(german.found());
        DialogFixture f;
        auto* bar = f.dlg().findChild<QMenuBar*>("IDR_MENU_MAIN");
        QVERIFY(bar);
        QStringList titles;
        for (QAction* menu : bar->actions())
            titles << menu->text();
        QCOMPARE(titles, (QStringList{"&Datei", "&Bearbeiten", "&Ansicht", "&Hilfe"}));
        QStringList file;
        for (QAction* action : bar->actions().front()->menu()->actions())
            if (!action->isSeparator())
                file << action->text();
        QCOMPARE(file.mid(0, 4), (QStringList{"Bilder &anhängen...", "Bilder &einfügen...",
                                             "Bild &löschen", "Liste lee&ren"}));
        QVERIFY(file.contains("PD&F erstellen\tSchaltfläche OK "));
        QCOMPARE(f.dlg().findChild<QRadioButton*>("IDC_RADIO_PORTRAIT")->text(),
                 QString("Hochformat"));
        QCOMPARE(f.dlg().findChild<QPushButton*>("IDCANCEL")->text(), QString("Abbrechen"));
        // Qt's own buttons come from Qt's translation.
        QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Save);
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QString("Abbrechen"));
        QCOMPARE(buttons.button(QDialogButtonBox::Save)->text(), QString("Speichern"));
    }

    // The help window's first rows are the old table's, found by its
    // words: shown in German, they still run their commands.
    void translatedHelpRowsRunTheirCommands() {
        const Translations german(QLocale(QStringLiteral("de_DE.UTF-8")));
        const std::vector<HelpRow> rows = HelpRows();
        QVERIFY(rows.size() > 11);
        QCOMPARE(rows[0].control, QString("Datei->Bilder anhängen..."));
        QCOMPARE(rows[0].action, QString("Bilder an die Liste anhängen"));
        QCOMPARE(rows[0].command, res::ID_FILE_APPEND_IMAGES);
        QCOMPARE(rows[8].command, res::ID_APP_ABOUT);
        QCOMPARE(rows[9].control, QString("Schaltfläche 'Hochformat'"));
        QCOMPARE(rows[9].command, res::IDC_RADIO_PORTRAIT);
    }

    // Without a translation for the locale the program stays English.
    void anotherLanguageStaysEnglish() {
        const Translations none(QLocale(QStringLiteral("fi_FI.UTF-8")));
        QVERIFY(!none.found());
        DialogFixture f;
        auto* bar = f.dlg().findChild<QMenuBar*>("IDR_MENU_MAIN");
        QCOMPARE(bar->actions().front()->text(), QString("&File"));
    }
};

static RegisterUiTest<TranslationTest> registered;

}  // namespace quirelle::testing

#include "translation_test.moc"
