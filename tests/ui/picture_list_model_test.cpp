// The picture list's model on its own, without a window: every edit, its
// undo and redo, what it tells the views, and the request it gives the job.
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <exiv2/exiv2.hpp>

#include "platform/qt_paths.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/ui/picture_fixtures.h"
#include "tests/ui/ui_tests.h"
#include "ui/picture_list_model.h"

namespace quirelle::testing {

namespace {

QStringList Names(const PictureListModel& model) {
    QStringList names;
    for (int row = 0; row < model.count(); ++row)
        names << model.index(row).data().toString();
    return names;
}

QList<int> Turns(const PictureListModel& model) {
    QList<int> turns;
    for (int row = 0; row < model.count(); ++row)
        turns << model.index(row).data(PictureListModel::TurnRole).toInt();
    return turns;
}

// A model filled with /p/a.png, /p/b.png, ... as the program starts.
std::unique_ptr<PictureListModel> Filled(const QStringList& names) {
    auto model = std::make_unique<PictureListModel>();
    QStringList paths;
    for (const QString& name : names)
        paths << "/p/" + name;
    model->Fill(paths);
    return model;
}

// Undoes every step, checking the list after each against what it was
// before that step, then redoes them all, checking against what it was
// after; `states` holds the names before the first step and after each.
void VerifyUndoAndRedo(PictureListModel& model, const QList<QStringList>& states) {
    QUndoStack& undo = model.UndoStack();
    QCOMPARE(undo.count(), states.size() - 1);
    for (qsizetype i = states.size() - 1; i > 0; --i) {
        QCOMPARE(Names(model), states[i]);
        undo.undo();
    }
    QCOMPARE(Names(model), states.front());
    QVERIFY(!model.Edited());
    for (qsizetype i = 1; i < states.size(); ++i) {
        undo.redo();
        QCOMPARE(Names(model), states[i]);
    }
}

void WriteDateTaken(const std::filesystem::path& file, const char* when) {
    auto image = Exiv2::ImageFactory::open(file.string());
    image->readMetadata();
    image->exifData()["Exif.Photo.DateTimeOriginal"] = when;
    image->writeMetadata();
}

void SetFileTime(const std::filesystem::path& file, int hoursAgo) {
    std::filesystem::last_write_time(
        file, std::filesystem::file_time_type::clock::now() - std::chrono::hours(hoursAgo));
}

}  // namespace

class PictureListModelTest : public QObject {
    Q_OBJECT

private slots:
    void everyEditIsOneStepUndoneAndRedone() {
        auto model = Filled({"a.png", "b.png", "c.png"});
        QVERIFY(!model->Edited());
        QList<QStringList> states{Names(*model)};
        auto step = [&] { states << Names(*model); };

        QCOMPARE(model->Insert(1, {"/q/x.jpg", "/q/y.jpg"}), (QList<int>{1, 2}));
        step();  // a x y b c
        QCOMPARE(model->Insert(99, {"/q/z.jpg"}), QList<int>{5});
        step();                       // at the end
        model->Remove({0, 2, 5, 7});  // a, y and z; 7 is no row
        step();
        QCOMPARE(Names(*model), (QStringList{"x.jpg", "b.png", "c.png"}));
        QCOMPARE(model->Move({2}, 0), QList<int>{0});
        step();
        QCOMPARE(Names(*model), (QStringList{"c.png", "x.jpg", "b.png"}));
        model->Turn({0, 2}, 1);
        step();
        model->Turn({2}, -1);
        step();
        QCOMPARE(Turns(*model), (QList<int>{1, 0, 0}));
        model->Reverse();
        step();
        QCOMPARE(Names(*model), (QStringList{"b.png", "x.jpg", "c.png"}));
        model->Sort(SortKey::Name);
        step();
        QCOMPARE(Names(*model), (QStringList{"b.png", "c.png", "x.jpg"}));
        model->Clear();
        step();
        QCOMPARE(model->count(), 0);
        QVERIFY(model->Edited());

        // Nothing to do is no step.
        model->Clear();
        model->Remove({0});
        model->Insert(0, {});
        model->Reverse();
        QCOMPARE(model->UndoStack().count(), states.size() - 1);

        VerifyUndoAndRedo(*model, states);
        // A turn undone comes back with its row, wherever the row went.
        model->UndoStack().setIndex(5);
        QCOMPARE(Names(*model), (QStringList{"c.png", "x.jpg", "b.png"}));
        QCOMPARE(Turns(*model), (QList<int>{1, 0, 1}));
    }

    void movesAndStepsKeepTheMovedRowsInOrder() {
        auto model = Filled({"a", "b", "c", "d", "e"});
        // b and d before a: they keep their order.
        QCOMPARE(model->Move({3, 1}, 0), (QList<int>{0, 1}));
        QCOMPARE(Names(*model), (QStringList{"b", "d", "a", "c", "e"}));
        // To the end.
        QCOMPARE(model->Move({0, 2}, 5), (QList<int>{3, 4}));
        QCOMPARE(Names(*model), (QStringList{"d", "c", "e", "b", "a"}));
        // One place up: the top row stays, the others pass their neighbour
        // unless a row of the set that could not move holds them.
        QCOMPARE(model->Step({0, 1, 3}, -1), (QList<int>{0, 1, 2}));
        QCOMPARE(Names(*model), (QStringList{"d", "c", "b", "e", "a"}));
        QCOMPARE(model->Step({3, 4}, +1), (QList<int>{3, 4}));
        QCOMPARE(Names(*model), (QStringList{"d", "c", "b", "e", "a"}));
        QCOMPARE(model->Step({0}, +1), QList<int>{1});
        QCOMPARE(Names(*model), (QStringList{"c", "d", "b", "e", "a"}));
    }

    void theViewsAreToldAndTheSelectionFollows() {
        auto model = Filled({"a", "b", "c", "d"});
        QSignalSpy done(model.get(), &PictureListModel::StepDone);
        // A persistent index stands for a selected row in a view.
        const QPersistentModelIndex c = model->index(2);
        model->Move({2}, 0);
        QCOMPARE(c.row(), 0);
        QCOMPARE(done.takeFirst().front().value<QList<int>>(), QList<int>{0});
        model->Sort(SortKey::Name);
        QCOMPARE(c.row(), 2);
        // A sort selects nothing of its own: the selection just follows.
        QCOMPARE(done.takeFirst().front().value<QList<int>>(), QList<int>{});
        model->Remove({0, 1});
        QCOMPARE(c.row(), 0);
        done.clear();
        // The rows an undo puts back are the ones to select.
        model->UndoStack().undo();
        QCOMPARE(done.takeFirst().front().value<QList<int>>(), (QList<int>{0, 1}));
        QCOMPARE(Names(*model), (QStringList{"a", "b", "c", "d"}));
        // The same path twice is two rows.
        model->Insert(1, {"/p/a"});
        QCOMPARE(model->Paths(), (QStringList{"/p/a", "/p/a", "/p/b", "/p/c", "/p/d"}));
    }

    void theRequestCarriesEachPicturesTurn() {
        auto model = Filled({"a.jpg", "b.png"});
        model->Turn({0}, -1);
        model->Turn({1}, 2);
        model->Turn({1}, 3);
        const std::vector<RequestPicture> pictures = model->RequestPictures();
        QCOMPARE(pictures.size(), size_t(2));
        QCOMPARE(FromPath(pictures[0].path), QString("/p/a.jpg"));
        QCOMPARE(pictures[0].quarterTurns, 3);
        QCOMPARE(pictures[1].quarterTurns, 1);
        // Four turns are none, and no step.
        const int steps = model->UndoStack().count();
        model->Turn({0}, 4);
        QCOMPARE(model->UndoStack().count(), steps);
    }

    void dragsOfOwnRowsMoveThemAndOthersAreRefused() {
        auto model = Filled({"a", "b", "c"});
        std::unique_ptr<QMimeData> drag(model->mimeData({model->index(0), model->index(2)}));
        QCOMPARE(model->OwnRows(drag.get()), (QList<int>{0, 2}));
        // A file manager gets the files.
        QCOMPARE(drag->urls().size(), 2);
        QVERIFY(model->dropMimeData(drag.get(), Qt::MoveAction, 2, 0, {}));
        QCOMPARE(Names(*model), (QStringList{"b", "a", "c"}));

        // Rows of another model carry only their files, which are gone.
        auto other = Filled({"x"});
        std::unique_ptr<QMimeData> foreign(other->mimeData({other->index(0)}));
        QVERIFY(model->OwnRows(foreign.get()).isEmpty());
        QSignalSpy refused(model.get(), &PictureListModel::DropRefused);
        QVERIFY(model->dropMimeData(foreign.get(), Qt::CopyAction, 0, 0, {}));
        QCOMPARE(model->count(), 3);
        QCOMPARE(refused.size(), 1);
    }

    void sortsByNameDateTakenAndFileTime() {
        TempDir dir;
        // Named, taken and saved in three different orders.
        const struct {
            const char* name;
            const char* taken;  // nullptr: no EXIF date
            int hoursAgo;       // the file's time
        } files[] = {
            {"10.jpg", "2021:05:01 09:00:00", 1},
            {"2.jpg", "2019:01:01 12:00:00", 3},
            {"b.png", nullptr, 5},  // no date: its file time, today, after them all
            {"a1.jpg", "2020:07:04 18:30:00", 2},
        };
        QStringList paths;
        for (const auto& file : files) {
            const std::filesystem::path path = dir / file.name;
            WriteFileBytes(path, file.taken ? MakeJfifJpeg(8, 8) : PngBytes(8, 8));
            if (file.taken)
                WriteDateTaken(path, file.taken);
            SetFileTime(path, file.hoursAgo);
            paths << FromPath(path);
        }
        PictureListModel model;
        model.Fill(paths);
        model.Sort(SortKey::Name);
        QCOMPARE(Names(model), (QStringList{"2.jpg", "10.jpg", "a1.jpg", "b.png"}));
        model.Sort(SortKey::FileTime);
        QCOMPARE(Names(model), (QStringList{"b.png", "2.jpg", "a1.jpg", "10.jpg"}));
        model.Sort(SortKey::DateTaken);
        QCOMPARE(Names(model), (QStringList{"2.jpg", "a1.jpg", "10.jpg", "b.png"}));
        model.Reverse();
        QCOMPARE(Names(model), (QStringList{"b.png", "10.jpg", "a1.jpg", "2.jpg"}));
    }
};

static RegisterUiTest<PictureListModelTest> registered;

}  // namespace quirelle::testing

#include "picture_list_model_test.moc"
