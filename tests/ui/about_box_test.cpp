// The About box's texts and its links, which open through the desktop.
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include "platform/qt_paths.h"
#include "tests/ui/ui_test_support.h"
#include "tests/ui/ui_tests.h"
#include "ui/about_dlg.h"
#include "ui/doc_links.h"

namespace quirelle::testing {

namespace {

// The address between the quotes of the label's link; the 6 is the length of href=" itself. For <a
// href="x"> the start is 3 + 6 = 9 and the closing quote is at 10, so one character is taken. The
// label must hold such a link.
QString Href(QLabel* link) {
    const QString text = link->text();
    const int start = text.indexOf("href=\"") + 6;
    return text.mid(start, text.indexOf('"', start) - start);
}

}  // namespace

// Qt Test runs each private slot as a separate test, and each builds its own dialogs, so no state
// passes from one to the next.
class AboutBoxTest : public QObject {
    Q_OBJECT

private slots:
    void textsAndLinks() {
        RecordingShell shell;
        ScriptedPrompts prompts;
        CAboutDlg about(shell, prompts);
        QCOMPARE(about.windowTitle(), QString("About QuirelleDlg"));
        QCOMPARE(about.findChild<QLabel*>("IDC_STATIC_VERSION")->text(),
                 QString("Quirelle, Version 1.0"));
        // The build's version, as the package and --version give it.
        QCOMPARE(about.findChild<QLabel*>("IDC_STATIC_VERSION")->toolTip(),
                 QString("quirelle " QUIRELLE_VERSION));
        // Only a last part that is exactly zero is dropped: 1.2.0 shortens to 1.2, while 2.0.10
        // keeps both its middle zero and the one that ends its 10.
        QCOMPARE(AboutVersionText("1.0.1"), QString("Quirelle, Version 1.0.1"));
        QCOMPARE(AboutVersionText("1.2.0"), QString("Quirelle, Version 1.2"));
        QCOMPARE(AboutVersionText("2.0.10"), QString("Quirelle, Version 2.0.10"));
        // These two letters are Cyrillic, hence fromUtf8; a Latin OK looks the same but would not
        // compare equal.
        QCOMPARE(about.findChild<QPushButton*>("IDOK")->text(), QString::fromUtf8("ОК"));
        QVERIFY(about.findChild<QLabel*>("IDC_STATIC_NOTICE")
                    ->text()
                    .startsWith("Copyright (c) 2026 The Quirelle project"));
        QVERIFY(about.findChild<QLabel*>("IDC_STATIC_CREDIT")->text().endsWith(':'));
        QCOMPARE(about.findChild<QLabel*>("IDC_STATIC_LICENCE")->text(), QString("Lisence"));

        auto* licence = about.findChild<QLabel*>("IDC_LINK_LICENCE");
        auto* readme = about.findChild<QLabel*>("IDC_LINK_WEBSITE");
        auto* article = about.findChild<QLabel*>("IDC_LINK_ARTICLE");
        QCOMPARE(Href(licence), QString("https://opensource.org/license/mit"));
        // Our own documents: files that are there.
        for (QLabel* local : {readme, article}) {
            // A web address fails here, so this test needs both documents on the disk of the
            // machine that runs it.
            const QUrl url(Href(local));
            QVERIFY2(url.isLocalFile() && QFileInfo::exists(url.toLocalFile()),
                     qPrintable(Href(local)));
        }
        QVERIFY(Href(readme).endsWith("README.md"));
        QVERIFY(Href(article).endsWith("how-pdf-is-made.html"));

        // Emitting the signal stands in for a click, without having to find the link's place
        // inside the label. The shell must then hold these three addresses in this order and no
        // others.
        for (QLabel* link : {licence, readme, article})
            emit link->linkActivated(Href(link));
        QCOMPARE(shell.urls,
                 (std::vector<std::string>{Href(licence).toStdString(), Href(readme).toStdString(),
                                           Href(article).toStdString()}));
    }

    void everyControlShowsItsWholeText() {
        for (int points : {0, 16}) {
            // Declared before the dialog, so the font scope is there while the dialog is built and
            // measured, and ends only after the dialog is destroyed.
            FontScope font(points);
            RecordingShell shell;
            ScriptedPrompts prompts;
            CAboutDlg about(shell, prompts);
            // An empty string means no fault; otherwise the text becomes the failure message.
            const QString fault = LayoutFault(&about);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
    }

    void installedDocumentsComeFirst() {
        TempDir prefix;
        std::filesystem::create_directories(prefix.path() / "bin");
        std::filesystem::create_directories(prefix.path() / "share/doc/quirelle");
        // Only the README is written, so one prefix serves both cases: a document that is found
        // and one that is missing.
        WriteFileBytes(prefix.path() / "share/doc/quirelle/README.md", {'#'});
        const QString bin = FromPath(prefix.path() / "bin");
        // The lookup is given the bin folder and must reach share/doc/quirelle beside it, wherever
        // the prefix lies. The second argument is the name in that folder; the third is the path
        // used for the web copy, which is why the article's has docs/ in front.
        QCOMPARE(DocumentUrl(bin, "README.md", "README.md"),
                 QUrl::fromLocalFile(FromPath(prefix.path() / "share/doc/quirelle/README.md"))
                     .toString());
        // Not there: the project's web copy, never a path of the build.
        QCOMPARE(
            DocumentUrl(bin, "how-pdf-is-made.html", "docs/how-pdf-is-made.html"),
            QString("https://github.com/quirelle/quirelle/blob/main/docs/how-pdf-is-made.html"));
    }

    void okAndEscapeClose() {
        RecordingShell shell;
        {
            // exec() blocks until the box closes, so the watcher has to exist before it is called.
            // The enclosing block ends this watcher before the next one is made, leaving one alive
            // for each exec().
            AboutWatcher watcher([](QWidget* box) {
                // OK ends it here; the watcher's Esc then finds it gone.
                box->findChild<QPushButton*>("IDOK")->click();
            });
            ScriptedPrompts prompts;
            CAboutDlg first(shell, prompts);
            QCOMPARE(first.exec(), int(QDialog::Accepted));
        }
        // With no callback to press OK, the watcher's Esc is what closes the box, and the result
        // is Rejected.
        AboutWatcher escape;
        ScriptedPrompts prompts;
        CAboutDlg second(shell, prompts);
        QCOMPARE(second.exec(), int(QDialog::Rejected));
        // Confirms that the watcher saw exactly one box, the second dialog.
        QCOMPARE(escape.opened, 1);
    }
};

static RegisterUiTest<AboutBoxTest> registered;

}  // namespace quirelle::testing

#include "about_box_test.moc"
