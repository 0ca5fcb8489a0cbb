// Start-up of the main dialog, its enabling rules, the small commands and
// the three ways to the About box.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QLoggingCategory>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <fstream>

#include "platform/qt_paths.h"
#include "res/resource_ids.h"
#include "tests/ui/ui_test_support.h"
#include "tests/ui/ui_tests.h"
#include "ui/dlg_help.h"
#include "ui/quirelle_app.h"

namespace quirelle::testing {

namespace {

// The menus: 0 File, 1 Edit, 2 View, 3 Help.
QMenu* Menu(CQuirelleDlg& dlg, int which) {
    // A null result means that there is no menu bar. The index itself is not checked, so it has to
    // be one of the four above.
    auto* bar = dlg.findChild<QMenuBar*>("IDR_MENU_MAIN");
    return bar ? bar->actions().at(which)->menu() : nullptr;
}

// What a menu shows enabled when it opens.
QList<int> EnabledCommands(CQuirelleDlg& dlg, int menu) {
    QMenu* file = Menu(dlg, menu);
    // Qt emits this signal just before a menu opens. Emitting it by hand runs what the dialog does
    // at that moment, without a popup that would have to be closed again.
    emit file->aboutToShow();
    // The ids are gathered in menu order with separators left out, so a test comparing the whole
    // list checks the order of the entries as well as their state.
    QList<int> enabled;
    for (QAction* action : file->actions())
        if (!action->isSeparator() && action->isEnabled())
            enabled << action->data().toInt();
    return enabled;
}

QList<int> EnabledFileCommands(CQuirelleDlg& dlg) {
    return EnabledCommands(dlg, 0);
}

}  // namespace

// The tests build a fresh DialogFixture each and look at a rule from several sides: the button,
// the menu as it would open, and Commands().Route(), which returns false for a refused command.
// What the dialog asks, says or hands to the shell is recorded by the fixture's prompts and shell,
// so a test can also prove that nothing was asked.
class MainDialogTest : public QObject {
    Q_OBJECT

private slots:
    void preloadListsPicturesByNameInNaturalOrder() {
        DialogFixture f({"a.JPG", "b.jpg", "c.Jpeg", "d.tiff", "e.txt", "f", ".g.jpg", "h.",
                         "i.jpg.txt", "j.tar.png", "k.gif/", "10.png", "2.png"});
        // The last extension counts, in any case: j.tar.png is in, i.jpg.txt is out. Names with no
        // extension or an empty one (f, h.) stay out, and so does .g.jpg with its leading dot. 2
        // sorts before 10 because digits compare as numbers.
        const QStringList expected = {"2.png",  "10.png", "a.JPG",     "b.jpg",
                                      "c.Jpeg", "d.tiff", "j.tar.png", "k.gif"};
        QCOMPARE(f.ListTexts(), expected);
        QStringList paths;
        for (const QString& name : expected)
            paths << QDir(FromPath(f.images())).filePath(name);
        QCOMPARE(f.dlg().Pictures().Paths(), paths);
        QCOMPARE(f.dlg().ImageFolder(), FromPath(f.images()));
        // The current directory has moved to the picture folder by now, so the start folder and
        // the PDF's path are kept as full paths and still point to where the program began.
        QCOMPARE(g_strStartDir, FromPath(f.start()));
        QCOMPARE(g_strPdfPath, FromPath(f.start() / "MyPdfDemo.pdf"));
        QCOMPARE(QDir::currentPath(), FromPath(f.images()));
        QVERIFY(OkOf(f.dlg())->isEnabled());
        // Filling the list makes no row current, which is why Insert and Delete are refused until
        // the user picks one.
        QCOMPARE(f.dlg().CurrentItem(), -1);
        QCOMPARE(f.dlg().windowTitle(), QString("QuirelleDlg"));
        // These two letters are Cyrillic. They look like a Latin OK but do not compare equal to
        // it, so typing them anew in Latin would fail the test.
        QCOMPARE(OkOf(f.dlg())->text(), QString::fromUtf8("ОК"));
    }

    // The table of formats decides what the start-up list takes: every
    // format the program reads, and nothing it cannot read.
    void preloadListsEveryReadableFormatAndNoOther() {
        // The first eight names are taken and the last three, wmf, emf and pdf, are not. HEIF in
        // capitals shows that case does not matter here either.
        DialogFixture f({"a.heic", "b.HEIF", "c.avif", "d.jxl", "e.webp", "f.jpe", "g.pnm", "h.mng",
                         "i.wmf", "j.emf", "k.pdf"});
        QCOMPARE(f.ListTexts(), (QStringList{"a.heic", "b.HEIF", "c.avif", "d.jxl", "e.webp",
                                             "f.jpe", "g.pnm", "h.mng"}));
    }

    void onePictureKeepsCreatePdfRefused() {
        DialogFixture f({"only.png"});
        QCOMPARE(f.ListTexts(), QStringList{"only.png"});
        QVERIFY(!OkOf(f.dlg())->isEnabled());
        QVERIFY(!EnabledFileCommands(f.dlg()).contains(res::ID_FILE_CREATE_PDF));
        // Route() refuses the command itself, so a caller that passes by the menu and the button
        // gets no further. The empty saveRequests shows that the user was not even asked for a
        // file name.
        QVERIFY(!f.dlg().Commands().Route(res::ID_FILE_CREATE_PDF));
        QVERIFY(f.prompts.saveRequests.empty());
    }

    void withoutPictureFolderOnlyAppendPlayAndExitAreOffered() {
        DialogFixture f({}, false);
        QCOMPARE(f.dlg().Pictures().count(), 0);
        QVERIFY(!OkOf(f.dlg())->isEnabled());
        // With no picture folder to move to, the current directory remains the start folder.
        QCOMPARE(QDir::currentPath(), FromPath(f.start()));
        QCOMPARE(EnabledFileCommands(f.dlg()),
                 (QList<int>{res::ID_FILE_APPEND_IMAGES, res::ID_FILE_PAGE_SETUP, res::ID_FILE_PLAY,
                             res::ID_APP_EXIT}));
        // Nothing to undo, turn, move or sort; the views can always change.
        QCOMPARE(EnabledCommands(f.dlg(), 1), QList<int>{});
        QCOMPARE(EnabledCommands(f.dlg(), 2),
                 (QList<int>{res::ID_VIEW_THUMBNAILS, res::ID_FILE_SHOW_PREVIEW}));
        // Each of these would open a prompt or change the list if it ran; the empty request lists
        // below show that none got as far as asking.
        for (int refused : {res::ID_FILE_CREATE_PDF, res::ID_FILE_CLEAR_ALL,
                            res::ID_FILE_DELETE_IMAGE, res::ID_FILE_INSERT_IMAGES})
            QVERIFY(!f.dlg().Commands().Route(refused));
        QVERIFY(f.prompts.saveRequests.empty());
        QVERIFY(f.prompts.openRequests.empty());
    }

    void currentItemEnablesInsertAndDelete() {
        DialogFixture f({"a.png", "b.png", "c.png"});
        // Three pictures allow Clear and Create PDF, but with no current row Insert and Delete are
        // still missing.
        QCOMPARE(
            EnabledFileCommands(f.dlg()),
            (QList<int>{res::ID_FILE_APPEND_IMAGES, res::ID_FILE_CLEAR_ALL, res::ID_FILE_CREATE_PDF,
                        res::ID_FILE_PAGE_SETUP, res::ID_FILE_PLAY, res::ID_APP_EXIT}));
        // Sorting and reversing work on the whole list and need no current row. Undo is absent,
        // since filling the list at the start is not a command to take back.
        QCOMPARE(EnabledCommands(f.dlg(), 1),
                 (QList<int>{res::ID_EDIT_SORT_NAME, res::ID_EDIT_SORT_DATE_TAKEN,
                             res::ID_EDIT_SORT_FILE_TIME, res::ID_EDIT_REVERSE}));
        ListOf(f.dlg())->setCurrentRow(1);
        // The helper emits aboutToShow on each call, so the menu's state is worked out anew after
        // the row has changed.
        QVERIFY(EnabledFileCommands(f.dlg()).contains(res::ID_FILE_DELETE_IMAGE));
        QVERIFY(EnabledFileCommands(f.dlg()).contains(res::ID_FILE_INSERT_IMAGES));
        QVERIFY(f.dlg().Commands().Route(res::ID_FILE_DELETE_IMAGE));
        QCOMPARE(f.ListTexts(), (QStringList{"a.png", "c.png"}));
    }

    // At the desktop's font and at a much larger one, no text is clipped and
    // no control covers another.
    void everyControlFitsAtAnyFont() {
        for (int points : {0, 16}) {
            // The font has to be set before the dialog is built, and is declared first so that it
            // also outlives the dialog: locals are destroyed in reverse order.
            FontScope font(points);
            DialogFixture f;
            QString fault = LayoutFault(&f.dlg());
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
            fault = LayoutFault(HelpOf(f.dlg()));
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
            // A larger window gives the list the room; Cancel keeps its corner.
            // (Shown, the window is fitted to its screen first.)
            auto* cancel = f.dlg().findChild<QPushButton*>("IDCANCEL");
            f.dlg().show();
            QVERIFY(QTest::qWaitForWindowExposed(&f.dlg()));
            // Showing the window can leave layout events waiting. They are handled here so that
            // the sizes taken next are the settled ones.
            QApplication::processEvents();
            const QSize list = ListOf(f.dlg())->size();
            // This is the distance from Cancel's top left to the window's bottom right. In a
            // window of 400 x 300 with Cancel at (310, 260) it is (90, 40); at 500 x 350 the
            // button must then be at (410, 310) to keep it.
            const QPoint corner =
                QPoint(f.dlg().width(), f.dlg().height()) - cancel->geometry().topLeft();
            f.dlg().resize(f.dlg().size() + QSize(100, 50));
            // The list takes all of the extra 100 x 50, so no other control may grow along with
            // it.
            QCOMPARE(ListOf(f.dlg())->size(), list + QSize(100, 50));
            QCOMPARE(QPoint(f.dlg().width(), f.dlg().height()) - cancel->geometry().topLeft(),
                     corner);
        }
    }

    void radioButtonsAndOrientation() {
        DialogFixture f;
        auto* portrait = f.dlg().findChild<QRadioButton*>("IDC_RADIO_PORTRAIT");
        auto* landscape = f.dlg().findChild<QRadioButton*>("IDC_RADIO_LANDSCAPE");
        QVERIFY(portrait->isChecked() && !landscape->isChecked());
        QTest::mouseClick(landscape, Qt::LeftButton);
        // Landscape is 0 and portrait is 1.
        QCOMPARE(OrientationOf(f.dlg()), 0);
        QVERIFY(landscape->isChecked() && !portrait->isChecked());
        QTest::mouseClick(portrait, Qt::LeftButton);
        QCOMPARE(OrientationOf(f.dlg()), 1);
    }

    void playOpensThePdfOrSaysWhyNot() {
        DialogFixture f;
        // Not made yet: the user is told, the shell not asked.
        QVERIFY(f.dlg().Commands().Route(res::ID_FILE_PLAY));
        QVERIFY(f.shell.files.empty());
        QCOMPARE(f.prompts.messages.size(), size_t(1));
        QVERIFY(f.prompts.messages[0].text.find("does not exist yet") != std::string::npos);

        // A bare header will do, as the recording shell notes the path and opens nothing.
        std::ofstream(f.start() / "MyPdfDemo.pdf") << "%PDF-1.3";
        f.dlg().OnPlay();
        QCOMPARE(PathStrings(f.shell.files), QStringList{FromPath(f.start() / "MyPdfDemo.pdf")});
        // Still the one message from before: a successful Play says nothing.
        QCOMPARE(f.prompts.messages.size(), size_t(1));

        // From here on the shell reports that it could not open the file, which must lead to a
        // warning with advice.
        f.shell.answer = false;
        f.dlg().OnPlay();
        QCOMPARE(f.prompts.messages.size(), size_t(2));
        QCOMPARE(f.prompts.messages[1].kind, MessageKind::Warning);
        QVERIFY(f.prompts.messages[1].text.find("Install a PDF viewer") != std::string::npos);
    }

    void helpKeyAndMenuShowTheOneHelpWindow() {
        DialogFixture f;
        CDlgHelp* help = HelpOf(f.dlg());
        QVERIFY(help);
        // The help window exists from the start as a hidden child of the dialog; the key and the
        // menu merely show it.
        QVERIFY(!help->isVisible());
        QCOMPARE(help->parentWidget(), &f.dlg());
        f.dlg().show();
        f.dlg().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.dlg()));
        QTest::keyClick(&f.dlg(), Qt::Key_F1);
        QVERIFY(help->isVisible());
        // Hidden again, so that the menu command has something to prove.
        help->hide();
        f.dlg().findChild<QAction*>(QString("command_%1").arg(res::ID_HELP))->trigger();
        QVERIFY(help->isVisible());
        // Neither way of asking made a second window.
        QCOMPARE(f.dlg().findChildren<CDlgHelp*>().size(), 1);
    }

    void exitAndCancelCloseTheDialog() {
        DialogFixture f;
        f.dlg().show();
        f.dlg().findChild<QAction*>(QString("command_%1").arg(res::ID_APP_EXIT))->trigger();
        QVERIFY(!f.dlg().isVisible());
        // Exit ends the dialog with the same result as Cancel would.
        QCOMPARE(f.dlg().result(), int(QDialog::Rejected));
        // The closed dialog can be shown again, which lets the same object serve for the Cancel
        // button.
        f.dlg().show();
        QTest::mouseClick(f.dlg().findChild<QPushButton*>("IDCANCEL"), Qt::LeftButton);
        QVERIFY(!f.dlg().isVisible());
    }

    void aboutFromTheHelpMenu() {
        DialogFixture f;
        // The watcher has to exist before the command runs, since it counts the boxes as they
        // open.
        AboutWatcher watcher;
        f.dlg().findChild<QAction*>(QString("command_%1").arg(res::ID_APP_ABOUT))->trigger();
        QCOMPARE(watcher.opened, 1);
        QCOMPARE(watcher.titles, QStringList{"About QuirelleDlg"});
    }

    void aboutFromTheContextMenu() {
        DialogFixture f;
        f.dlg().show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.dlg()));
        AboutWatcher watcher;
        QString offered;
        // sendEvent() below returns only once the event has been handled, so the code that answers
        // the menu must be in place before it. The caption is copied out, to be compared after the
        // menu has closed.
        OnNextPopup([&](QWidget* popup) {
            auto* menu = qobject_cast<QMenu*>(popup);
            QVERIFY(menu);
            offered = menu->actions().at(0)->text();
            menu->setActiveAction(menu->actions().at(0));
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                f.dlg().mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(&f.dlg(), &event);
        // The caption is in Cyrillic apart from the program's name, and the ampersand marks the
        // letter for the keyboard.
        QCOMPARE(offered, QString::fromUtf8("&О проекте QuirelleDlg..."));
        QCOMPARE(watcher.opened, 1);
    }

    void imageLibraryChatterStaysOffTheTerminal() {
        InstallImageChatterFilter();
        // A library message that slips past the filter now fails the test.
        QTest::failOnWarning(QRegularExpression("libpng|TIFF"));
        const QLoggingCategory imageIo("qt.gui.imageio");
        qCWarning(imageIo, "libpng warning: iCCP: known incorrect sRGB profile");
        // This one arrives in the default category, so silencing the two image categories would
        // not be enough to stop it.
        qWarning("libpng warning: iCCP: cHRM chunk does not match sRGB");
        const QLoggingCategory tiff("qt.imageformats.tiff");
        qCWarning(tiff, "TIFFReadDirectory: unknown field with tag 33550");
        // The program's own messages still get through.
        QTest::ignoreMessage(QtWarningMsg, "the dialog's own warning");
        // ignoreMessage() also fails the test when the announced warning never comes, so a filter
        // that swallowed too much would be noticed.
        qWarning("the dialog's own warning");
    }

    void systemCommandsSixteenToThirtyOneOpenAbout() {
        DialogFixture f;
        f.dlg().show();
        AboutWatcher watcher;
        // The low four bits of a system command do not count: 16 to 31 all become 16 without them,
        // while 15 becomes 0 and 32 stays 32. That makes sixteen boxes, one for each value.
        for (unsigned command = 16; command <= 31; ++command)
            f.dlg().OnSysCommand(command, 0);
        QCOMPARE(watcher.opened, 16);
        // 15 and 32 are the nearest values on either side of the range. None of these opens the
        // box, and none closes the dialog.
        for (unsigned command : {0u, 1u, 15u, 32u, 0x30u, 0xF010u, 0xF000u})
            f.dlg().OnSysCommand(command, 0);
        QCOMPARE(watcher.opened, 16);
        QVERIFY(f.dlg().isVisible());
        f.dlg().OnSysCommand(kScClose, 0);
        QVERIFY(!f.dlg().isVisible());
    }
};

static RegisterUiTest<MainDialogTest> registered;

}  // namespace quirelle::testing

#include "main_dialog_test.moc"
