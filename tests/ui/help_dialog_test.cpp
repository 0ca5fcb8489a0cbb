// The help window: its rows, running a row's command on the main dialog
// without the menu's rules, hiding and showing again, and its geometry.
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <fstream>

#include "platform/qt_paths.h"
#include "res/resource_ids.h"
#include "tests/ui/ui_test_support.h"
#include "tests/ui/ui_tests.h"
#include "ui/dlg_help.h"
#include "ui/help_entries.h"

namespace quirelle::testing {

namespace {

// Goes through the table's own current cell and leaves m_nSelItem to follow from the table's
// signals, as the checks below expect. Picking the row that is already current signals no change,
// and the remembered row then stays as it was.
void SelectRow(CDlgHelp& help, int row) {
    help.m_listCommands->setCurrentCell(row, 0);
}

}  // namespace

// Qt Test runs each private slot as a test of its own. A slot that needs a dialog builds its own
// fixture, so pictures and recorded prompts do not carry over from one test to the next.
class HelpDialogTest : public QObject {
    Q_OBJECT

private slots:
    void rowsAreSplitAndTrimmed() {
        DialogFixture f;
        QTableWidget* list = HelpOf(f.dlg())->m_listCommands;
        // Compared character for character, double spaces included, so a change to the wording of
        // the help rows has to be made here as well. The position in this list is the row number
        // that the tests below use, for example 5 for Play and 10 for Landscape.
        const QStringList control = {"File->Append  Image(s)...",
                                     "File->Insert  Image(s)...",
                                     "File->Delete  Image",
                                     "File->Clear All",
                                     "File->Create PDF file  (OK Button)",
                                     "File->Play",
                                     "File->Exit (Alt + F4)",
                                     "Help->Help  (F1)",
                                     "Help->Apout Quirelle",
                                     "Button 'Portrait'",
                                     "Button 'Landscape'"};
        const QStringList action = {"Append  Image(s) to List Box",
                                    "Insert  Image(s) into List Box before Selection",
                                    "Delete  Image Selected from List Box",
                                    "Clear All Images from List Box",
                                    "Create PDF from Images from List Box",
                                    "Start PDF Created",
                                    "Exit Prog",
                                    "This Help",
                                    "About Box",
                                    "PDF Prfomance to Create as Portrait",
                                    "PDF Prfomance to Create as Landscape"};
        // Strictly more than 11, so at least one added row must exist. It also guards the loop
        // below, where item() would return null for a missing row.
        QVERIFY(list->rowCount() > 11);
        for (int row = 0; row < 11; ++row) {
            QCOMPARE(list->item(row, 0)->text(), control[row]);
            QCOMPARE(list->item(row, 1)->text(), action[row]);
        }
        // Then every command added since, in the menus' words; none names
        // a command of the first eleven, so their words still decide.
        QStringList added;
        for (int row = 11; row < list->rowCount(); ++row) {
            added << list->item(row, 0)->text();
            // 0 means that the old keyword lookup finds no command in the text. Any other value
            // would tie an added row to one of the first commands.
            QCOMPARE(HelpKeywordCommand(added.back()), 0);
            QVERIFY(!list->item(row, 1)->text().isEmpty());
        }
        // Looked up by text, so the added rows may change order or grow in number without breaking
        // this. The second argument of QVERIFY2 names the missing row in the failure.
        for (const char* command :
             {"File->Page Setup...", "Edit->Undo  (Ctrl+Z)", "Edit->Redo  (Ctrl+Shift+Z, Ctrl+Y)",
              "Edit->Turn Right  (Ctrl+R)", "Edit->Turn Left  (Ctrl+Shift+R)",
              "Edit->Move Up  (Ctrl+Up)", "Edit->Move Down  (Ctrl+Down)", "Edit->Sort by Name",
              "Edit->Sort by Date Taken", "Edit->Sort by File Time", "Edit->Reverse Order",
              "View->Thumbnails", "View->Show Preview"})
            QVERIFY2(added.contains(command), command);
        QCOMPARE(list->horizontalHeaderItem(0)->text(), QString("Control____________________"));
        QCOMPARE(list->horizontalHeaderItem(1)->text(),
                 QString("Action performed_____________________________"));
        QVERIFY(list->showGrid());
        QCOMPARE(HelpOf(f.dlg())->windowTitle(), QString("Help Dialog"));
        QCOMPARE(HelpOf(f.dlg())->findChild<QLabel*>("IDC_STATIC_HEADER")->text(),
                 QString("Quirelle Demo Help"));
    }

    void splitRules() {
        // Without a colon the whole text becomes the control, less its trailing blanks, and the
        // action stays empty.
        const HelpRow noColon = SplitHelpEntry("Only text  ");
        QCOMPARE(noColon.control, QString("Only text"));
        QCOMPARE(noColon.action, QString());
        // Only the first colon splits: "  a " and "b: c \t ". The control keeps its leading blanks
        // and loses the trailing one. The action loses its last space but keeps the tab before it,
        // so trimming stops at the tab.
        const HelpRow twoColons = SplitHelpEntry("  a :b: c \t ");
        QCOMPARE(twoColons.control, QString("  a"));
        QCOMPARE(twoColons.action, QString("b: c \t"));
    }

    void fitsTwoRowHeightsMoreThanItsRows() {
        DialogFixture f;
        CDlgHelp* help = HelpOf(f.dlg());
        QTableWidget* list = help->m_listCommands;
        const QRect before = list->geometry();
        const QPoint position = help->pos();
        const int width = help->width();
        // The dialog is already fitted when the fixture hands it over, so a second call must give
        // the same result and not grow or shift the window.
        help->FitToRows();  // once more: the same place
        QCOMPARE(list->geometry(), before);
        // Row 0 stands for the height of all rows. With 24 rows of 20 pixels, for example, the
        // list would be (24 + 2) * 20 = 520 pixels high.
        QCOMPARE(list->height(), (list->rowCount() + 2) * list->rowHeight(0));
        // The layout is a chain: the list's height places the button 3 pixels below it, and the
        // button's lower edge plus 10 gives the height of the window.
        QCOMPARE(help->m_btnRun->y(), list->y() + list->height() + 3);
        QCOMPARE(help->height(), help->m_btnRun->y() + help->m_btnRun->height() + 10);
        QCOMPARE(help->pos(), position);
        QCOMPARE(help->width(), width);
        // And the rows fit: nothing needs scrolling.
        help->show();
        QVERIFY(QTest::qWaitForWindowExposed(help));
        // bottom() is the last pixel row inside the rectangle, so a row that ends exactly at the
        // viewport's edge still passes the strict comparison.
        QVERIFY(list->visualItemRect(list->item(list->rowCount() - 1, 1)).bottom() <
                list->viewport()->height());
        QVERIFY(list->visualItemRect(list->item(0, 1)).right() < list->viewport()->width());
    }

    void okBeforeAnyRowDoesNothingAndMinusOneDisables() {
        auto f = DialogFixture::WithPictures({});
        CDlgHelp* help = HelpOf(f->dlg());
        QCOMPARE(help->m_nSelItem, -1);
        // The button starts enabled although no row is chosen, so the click below does reach the
        // handler, which has to ignore -1 by itself.
        QVERIFY(help->m_btnRun->isEnabled());
        QTest::mouseClick(help->m_btnRun, Qt::LeftButton);
        QVERIFY(f->prompts.openRequests.empty());

        SelectRow(*help, 0);
        QCOMPARE(help->m_nSelItem, 0);
        // Unlike the -1 the window starts with, a reported -1 also disables the button.
        help->OnLvnItemChangedCommands(-1);
        QCOMPARE(help->m_nSelItem, -1);
        QVERIFY(!help->m_btnRun->isEnabled());
        // Both handlers are called directly, because a disabled button would swallow a click and
        // hide whether they check for -1 themselves.
        help->OnNmDblclkCommands();
        help->OnBnClickedOk();
        QVERIFY(f->prompts.openRequests.empty());

        // The list losing its current row reports -1 too.
        SelectRow(*help, 2);
        QVERIFY(help->m_btnRun->isEnabled());
        help->m_listCommands->setCurrentIndex(QModelIndex());
        QCOMPARE(help->m_nSelItem, -1);
    }

    void everyRowRunsItsCommand() {
        DialogFixture f({"x.png", "y.png", "z.png"});
        CQuirelleDlg& dlg = f.dlg();
        CDlgHelp* help = HelpOf(dlg);
        dlg.show();
        dlg.OnShowHelp();
        // A failed check inside the lambda returns from the lambda only. The failure is recorded,
        // but the steps after it still run. Each run also checks that the command left the help
        // window open on the same row.
        auto run = [&](int row) {
            SelectRow(*help, row);
            QTest::mouseClick(help->m_btnRun, Qt::LeftButton);
            QVERIFY(help->isVisible());
            QCOMPARE(help->m_listCommands->currentRow(), row);
        };

        run(0);  // Append
        QCOMPARE(f.prompts.openRequests.size(), size_t(1));
        QCOMPARE(f.prompts.saveRequests.size(), size_t(0));

        run(1);  // Insert, with no current item: asked, nothing inserted
        QCOMPARE(f.prompts.openRequests.size(), size_t(2));
        QCOMPARE(dlg.Pictures().count(), 3);

        // Delete needs a row to act on. Row 0 is x.png, so y.png and z.png remain.
        ListOf(dlg)->setCurrentRow(0);
        run(2);  // Delete
        QCOMPARE(f.ListTexts(), (QStringList{"y.png", "z.png"}));

        // Landscape comes first, so the Portrait row afterwards has a state to change: orientation
        // 0 becomes 1, and the radio buttons must follow both times.
        run(9 + 1);  // Landscape
        QCOMPARE(OrientationOf(dlg), 0);
        QVERIFY(dlg.findChild<QRadioButton*>("IDC_RADIO_LANDSCAPE")->isChecked());
        QVERIFY(!dlg.findChild<QRadioButton*>("IDC_RADIO_PORTRAIT")->isChecked());
        run(9);  // Portrait
        QCOMPARE(OrientationOf(dlg), 1);
        QVERIFY(dlg.findChild<QRadioButton*>("IDC_RADIO_PORTRAIT")->isChecked());
        QVERIFY(!dlg.findChild<QRadioButton*>("IDC_RADIO_LANDSCAPE")->isChecked());

        // The temporary stream closes at the end of this statement, so the PDF is complete on disk
        // before Play hands its path to the shell.
        std::ofstream(f.start() / "MyPdfDemo.pdf") << "%PDF-1.3";
        run(5);  // Play
        QCOMPARE(PathStrings(f.shell.files), QStringList{g_strPdfPath});

        // Clear has to come before Create PDF, which is then tried on an empty list and must still
        // reach the Save As prompt.
        run(3);  // Clear
        QCOMPARE(dlg.Pictures().count(), 0);

        run(4);  // Create PDF, though the menu would refuse it now
        QCOMPARE(f.prompts.saveRequests.size(), size_t(1));
        // Still the two requests from Append and Insert: no command since then has asked for
        // pictures.
        QCOMPARE(f.prompts.openRequests.size(), size_t(2));

        {
            AboutWatcher watcher;
            run(8);  // About
            QCOMPARE(watcher.opened, 1);
        }

        help->hide();
        SelectRow(*help, 7);
        // Called directly, as the hidden window has no visible button to click.
        help->OnBnClickedOk();  // Help shows the window again
        QVERIFY(help->isVisible());

        // Exit goes last because it closes the main dialog, which the earlier rows act on. The
        // help window is still expected to be visible right afterwards.
        run(6);  // Exit
        QVERIFY(!dlg.isVisible());
        QCOMPARE(f.prompts.messages.size(), size_t(0));
    }

    // The rows added after the eleven run their own commands, also
    // without the menus' rules.
    void theAddedRowsRunTheirCommands() {
        DialogFixture f({"a.png", "b.png", "c.png"});
        CDlgHelp* help = HelpOf(f.dlg());
        QTableWidget* list = help->m_listCommands;
        // Finds the row by its text, so the order of the added rows does not matter. It returns
        // false for an unknown text, which lets the caller's QVERIFY fail in the test itself.
        auto run = [&](const QString& control) {
            for (int row = 0; row < list->rowCount(); ++row) {
                if (list->item(row, 0)->text() == control) {
                    SelectRow(*help, row);
                    help->OnBnClickedOk();
                    return true;
                }
            }
            return false;
        };
        // The view is read first and compared with its opposite, so the test does not depend on
        // which view the list starts in.
        const bool thumbnails = ListOf(f.dlg())->ShowsThumbnails();
        QVERIFY(run("View->Thumbnails"));
        QCOMPARE(ListOf(f.dlg())->ShowsThumbnails(), !thumbnails);
        QVERIFY(run("Edit->Reverse Order"));
        QCOMPARE(f.ListTexts(), (QStringList{"c.png", "b.png", "a.png"}));
        ListOf(f.dlg())->setCurrentRow(0);
        QVERIFY(run("Edit->Turn Left  (Ctrl+Shift+R)"));
        // One turn to the left is counted as three quarter turns to the right. Row 0 is c.png
        // here, because the order was reversed before.
        QCOMPARE(f.dlg().Pictures().Row(0).quarterTurns, 3);
        // The first undo takes back the turn, the second the reversal. Switching to thumbnails is
        // no undo step, which is why Undo is disabled after these two.
        QVERIFY(run("Edit->Undo  (Ctrl+Z)"));
        QVERIFY(run("Edit->Undo  (Ctrl+Z)"));
        QCOMPARE(f.ListTexts(), (QStringList{"a.png", "b.png", "c.png"}));
        // c.png is back in row 2, and its turn is gone too.
        QCOMPARE(f.dlg().Pictures().Row(2).quarterTurns, 0);
        // Nothing left to undo: the row asks all the same, and nothing
        // happens.
        QVERIFY(!f.dlg().Commands().IsEnabled(res::ID_EDIT_UNDO));
        QVERIFY(run("Edit->Undo  (Ctrl+Z)"));
        QCOMPARE(f.ListTexts(), (QStringList{"a.png", "b.png", "c.png"}));
        // Redo starts with the step undone last, the reversal, so a single run restores the order
        // c, b, a.
        QVERIFY(run("Edit->Redo  (Ctrl+Shift+Z, Ctrl+Y)"));
        QCOMPARE(f.ListTexts(), (QStringList{"c.png", "b.png", "a.png"}));
    }

    void enterAndDoubleClickRunTheRememberedRow() {
        DialogFixture f;
        CDlgHelp* help = HelpOf(f.dlg());
        f.dlg().OnShowHelp();
        QVERIFY(QTest::qWaitForWindowExposed(help));
        SelectRow(*help, 10);
        help->m_listCommands->setFocus();
        QTest::keyClick(help->m_listCommands, Qt::Key_Return);
        QCOMPARE(OrientationOf(f.dlg()), 0);

        SelectRow(*help, 0);
        // The rectangle is in viewport coordinates, so the mouse events below go to the viewport
        // and not to the table itself.
        const QRect cell = help->m_listCommands->visualItemRect(help->m_listCommands->item(0, 0));
        QTest::mousePress(help->m_listCommands->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseRelease(help->m_listCommands->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(help->m_listCommands->viewport(), Qt::LeftButton, {}, cell.center());
        // Only a lower bound: the test does not fix how often the simulated press, release and
        // double click run the row.
        QVERIFY(f.prompts.openRequests.size() >= 1);
    }

    void escapeHidesAndHelpShowsTheSameRow() {
        DialogFixture f;
        CDlgHelp* help = HelpOf(f.dlg());
        f.dlg().OnShowHelp();
        QVERIFY(QTest::qWaitForWindowExposed(help));
        SelectRow(*help, 5);
        QTest::keyClick(help, Qt::Key_Escape);
        QVERIFY(!help->isVisible());
        f.dlg().OnShowHelp();
        QVERIFY(help->isVisible());
        // The same object must come back, not a new window. That is how the remembered row and the
        // table's current row both survive the hiding.
        QCOMPARE(HelpOf(f.dlg()), help);
        QCOMPARE(help->m_nSelItem, 5);
        QCOMPARE(help->m_listCommands->currentRow(), 5);
        // Showing the window again must not fill the table a second time.
        QCOMPARE(help->m_listCommands->rowCount(), int(HelpRows().size()));
    }
};

// Constructed during static initialisation, before main runs. Being static keeps the name private
// to this source, so another test in the same namespace can use it too.
static RegisterUiTest<HelpDialogTest> registered;

}  // namespace quirelle::testing

#include "help_dialog_test.moc"
