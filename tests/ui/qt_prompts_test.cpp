// The Qt prompts: message boxes with the program's caption and the right
// icon, the Save As and open dialogs set up as asked.
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "platform/qt_paths.h"
#include "platform/widgets/qt_prompts.h"
#include "tests/ui/ui_test_support.h"
#include "tests/ui/ui_tests.h"

namespace quirelle::testing {

// The prompts block until their window closes, so each window is looked at from inside: a
// ModalWatcher set up before the call polls in the window's own event loop, hands the window to a
// lambda and closes it. Only then does the call return, and the slot checks what was seen.
class QtPromptsTest : public QObject {
    Q_OBJECT

private slots:
    void messageBoxes() {
        struct Case {
            MessageKind kind;
            std::string caption;
            QMessageBox::Icon icon;
            QString title;
        };
        // An empty caption falls back to the program's name as the title; one that is given is
        // shown unchanged.
        const Case cases[] = {
            {MessageKind::Information, "Saved:", QMessageBox::Information, "Saved:"},
            {MessageKind::Warning, "", QMessageBox::Warning, "Quirelle"},
            {MessageKind::Error, "", QMessageBox::Critical, "Quirelle"}};
        QtPrompts prompts;
        for (const Case& c : cases) {
            // Fresh for each case, so a box that never opened cannot pass with the icon of the
            // case before.
            QMessageBox::Icon icon = QMessageBox::NoIcon;
            QString text;
            ModalWatcher watcher("QMessageBox", [&](QWidget* box) {
                auto* message = qobject_cast<QMessageBox*>(box);
                icon = message->icon();
                text = message->text();
            });
            prompts.Tell("Line one\nline two", c.kind, c.caption);
            // Checked before the titles: a failed QCOMPARE leaves the slot, so front() is never
            // called on an empty list.
            QCOMPARE(watcher.opened, 1);
            QCOMPARE(watcher.titles.front(), c.title);
            QCOMPARE(icon, c.icon);
            QCOMPARE(text, QString("Line one\nline two"));
        }
    }

    void longListsShowTheirStartAndKeepTheRestInTheDetails() {
        QtPrompts prompts;
        // Below the limit, exactly at it and far above it; the middle count catches a limit that
        // is off by one.
        for (const std::size_t count : {std::size_t(3), kListShown, std::size_t(300)}) {
            Message leftOut(MessageId::LeftOut, MessageKind::Warning);
            leftOut.counts[0] = count;
            for (std::size_t i = 0; i < count; ++i)
                leftOut.items.push_back(
                    {"/pictures/p" + std::to_string(i) + ".png", ReasonId::Missing});
            QString text, details;
            ModalWatcher watcher("QMessageBox", [&](QWidget* box) {
                auto* message = qobject_cast<QMessageBox*>(box);
                text = message->text();
                details = message->detailedText();
            });
            prompts.Report(leftOut);
            QCOMPARE(watcher.opened, 1);
            QVERIFY2(text.startsWith(QString::number(count) +
                                     " pictures were left out of the PDF. The other pages keep "
                                     "their order.\n/pictures/p0.png cannot be read: the file is "
                                     "missing\n"),
                     qPrintable(text));
            const QStringList lines = text.split('\n');
            if (count <= kListShown) {
                // The heading and one line a picture: 3 pictures give 4 lines.
                QCOMPARE(lines.size(), qsizetype(count + 1));
                QVERIFY(details.isEmpty());
            } else {
                // The heading, the pictures shown and the closing line. With 290 of 300 left over,
                // 10 are shown, which makes 12 lines.
                QCOMPARE(lines.size(), qsizetype(kListShown + 2));
                QCOMPARE(lines.back(), QString("... and 290 more (see Show Details)"));
                // The details repeat the whole list without a heading; a line break at the end
                // would already make 301 parts.
                QCOMPARE(details.split('\n').size(), qsizetype(300));
                QVERIFY(details.endsWith("p299.png cannot be read: the file is missing"));
            }
        }
    }

    void nameFilters() {
        const QStringList filters = NameFilters(
            {{"pdf Files", {"*.pdf"}}, {"All Images", {"*.png", "*.jpg"}}, {"All files", {"*"}}});
        QCOMPARE(filters,
                 (QStringList{"pdf Files (*.pdf)", "All Images (*.png *.jpg)", "All files (*)"}));
    }

    // The dialogs are set up as asked; cancelling gives nothing.
    void saveAsDialogSettings() {
        TempDir temp;
        QtPrompts prompts;
        // Folder and proposed file name come in as one path; the checks below expect the dialog to
        // have taken it apart.
        SaveDialogOptions options{
            temp.path() / "MyPdfDemo.pdf", "pdf", {{"pdf Files", {"*.pdf"}}, {"All files", {"*"}}}};
        ModalWatcher watcher("QFileDialog", [&](QWidget* box) {
            auto* dialog = qobject_cast<QFileDialog*>(box);
            // A check that fails in here leaves only the lambda. The reject() below is then
            // skipped, and the watcher closes the dialog with Esc.
            QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
            QCOMPARE(dialog->defaultSuffix(), QString("pdf"));
            QVERIFY(!dialog->testOption(QFileDialog::DontConfirmOverwrite));
            QCOMPARE(dialog->nameFilters(), (QStringList{"pdf Files (*.pdf)", "All files (*)"}));
            QCOMPARE(dialog->selectedNameFilter(), QString("pdf Files (*.pdf)"));
            QCOMPARE(QDir(dialog->directory()).absolutePath(), FromPath(temp.path()));
            // value(0) gives an empty string when nothing is selected, so the comparison fails
            // instead of reading past the list.
            QCOMPARE(QFileInfo(dialog->selectedFiles().value(0)).fileName(),
                     QString("MyPdfDemo.pdf"));
            dialog->reject();
        });
        QVERIFY(!prompts.AskSavePath(options));
        // The checks in the lambda run only if the dialog was seen; without this count a dialog
        // that never opened would go unnoticed.
        QCOMPARE(watcher.opened, 1);
    }

    void openDialogSettings() {
        QtPrompts prompts;
        ModalWatcher watcher("QFileDialog", [&](QWidget* box) {
            auto* dialog = qobject_cast<QFileDialog*>(box);
            QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
            QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
            QCOMPARE(dialog->nameFilters(),
                     (QStringList{"All Images (*.png *.gif)", "PNG (*.png)", "GIF (*.gif)"}));
            QCOMPARE(dialog->selectedNameFilter(), QString("All Images (*.png *.gif)"));
            // Opens in the folder last used.
            QCOMPARE(dialog->directory().absolutePath(), QDir(QDir::tempPath()).absolutePath());
            dialog->reject();
        });
        QVERIFY(!prompts.AskOpenPaths(
            {{{"All Images", {"*.png", "*.gif"}}, {"PNG", {"*.png"}}, {"GIF", {"*.gif"}}},
             ToPath(QDir::tempPath())}));
        QCOMPARE(watcher.opened, 1);
    }
};

static RegisterUiTest<QtPromptsTest> registered;

}  // namespace quirelle::testing

#include "qt_prompts_test.moc"
