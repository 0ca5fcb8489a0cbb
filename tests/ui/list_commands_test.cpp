// The list's commands in the main dialog as a user gives them: the
// extended selection of the list, undo and redo of every command from the
// keys, turning pictures (on the page the PDF gets), the thumbnail view,
// and the window on a small screen.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include "platform/qt_paths.h"
#include "res/resource_ids.h"
#include "tests/support/pdf_tools.h"
#include "tests/ui/picture_fixtures.h"
#include "tests/ui/ui_test_support.h"
#include "tests/ui/ui_tests.h"
#include "ui/about_dlg.h"
#include "ui/picture_preview.h"
#include "ui/preview_pane.h"
#include "ui/thumbnail_delegate.h"

namespace quirelle::testing {

namespace {

using Paths = std::vector<std::filesystem::path>;

std::unique_ptr<DialogFixture> Shown(std::vector<std::string> names, bool thumbnails = false) {
    auto f = std::make_unique<DialogFixture>(std::move(names));
    ListOf(f->dlg())->ShowThumbnails(thumbnails);
    f->dlg().show();
    f->dlg().activateWindow();
    if (!QTest::qWaitForWindowActive(&f->dlg()))
        qWarning("the dialog is not active");
    ListOf(f->dlg())->setFocus();
    return f;
}

QPoint RowCentre(PictureList* list, int row) {
    return list->visualRect(list->model()->index(row, 0)).center();
}

void Click(PictureList* list, int row, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, RowCentre(list, row));
}

// The colours in the four quarters of `rect` of `image`: top left, top
// right, bottom left, bottom right.
QList<Seen> Quarters(const QImage& image, const QRectF& rect) {
    QList<Seen> seen;
    for (const auto& [fx, fy] : {std::pair{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}})
        seen << SeenAs(image.pixelColor(int(rect.left() + fx * rect.width()),
                                        int(rect.top() + fy * rect.height())));
    return seen;
}

// The quadrant photo (red, green / blue, white upright) turned by `turns`
// quarters clockwise.
QList<Seen> TurnedQuadrants(int turns) {
    QList<Seen> seen = {Seen::Red, Seen::Green, Seen::Blue, Seen::White};
    for (int i = 0; i < turns; ++i)
        seen = {seen[2], seen[0], seen[3], seen[1]};
    return seen;
}

}  // namespace

class ListCommandsTest : public QObject {
    Q_OBJECT

private slots:
    // A click picks one row, Ctrl+click adds or takes away one, Shift+click
    // and Shift+arrows reach out from the last row picked; arrows move the
    // pick; Delete takes what is picked, and the preview shows the current
    // row.
    void theListSelectsAsListsDo() {
        auto f = Shown({"a.png", "b.png", "c.png", "d.png", "e.png", "f.png"});
        PictureList* list = ListOf(f->dlg());
        auto* pane = f->dlg().findChild<PreviewPane*>("IDC_PREVIEW");
        Click(list, 1);
        QCOMPARE(f->dlg().SelectedRows(), QList<int>{1});
        Click(list, 3);
        QCOMPARE(f->dlg().SelectedRows(), QList<int>{3});
        Click(list, 1, Qt::ControlModifier);
        QCOMPARE(f->dlg().SelectedRows(), (QList<int>{1, 3}));
        Click(list, 3, Qt::ControlModifier);
        QCOMPARE(f->dlg().SelectedRows(), QList<int>{1});
        Click(list, 1);
        Click(list, 4, Qt::ShiftModifier);
        QCOMPARE(f->dlg().SelectedRows(), (QList<int>{1, 2, 3, 4}));
        QCOMPARE(f->dlg().CurrentItem(), 4);
        QCOMPARE(pane->picture(), f->dlg().Pictures().Path(4));

        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(f->dlg().SelectedRows(), QList<int>{3});
        QTest::keyClick(list, Qt::Key_Up, Qt::ShiftModifier);
        QTest::keyClick(list, Qt::Key_Up, Qt::ShiftModifier);
        QCOMPARE(f->dlg().SelectedRows(), (QList<int>{1, 2, 3}));
        QCOMPARE(pane->picture(), f->dlg().Pictures().Path(1));

        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(f->ListTexts(), (QStringList{"a.png", "e.png", "f.png"}));
        // Edit > Undo says what it would undo.
        QCOMPARE(f->dlg().Action(res::ID_EDIT_UNDO)->text(),
                 QString("&Undo Delete 3 pictures\tCtrl+Z"));
        // The row in their place is picked, and shown.
        QCOMPARE(f->dlg().SelectedRows(), QList<int>{1});
        QCOMPARE(pane->picture(), f->dlg().Pictures().Path(1));
        // Ctrl+A picks them all.
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(f->dlg().SelectedRows(), (QList<int>{0, 1, 2}));
    }

    // Every command that changes the list is undone by Ctrl+Z and redone by
    // Ctrl+Shift+Z or Ctrl+Y, in the order they were given.
    void everyCommandIsUndoneFromTheKeys() {
        auto f = Shown({"c.png", "a.png", "b.png"});
        PictureList* list = ListOf(f->dlg());
        const std::filesystem::path more = f->start() / "more";
        std::filesystem::create_directories(more);
        WriteFileBytes(more / "z.png", PngBytes(4, 4));
        QList<QStringList> states{f->ListTexts()};
        QList<QList<int>> turns;
        auto Turns = [&] {
            QList<int> all;
            for (int row = 0; row < f->dlg().Pictures().count(); ++row)
                all << f->dlg().Pictures().Row(row).quarterTurns;
            return all;
        };
        turns << Turns();
        auto step = [&](const char* what, const std::function<void()>& command) {
            command();
            QVERIFY2(f->ListTexts() != states.back() || Turns() != turns.back(), what);
            states << f->ListTexts();
            turns << Turns();
        };
        step("append", [&] {
            f->prompts.openAnswers.push_back(Paths{"/p/x.jpg"});
            QVERIFY(f->dlg().Commands().Route(res::ID_FILE_APPEND_IMAGES));
        });
        step("insert", [&] {
            list->setCurrentRow(0);
            f->prompts.openAnswers.push_back(Paths{"/p/y.jpg"});
            QVERIFY(f->dlg().Commands().Route(res::ID_FILE_INSERT_IMAGES));
        });
        step("move", [&] {
            list->setCurrentRow(3);
            QTest::keyClick(list, Qt::Key_Up, Qt::ControlModifier);
        });
        step("turn right", [&] { QTest::keyClick(list, Qt::Key_R, Qt::ControlModifier); });
        step("turn left", [&] {
            list->setCurrentRow(0);
            QTest::keyClick(list, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
        });
        step("sort", [&] { QVERIFY(f->dlg().Commands().Route(res::ID_EDIT_SORT_NAME)); });
        step("reverse", [&] { QVERIFY(f->dlg().Commands().Route(res::ID_EDIT_REVERSE)); });
        step("drop", [&] {
            auto* data = new QMimeData;
            data->setUrls({QUrl::fromLocalFile(FromPath(more))});
            QVERIFY(f->dlg().Pictures().dropMimeData(data, Qt::CopyAction, 1, 0, {}));
            delete data;
        });
        step("delete", [&] {
            list->setCurrentRow(2);
            QTest::keyClick(list, Qt::Key_Delete);
        });
        step("clear", [&] { QVERIFY(f->dlg().Commands().Route(res::ID_FILE_CLEAR_ALL)); });
        QCOMPARE(f->dlg().Pictures().count(), 0);
        QVERIFY(f->dlg().ListEdited());

        for (qsizetype i = states.size() - 2; i >= 0; --i) {
            QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(f->ListTexts(), states[i]);
            QCOMPARE(Turns(), turns[i]);
        }
        // Back to what the program filled: nothing to lose, nothing to undo.
        QVERIFY(!f->dlg().ListEdited());
        QVERIFY(!f->dlg().Commands().IsEnabled(res::ID_EDIT_UNDO));
        for (qsizetype i = 1; i < states.size(); ++i) {
            QTest::keyClick(list, i % 2 ? Qt::Key_Y : Qt::Key_Z,
                            i % 2 ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(f->ListTexts(), states[i]);
        }
        QVERIFY(!f->dlg().Commands().IsEnabled(res::ID_EDIT_REDO));
    }

    // A picture turned in the list is turned on its page: in the preview
    // and in the PDF, where a kept JPEG keeps its bytes.
    void aTurnedPictureIsTurnedOnItsPage() {
        auto f = DialogFixture::WithPictures(
            {{"a.jpg", MakeOrientedQuadrantJpeg(6)}, {"b.png", PngBytes(30, 30)}});
        CQuirelleDlg& dlg = f->dlg();
        PictureList* list = ListOf(dlg);
        list->setCurrentRow(0);
        QVERIFY(dlg.Commands().Route(res::ID_EDIT_TURN_RIGHT));
        QCOMPARE(dlg.Pictures().Row(0).quarterTurns, 1);
        QCOMPARE(dlg.Pictures().Row(1).quarterTurns, 0);

        auto* pane = dlg.findChild<PreviewPane*>("IDC_PREVIEW");
        pane->resize(400, 400);
        QTRY_VERIFY(pane->IsReady());
        QCOMPARE(pane->quarterTurns(), 1);
        const QImage shot = pane->grab().toImage();
        // The classic page, portrait: the turned picture stretched over it.
        QCOMPARE(Quarters(shot, pane->PageRect()), TurnedQuadrants(1));

        const std::filesystem::path out = f->start() / "turned.pdf";
        f->prompts.saveAnswers.push_back(out);
        QVERIFY(CreatePdfAndWait(dlg));
        const auto rendered = f->start() / "page";
        const CommandOutput draw =
            RunCommand("mutool draw -q -r 20 -o " + ShellQuote(rendered.string() + ".png") + " " +
                       ShellQuote(out) + " 1");
        QCOMPARE(draw.status, 0);
        const QImage page(FromPath(rendered) + ".png");
        QCOMPARE(Quarters(page, page.rect()), TurnedQuadrants(1));
        const std::filesystem::path scratch = f->start() / "scratch";
        std::filesystem::create_directories(scratch);
        QCOMPARE(EmbeddedJpeg(out, 1, scratch), ReadFileBytes(f->images() / "a.jpg"));
    }

    // The grid draws each picture upright as its page shows it, the row's
    // turn included; the choice of view is remembered.
    void thumbnailsShowThePictureAsItsPageWill() {
        auto f = DialogFixture::WithPictures({{"a.jpg", MakeOrientedQuadrantJpeg(8)}});
        CQuirelleDlg& dlg = f->dlg();
        PictureList* list = ListOf(dlg);
        if (!list->ShowsThumbnails())
            QVERIFY(dlg.Commands().Route(res::ID_VIEW_THUMBNAILS));
        QCOMPARE(dlg.Commands().State(res::ID_VIEW_THUMBNAILS).Check(), 1);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        auto* thumbnails = qobject_cast<ThumbnailDelegate*>(list->itemDelegate());
        QVERIFY(thumbnails);
        const QRect box = thumbnails->PictureBox(list->visualRect(dlg.Pictures().index(0)));
        for (int turns : {0, 1}) {
            if (turns) {
                list->setCurrentRow(0);
                QVERIFY(dlg.Commands().Route(res::ID_EDIT_TURN_RIGHT));
            }
            // The model's thumbnail is the picture as its page shows it...
            QImage thumbnail;
            QTRY_VERIFY(
                !(thumbnail =
                      dlg.Pictures().index(0).data(PictureListModel::ThumbnailRole).value<QImage>())
                     .isNull());
            QCOMPARE(thumbnail.width() > thumbnail.height(), turns == 0);
            QCOMPARE(Quarters(thumbnail, thumbnail.rect()), TurnedQuadrants(turns));
            // ... and so the grid draws it, fitted in its square.
            list->viewport()->repaint();
            const QImage shot = list->viewport()->grab().toImage();
            const QSizeF drawn = QSizeF(thumbnail.size()).scaled(box.size(), Qt::KeepAspectRatio);
            const QRectF shown(box.center().x() - drawn.width() / 2,
                               box.center().y() - drawn.height() / 2, drawn.width(),
                               drawn.height());
            QCOMPARE(Quarters(shot, shown), TurnedQuadrants(turns));
        }

        QVERIFY(dlg.Commands().Route(res::ID_VIEW_THUMBNAILS));
        QVERIFY(!list->ShowsThumbnails());
        f->Restart();
        QVERIFY(!ListOf(f->dlg())->ShowsThumbnails());
        QCOMPARE(f->dlg().Commands().State(res::ID_VIEW_THUMBNAILS).Check(), 0);
    }

    // However large the font, the preview does not push the window past
    // its screen: the list gives the room instead.
    void theWindowStaysOnItsScreen() {
        // At 12 pt the form alone fits the test's screen, the pane beside
        // it would not.
        FontScope font(12);
        DialogFixture f({"a.png", "b.png"});
        f.dlg().show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.dlg()));
        QVERIFY(f.dlg().Preview().IsShown());
        const QRect screen = f.dlg().screen()->availableGeometry();
        QVERIFY2(screen.contains(f.dlg().frameGeometry()),
                 qPrintable(QString("%1 x %2 on %3 x %4")
                                .arg(f.dlg().frameGeometry().width())
                                .arg(f.dlg().frameGeometry().height())
                                .arg(screen.width())
                                .arg(screen.height())));
        auto* pane = f.dlg().findChild<PreviewPane*>("IDC_PREVIEW");
        QVERIFY(pane->geometry().right() < f.dlg().width());
        QVERIFY(ListOf(f.dlg())->geometry().right() < pane->geometry().left());
    }

    void theProgressBarSaysWhichPage() {
        auto f = DialogFixture::WithPictures(
            {{"a.png", PngBytes(20, 20)}, {"b.png", PngBytes(20, 20)}, {"c.png", PngBytes(9, 9)}});
        auto* progress = f->dlg().findChild<QProgressBar*>("IDC_PROGRESS");
        QStringList said;
        connect(progress, &QProgressBar::valueChanged, this, [&] {
            if (progress->isTextVisible())
                said << progress->text();
        });
        f->prompts.saveAnswers.push_back(f->start() / "out.pdf");
        QVERIFY(CreatePdfAndWait(f->dlg()));
        QVERIFY2(said.contains("Page 3 of 3"), qPrintable(said.join(", ")));
        QVERIFY(!progress->isTextVisible());
        // Tall enough for its words.
        QVERIFY(progress->height() >= progress->fontMetrics().height());
    }

    void aLinkNoProgramOpensIsTold() {
        RecordingShell shell;
        shell.answer = false;
        ScriptedPrompts prompts;
        CAboutDlg about(shell, prompts);
        auto* licence = about.findChild<QLabel*>("IDC_LINK_LICENCE");
        emit licence->linkActivated("https://opensource.org/license/mit");
        QCOMPARE(prompts.messages.size(), size_t(1));
        QCOMPARE(prompts.messages[0].kind, MessageKind::Warning);
        QVERIFY2(prompts.messages[0].text.find("https://opensource.org/license/mit") !=
                     std::string::npos,
                 prompts.messages[0].text.c_str());
    }
};

static RegisterUiTest<ListCommandsTest> registered;

}  // namespace quirelle::testing

#include "list_commands_test.moc"
