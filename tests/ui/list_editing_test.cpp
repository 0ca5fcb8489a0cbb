// Append, Insert, Delete and Clear keep the list and the paths in step, in
// the order the pages will have.
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <fstream>

#include "platform/qt_paths.h"
#include "tests/ui/ui_test_support.h"
#include "tests/ui/ui_tests.h"

namespace quirelle::testing {

namespace {

using Paths = std::vector<std::filesystem::path>;

// A dialog whose list already holds x.png, y.png and z.png.
std::unique_ptr<DialogFixture> WithXyz() {
    // Several tests count on these rows, x at 0, y at 1 and z at 2, and
    // insertWithoutCurrentItemChangesNothing also on no row being current at the start.
    auto f = std::make_unique<DialogFixture>(std::vector<std::string>{"x.png", "y.png", "z.png"});
    return f;
}

}  // namespace

// Each test queues the user's answer in prompts.openAnswers, calls the dialog's handler directly,
// then compares the list's texts with the model's paths, so that a row and its path cannot drift
// apart unseen. The answer has to be queued first, because the handler asks for it while it runs.
class ListEditingTest : public QObject {
    Q_OBJECT

private slots:
    void appendOneFile() {
        DialogFixture f({}, false);
        f.prompts.openAnswers.push_back(Paths{"/pictures/p/a.png"});
        f.dlg().OnAppendImages();
        QCOMPARE(f.ListTexts(), QStringList{"a.png"});
        QCOMPARE(f.dlg().Pictures().Paths(), QStringList{"/pictures/p/a.png"});
        // With a single file picked, ImageFolder() is the whole path of that file; with several it
        // is the folder they share, as appendSeveralInNaturalNameOrder shows.
        QCOMPARE(f.dlg().ImageFolder(), QString("/pictures/p/a.png"));
        // One picture is not enough for a PDF here: the button needs at least two.
        QVERIFY(!OkOf(f.dlg())->isEnabled());
        // The open dialog offers the converter's formats, "All Images" first.
        QCOMPARE(f.prompts.openRequests.size(), size_t(1));
        const auto& filters = f.prompts.openRequests[0].filters;
        QVERIFY(!filters.empty());
        QCOMPARE(filters.front().description, std::string("All Images"));
        // "All Images" is counted in this number: the dialog offers as many filters as the table
        // has entries, not one more.
        QCOMPARE(filters.size(), f.converter.ReadableFormats().size());
    }

    // A folder picked stands for its pictures, as a dropped one does.
    void appendAFolderAddsItsPictures() {
        DialogFixture f({}, false);
        const std::filesystem::path folder = f.start() / "album";
        // One call makes both the album and a folder inside it that is named like a picture. That
        // inner folder must not turn up in the list.
        std::filesystem::create_directories(folder / "sub.png");
        // Each file holds just an "x", so the names decide what is taken. notes.txt and old.wmf
        // are passed over without a message.
        for (const char* name : {"10.png", "2.heic", "notes.txt", "old.wmf"})
            std::ofstream(folder / name) << "x";
        f.prompts.openAnswers.push_back(Paths{folder, "/p/z.jpg"});
        f.dlg().OnAppendImages();
        QCOMPARE(f.ListTexts(), (QStringList{"2.heic", "10.png", "z.jpg"}));
        QVERIFY(f.prompts.messages.empty());
    }

    void appendSeveralInNaturalNameOrder() {
        DialogFixture f({}, false);
        // Given out of order on purpose. Digits compare as numbers and letters without regard to
        // case, so 2 comes before 10 and B between a and c; a plain character comparison would
        // give 10, 2, B, a, c.
        f.prompts.openAnswers.push_back(
            Paths{"/p/c.jpg", "/p/10.jpg", "/p/a.jpg", "/p/2.jpg", "/p/B.jpg"});
        f.dlg().OnAppendImages();
        QCOMPARE(f.ListTexts(), (QStringList{"2.jpg", "10.jpg", "a.jpg", "B.jpg", "c.jpg"}));
        QCOMPARE(f.dlg().Pictures().Paths(),
                 (QStringList{"/p/2.jpg", "/p/10.jpg", "/p/a.jpg", "/p/B.jpg", "/p/c.jpg"}));
        QCOMPARE(f.dlg().ImageFolder(), QString("/p"));
        QVERIFY(OkOf(f.dlg())->isEnabled());

        // Picked in the root folder: no doubled separator.
        f.prompts.openAnswers.push_back(Paths{"/e.jpg", "/d.jpg"});
        f.dlg().OnAppendImages();
        // The first five rows belong to the earlier answer, so mid(5) leaves just the two new
        // ones, which were sorted before they were added at the end.
        QCOMPARE(f.dlg().Pictures().Paths().mid(5), (QStringList{"/d.jpg", "/e.jpg"}));
        QCOMPARE(f.dlg().ImageFolder(), QString("/"));
    }

    void insertPutsThePickInOrderBeforeTheCurrentItem() {
        auto f = WithXyz();
        const QString folder = FromPath(f->images());
        // Row 1 is y.png. The three new pictures take rows 1 to 3 and push y.png to row 4.
        ListOf(f->dlg())->setCurrentRow(1);
        f->prompts.openAnswers.push_back(Paths{"/p/c.jpg", "/p/a.jpg", "/p/b.jpg"});
        f->dlg().OnInsertImages();
        QCOMPARE(f->ListTexts(),
                 (QStringList{"x.png", "a.jpg", "b.jpg", "c.jpg", "y.png", "z.png"}));
        QCOMPARE(f->dlg().Pictures().Paths(),
                 (QStringList{folder + "/x.png", "/p/a.jpg", "/p/b.jpg", "/p/c.jpg",
                              folder + "/y.png", folder + "/z.png"}));
        // The current row keeps its number, not its picture: row 1 is now a.jpg, the first of
        // those inserted.
        QCOMPARE(f->dlg().CurrentItem(), 1);

        // Inserting before row 0 is the only way to put a picture at the very front, as Append
        // adds at the end.
        ListOf(f->dlg())->setCurrentRow(0);
        f->prompts.openAnswers.push_back(Paths{"/q/first.png"});
        f->dlg().OnInsertImages();
        QCOMPARE(f->ListTexts().front(), QString("first.png"));
        QCOMPARE(f->dlg().Pictures().Paths().front(), QString("/q/first.png"));
        QCOMPARE(f->dlg().ImageFolder(), QString("/q/first.png"));
    }

    void insertWithoutCurrentItemChangesNothing() {
        auto f = WithXyz();
        const QStringList paths = f->dlg().Pictures().Paths();
        const QString folder = f->dlg().ImageFolder();
        f->prompts.openAnswers.push_back(Paths{"/p/a.jpg"});
        f->dlg().OnInsertImages();  // as the help window calls it
        // The handler still asks for files when called this way, but drops the answer, having no
        // row to put the pictures before. The folder must stay as it was too.
        QCOMPARE(f->prompts.openRequests.size(), size_t(1));
        QCOMPARE(f->dlg().Pictures().Paths(), paths);
        QCOMPARE(f->dlg().ImageFolder(), folder);
    }

    void deleteTheCurrentItem() {
        DialogFixture f({"a.png", "b.png"});
        ListOf(f.dlg())->setCurrentRow(1);
        f.dlg().OnDeleteImage();
        QCOMPARE(f.ListTexts(), QStringList{"a.png"});
        QCOMPARE(f.dlg().Pictures().Paths().size(), 1);
        QVERIFY(f.dlg().Pictures().Paths().front().endsWith("/a.png"));
        QVERIFY(!OkOf(f.dlg())->isEnabled());
        // The last row was deleted, so no row moved up into its place and none is current,
        // although a.png is still there.
        QCOMPARE(f.dlg().CurrentItem(), -1);
        f.dlg().OnDeleteImage();  // no current item: nothing happens
        QCOMPARE(f.ListTexts(), QStringList{"a.png"});

        auto g = WithXyz();
        ListOf(g->dlg())->setCurrentRow(0);
        g->dlg().OnDeleteImage();
        QCOMPARE(g->ListTexts(), (QStringList{"y.png", "z.png"}));
        // Here a row does follow: y.png moves up to row 0 and becomes the current one.
        QCOMPARE(g->dlg().CurrentItem(), 0);
        QVERIFY(g->dlg().Pictures().Paths().front().endsWith("/y.png"));
    }

    void clearEmptiesBoth() {
        auto f = WithXyz();
        f->dlg().OnClearAll();
        QCOMPARE(f->dlg().Pictures().count(), 0);
        QVERIFY(f->dlg().Pictures().Paths().isEmpty());
        QVERIFY(!OkOf(f->dlg())->isEnabled());
        // Clearing a list that is already empty must do no harm.
        f->dlg().OnClearAll();
        QCOMPARE(f->dlg().Pictures().count(), 0);
    }

    void cancelKeepsEverything() {
        DialogFixture f({}, false);
        f.prompts.openAnswers.push_back(Paths{"/p/a.jpg", "/p/b.jpg"});
        f.dlg().OnAppendImages();
        OkOf(f.dlg())->setEnabled(false);  // shows that Cancel does not re-evaluate it
        // An empty optional stands for Cancel.
        f.prompts.openAnswers.push_back(std::nullopt);
        f.dlg().OnAppendImages();
        // Insert needs a current row; without one it would change nothing anyway, and the test
        // would not show what Cancel does.
        ListOf(f.dlg())->setCurrentRow(0);
        f.prompts.openAnswers.push_back(std::nullopt);
        f.dlg().OnInsertImages();
        QCOMPARE(f.ListTexts(), (QStringList{"a.jpg", "b.jpg"}));
        QCOMPARE(f.dlg().Pictures().Paths(), (QStringList{"/p/a.jpg", "/p/b.jpg"}));
        QCOMPARE(f.dlg().ImageFolder(), QString("/p"));
        // Two pictures would allow the button, so finding it still off proves that neither
        // cancelled command touched it.
        QVERIFY(!OkOf(f.dlg())->isEnabled());
    }
};

static RegisterUiTest<ListEditingTest> registered;

}  // namespace quirelle::testing

#include "list_editing_test.moc"
