// Getting pictures in and arranging them: drops from a file manager, rows
// dragged or moved with Ctrl+Up/Down, Delete of what is highlighted, the
// pictures named on the command line, and the question before an edited
// list is lost. The list and the path array stay in step throughout.
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTableWidget>
#include <QTest>
#include <fstream>

#include "platform/qt_paths.h"
#include "res/resource_ids.h"
#include "tests/ui/ui_test_support.h"
#include "tests/ui/ui_tests.h"
#include "ui/dlg_help.h"
#include "ui/picture_list.h"
#include "ui/picture_list_model.h"

namespace quirelle::testing {

namespace {

using Paths = std::vector<std::filesystem::path>;

// The file names the path array holds, to compare with the list's texts.
QStringList PathNames(const CQuirelleDlg& dlg) {
    QStringList names;
    for (const QString& path : dlg.Pictures().Paths())
        names << QFileInfo(path).fileName();
    return names;
}

// The list shows each path's name, the row with its path as tooltip.
void VerifyInStep(DialogFixture& f) {
    QCOMPARE(f.ListTexts(), PathNames(f.dlg()));
    const PictureListModel& pictures = f.dlg().Pictures();
    for (int row = 0; row < pictures.count(); ++row)
        QVERIFY(
            pictures.index(row).data(Qt::ToolTipRole).toString().startsWith(pictures.Path(row)));
}

QRect RowRect(PictureList* list, int row) {
    return list->visualRect(list->model()->index(row, 0));
}

// Makes `row` current without changing what is selected, as Ctrl+arrow
// keys do.
void SetCaret(PictureList* list, int row) {
    list->selectionModel()->setCurrentIndex(list->model()->index(row, 0),
                                            QItemSelectionModel::NoUpdate);
}

// Drops `data` on the list, on row `row` (past the last row: below it).
void DropOnRow(PictureList* list, QMimeData* data, int row) {
    QPoint pos;
    const int count = list->model()->rowCount();
    if (row < count) {
        pos = RowRect(list, row).center();
        // In the grid, the left half of a picture takes the drop before it.
        if (list->ShowsThumbnails())
            pos.setX(RowRect(list, row).left() + 3);
    } else {
        pos = RowRect(list, count - 1).bottomRight() + QPoint(2, 20);
        // A wrapping list has no free room below its last row: beside it.
        if (list->indexAt(pos).isValid())
            pos = QPoint(list->viewport()->width() - 2, list->viewport()->height() - 2);
    }
    QDragEnterEvent enter(pos, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(list->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(pos), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
    QApplication::sendEvent(list->viewport(), &drop);
    QVERIFY(drop.isAccepted());
    delete data;
}

QMimeData* Urls(const QList<QUrl>& urls) {
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

void Select(CQuirelleDlg& dlg, const QList<int>& rows) {
    ListOf(dlg)->selectRows(rows);
}

std::unique_ptr<DialogFixture> Shown(std::vector<std::string> names) {
    auto f = std::make_unique<DialogFixture>(std::move(names));
    f->dlg().show();
    if (!QTest::qWaitForWindowExposed(&f->dlg()))
        qWarning("the dialog did not show");
    return f;
}

}  // namespace

class ListArrangingTest : public QObject {
    Q_OBJECT

private slots:
    void droppedFilesAndFolderGoBeforeTheRowUnderThePointer() {
        auto f = Shown({"x.png", "y.png", "z.png"});
        const std::filesystem::path drop = f->start() / "drop";
        std::filesystem::create_directories(drop / "album" / "inner");
        for (const char* name : {"album/10.jpg", "album/2.webp", "album/b.HEIC", "album/notes.txt",
                                 "album/inner/deep.png", "one.png", "readme.txt"})
            std::ofstream(drop / name) << "x";

        DropOnRow(ListOf(f->dlg()),
                  Urls({QUrl::fromLocalFile(FromPath(drop / "one.png")),
                        QUrl::fromLocalFile(FromPath(drop / "album")),
                        QUrl::fromLocalFile(FromPath(drop / "readme.txt")),
                        QUrl::fromLocalFile(FromPath(drop / "gone.png")),
                        QUrl("https://example.org/picture.png")}),
                  1);
        QCOMPARE(f->ListTexts(),
                 (QStringList{"x.png", "one.png", "2.webp", "10.jpg", "b.HEIC", "y.png", "z.png"}));
        VerifyInStep(*f);
        QCOMPARE(f->dlg().Pictures().Paths()[2], FromPath(drop / "album" / "2.webp"));
        QCOMPARE(f->dlg().CurrentItem(), 1);
        QVERIFY(f->dlg().ListEdited());
        // Everything refused is named in one message.
        QCOMPARE(f->prompts.messages.size(), size_t(1));
        const std::string& text = f->prompts.messages[0].text;
        for (const char* named : {"readme.txt", "gone.png", "example.org/picture.png"})
            QVERIFY2(text.find(named) != std::string::npos, named);
        QVERIFY(text.find("notes.txt") == std::string::npos);

        // Below the last row: at the end.
        DropOnRow(ListOf(f->dlg()), Urls({QUrl::fromLocalFile(FromPath(drop / "one.png"))}),
                  f->dlg().Pictures().count());
        QCOMPARE(f->ListTexts().back(), QString("one.png"));
        VerifyInStep(*f);
    }

    void draggedRowsMoveTogether() {
        auto f = Shown({"a.png", "b.png", "c.png", "d.png", "e.png"});
        PictureList* list = ListOf(f->dlg());
        Select(f->dlg(), {0, 2});
        // a and c dropped on e: before it.
        DropOnRow(list, list->RowsMimeData({0, 2}), 4);
        QCOMPARE(f->ListTexts(), (QStringList{"b.png", "d.png", "a.png", "c.png", "e.png"}));
        VerifyInStep(*f);
        QCOMPARE(f->dlg().SelectedRows(), (QList<int>{2, 3}));
        QCOMPARE(f->dlg().CurrentItem(), 2);

        // Up to the top, and to the end.
        DropOnRow(list, list->RowsMimeData({3}), 0);
        QCOMPARE(f->ListTexts(), (QStringList{"c.png", "b.png", "d.png", "a.png", "e.png"}));
        DropOnRow(list, list->RowsMimeData({0, 1}), f->dlg().Pictures().count());
        QCOMPARE(f->ListTexts(), (QStringList{"d.png", "a.png", "e.png", "c.png", "b.png"}));
        VerifyInStep(*f);

        // Rows of another list are never taken for this list's own: without
        // files in the drag, nothing is moved or added.
        PictureListModel other;
        other.Fill({"/elsewhere/x.png"});
        auto* foreign = other.mimeData({other.index(0)});
        foreign->setUrls({});
        QDropEvent drop(QPointF(RowRect(list, 0).center()), Qt::MoveAction, foreign, Qt::LeftButton,
                        {});
        QApplication::sendEvent(list->viewport(), &drop);
        QVERIFY(!drop.isAccepted());
        delete foreign;
        QCOMPARE(f->ListTexts(), (QStringList{"d.png", "a.png", "e.png", "c.png", "b.png"}));
    }

    void aDragNearTheEdgeScrollsTheList() {
        std::vector<std::string> names;
        for (int i = 0; i < 400; ++i)
            names.push_back("p" + std::to_string(i) + ".png");
        auto f = Shown(names);
        PictureList* list = ListOf(f->dlg());
        // Names run down in columns and scroll sideways; thumbnails run
        // across in rows and scroll down.
        for (bool thumbnails : {false, true}) {
            list->ShowThumbnails(thumbnails);
            // Laid out anew, scroll bars and all.
            QTest::qWait(50);
            const bool sideways = list->flow() == QListView::TopToBottom;
            QScrollBar* bar = sideways ? list->horizontalScrollBar() : list->verticalScrollBar();
            bar->setValue(0);
            std::unique_ptr<QMimeData> data(list->RowsMimeData({0}));
            const QRect area = list->viewport()->rect();
            const QPoint edge = sideways ? QPoint(area.right() - 2, area.center().y())
                                         : QPoint(area.center().x(), area.bottom() - 2);
            QDragEnterEvent enter(edge, Qt::MoveAction, data.get(), Qt::LeftButton, {});
            QApplication::sendEvent(list->viewport(), &enter);
            QDragMoveEvent move(edge, Qt::MoveAction, data.get(), Qt::LeftButton, {});
            QApplication::sendEvent(list->viewport(), &move);
            QTRY_VERIFY(bar->value() > 0);
            // Leaving stops it.
            QDragLeaveEvent leave;
            QApplication::sendEvent(list->viewport(), &leave);
            const int stopped = bar->value();
            QTest::qWait(150);
            QCOMPARE(bar->value(), stopped);
        }
    }

    void ctrlUpAndDownMoveTheHighlightedRows() {
        auto f = Shown({"a.png", "b.png", "c.png", "d.png", "e.png"});
        f->dlg().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f->dlg()));
        PictureList* list = ListOf(f->dlg());
        list->setFocus();
        Select(f->dlg(), {0, 2, 3});
        SetCaret(list, 3);
        // a is at the top already and stays; c and d pass b.
        QTest::keyClick(list, Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(f->ListTexts(), (QStringList{"a.png", "c.png", "d.png", "b.png", "e.png"}));
        VerifyInStep(*f);
        QCOMPARE(f->dlg().SelectedRows(), (QList<int>{0, 1, 2}));
        QTest::keyClick(list, Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(f->ListTexts(), (QStringList{"a.png", "c.png", "d.png", "b.png", "e.png"}));
        QTest::keyClick(list, Qt::Key_Down, Qt::ControlModifier);
        QTest::keyClick(list, Qt::Key_Down, Qt::ControlModifier);
        QTest::keyClick(list, Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(f->ListTexts(), (QStringList{"b.png", "e.png", "a.png", "c.png", "d.png"}));
        QTest::keyClick(list, Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(f->ListTexts(), (QStringList{"b.png", "e.png", "a.png", "c.png", "d.png"}));
        VerifyInStep(*f);

        // Nothing highlighted: the current row moves alone.
        list->clearSelection();
        SetCaret(list, 0);
        QTest::keyClick(list, Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(f->ListTexts(), (QStringList{"e.png", "b.png", "a.png", "c.png", "d.png"}));
        QCOMPARE(f->dlg().CurrentItem(), 1);
        VerifyInStep(*f);
    }

    void deleteRemovesTheHighlightedRowsOrElseTheCurrentOne() {
        auto f = Shown({"a.png", "b.png", "c.png", "d.png", "e.png"});
        f->dlg().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f->dlg()));
        // The caret on a row the user did not pick: only the picked go.
        Select(f->dlg(), {1, 3});
        SetCaret(ListOf(f->dlg()), 4);
        QVERIFY(f->dlg().Commands().Route(res::ID_FILE_DELETE_IMAGE));
        QCOMPARE(f->ListTexts(), (QStringList{"a.png", "c.png", "e.png"}));
        VerifyInStep(*f);
        // The row in the first one's place is current and selected.
        QCOMPARE(f->dlg().CurrentItem(), 1);
        QCOMPARE(f->dlg().SelectedRows(), QList<int>{1});

        // Nothing highlighted: the Delete key takes the current row.
        ListOf(f->dlg())->setFocus();
        ListOf(f->dlg())->clearSelection();
        SetCaret(ListOf(f->dlg()), 2);
        QTest::keyClick(ListOf(f->dlg()), Qt::Key_Delete);
        QCOMPARE(f->ListTexts(), (QStringList{"a.png", "c.png"}));
        QCOMPARE(f->dlg().CurrentItem(), -1);
        // With no current row the rule refuses it, as before.
        QVERIFY(!f->dlg().Commands().Route(res::ID_FILE_DELETE_IMAGE));

        // The help window's Delete row follows the same rule.
        Select(f->dlg(), {0});
        SetCaret(ListOf(f->dlg()), 1);
        CDlgHelp* help = HelpOf(f->dlg());
        help->m_listCommands->setCurrentCell(2, 0);
        help->OnBnClickedOk();
        QCOMPARE(f->ListTexts(), (QStringList{"c.png"}));
        VerifyInStep(*f);
    }

    void openWithFillsTheListInsteadOfPdfImages() {
        const Bytes jpeg = MakeJfifJpeg(8, 8);
        auto f = DialogFixture::OpenedWith({{"PdfImages/ignored.jpg", jpeg},
                                            {"b.jpg", jpeg},
                                            {"set/10.png", jpeg},
                                            {"set/9.gif", jpeg},
                                            {"set/skip.doc", jpeg},
                                            {"notes.txt", jpeg}},
                                           {"b.jpg", "set", "notes.txt", "missing.png"});
        QCOMPARE(f->ListTexts(), (QStringList{"b.jpg", "9.gif", "10.png"}));
        QCOMPARE(f->dlg().Pictures().Paths(),
                 (QStringList{FromPath(f->start() / "b.jpg"), FromPath(f->start() / "set/9.gif"),
                              FromPath(f->start() / "set/10.png")}));
        VerifyInStep(*f);
        QVERIFY(OkOf(f->dlg())->isEnabled());
        QVERIFY(!f->dlg().ListEdited());
        QCOMPARE(f->prompts.messages.size(), size_t(1));
        QVERIFY(f->prompts.messages[0].text.find("notes.txt") != std::string::npos);
        QVERIFY(f->prompts.messages[0].text.find("missing.png") != std::string::npos);
    }

    void closingAnEditedListAsksOnce() {
        // The list as the program filled it: no question.
        auto f = Shown({"a.png", "b.png"});
        f->dlg().reject();
        QVERIFY(!f->dlg().isVisible());
        QVERIFY(f->prompts.questions.empty());

        f->dlg().show();
        ListOf(f->dlg())->setCurrentRow(0);
        f->dlg().OnDeleteImage();
        f->prompts.confirmAnswers = {false, true};
        QTest::keyClick(&f->dlg(), Qt::Key_Escape);
        QVERIFY(f->dlg().isVisible());
        QCOMPARE(f->prompts.questions.size(), size_t(1));
        QVERIFY(f->prompts.questions[0].find("list of 1 picture you made") != std::string::npos);
        f->dlg().close();
        QVERIFY(!f->dlg().isVisible());
        QCOMPARE(f->prompts.questions.size(), size_t(2));

        // An edited list emptied again has nothing to lose.
        f->dlg().show();
        f->dlg().OnClearAll();
        f->dlg().reject();
        QVERIFY(!f->dlg().isVisible());
        QCOMPARE(f->prompts.questions.size(), size_t(2));
    }

    void foldersAndWindowAreRememberedForTheNextRun() {
        DialogFixture f({"a.png", "b.png"});
        const std::filesystem::path pictures = f.start() / "pictures";
        const std::filesystem::path pdfs = f.start() / "pdfs";
        std::filesystem::create_directories(pictures);
        std::filesystem::create_directories(pdfs);
        std::ofstream(pictures / "p.png") << "x";
        f.prompts.openAnswers.push_back(Paths{pictures / "p.png"});
        f.dlg().OnAppendImages();
        f.prompts.saveAnswers.push_back(std::nullopt);
        QVERIFY(CreatePdfAndWait(f.dlg()));
        // Before anything was saved, Save As offers the start folder.
        QCOMPARE(f.prompts.saveRequests.back().initialPath, f.start() / "MyPdfDemo.pdf");
        f.prompts.saveAnswers.push_back(pdfs / "album.pdf");
        f.prompts.saveAnswers.push_back(std::nullopt);
        f.dlg().show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.dlg()));
        f.dlg().resize(f.dlg().size() + QSize(120, 40));
        const QSize size = f.dlg().size();
        QVERIFY(CreatePdfAndWait(f.dlg()));

        f.Restart();
        f.prompts.openAnswers.push_back(std::nullopt);
        f.dlg().OnAppendImages();
        QCOMPARE(f.prompts.openRequests.back().folder, pictures);
        QVERIFY(CreatePdfAndWait(f.dlg()));
        QCOMPARE(f.prompts.saveRequests.back().initialPath, pdfs / "MyPdfDemo.pdf");
        QCOMPARE(f.dlg().size(), size);
        // Play still names the PDF of the start folder, as nothing was made.
        QCOMPARE(g_strPdfPath, FromPath(f.start() / "MyPdfDemo.pdf"));
    }

    void helpRowIsTheOneTheUserChose() {
        DialogFixture f;
        CDlgHelp* help = HelpOf(f.dlg());
        f.dlg().OnShowHelp();
        help->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(help));
        // Tab into the table makes row 0 current, but nobody chose it.
        help->m_btnRun->setFocus();
        QTest::keyClick(help, Qt::Key_Tab);
        QVERIFY(help->m_listCommands->hasFocus());
        QCOMPARE(help->m_listCommands->currentRow(), 0);
        QTest::keyClick(help->m_listCommands, Qt::Key_Return);
        QVERIFY(f.prompts.openRequests.empty());
        QCOMPARE(help->m_nSelItem, -1);
        // A click chooses.
        const QRect cell = help->m_listCommands->visualItemRect(help->m_listCommands->item(0, 0));
        QTest::mouseClick(help->m_listCommands->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(help->m_nSelItem, 0);
        QTest::keyClick(help->m_listCommands, Qt::Key_Return);
        QCOMPARE(f.prompts.openRequests.size(), size_t(1));
    }
};

static RegisterUiTest<ListArrangingTest> registered;

}  // namespace quirelle::testing

#include "list_arranging_test.moc"
