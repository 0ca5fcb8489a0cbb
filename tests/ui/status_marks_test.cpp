// The status marks of the list's rows: each picture's class found in the
// background, shown as a mark and a tooltip, read again when its file
// changes or the lossless choice does.
#include <QSignalSpy>
#include <QTest>

#include "platform/qt_image_converter.h"
#include "platform/qt_paths.h"
#include "tests/support/jpeg2000_fixtures.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/ui/picture_fixtures.h"
#include "tests/ui/ui_test_support.h"
#include "tests/ui/ui_tests.h"
#include "ui/picture_preview.h"
#include "ui/picture_status.h"

namespace quirelle::testing {

namespace {

// Adds a row for `path` at the end and gives its number.
int AddRow(PictureListModel& list, const std::filesystem::path& path) {
    // Inserting at count() appends. The number stays right only until a row is added or taken out
    // above it.
    return list.Insert(list.count(), {FromPath(path)}).front();
}

// The key stands for an icon's contents and is shared by its copies, so two marks can be compared
// without drawing them. That works only while StatusMark() hands out the same icon for the same
// class.
qint64 IconKey(const PictureListModel& list, int row) {
    return list.index(row).data(Qt::DecorationRole).value<QIcon>().cacheKey();
}

QString Tip(const PictureListModel& list, int row) {
    return list.index(row).data(Qt::ToolTipRole).toString();
}

qint64 MarkKey(const std::optional<PictureClass>& found) {
    return StatusMark(found).cacheKey();
}

PictureClass ClassOf(PictureHandling handling) {
    PictureClass found;
    found.handling = handling;
    return found;
}

}  // namespace

// The classes arrive through the event loop. QTRY_COMPARE runs it while waiting, whereas a plain
// QCOMPARE sees the state as it is, so the choice between them is part of what is tested.
class StatusMarksTest : public QObject {
    Q_OBJECT

private slots:
    void rowsShowWhatCreatePdfWillDoOnceKnown() {
        TempDir dir;
        WriteFileBytes(dir / "kept.jpg", MakeJfifJpeg(40, 30));
        WriteFileBytes(dir / "drawing.png", PngBytes(100, 80));
        WriteFileBytes(dir / "damaged.png", DamagedPng());
        WriteFileBytes(dir / "cut.jpg", JpegWithoutScan());
        // Its end marker gone, as when a copy stopped short.
        Bytes unended = MakeJfifJpeg(40, 30);
        // The marker takes the last two bytes; the picture data before it stays whole.
        unended.resize(unended.size() - 2);
        WriteFileBytes(dir / "unended.jpg", unended);
        QImage photo(40, 30, QImage::Format_RGB888);
        photo.fill(QColor(30, 90, 160));
        QVERIFY(photo.save(FromPath(dir / "photo.ppm")));
        const Bytes jp2 = OpjCompressed(dir / "photo.ppm", dir.path(), "photo.jp2", "-n 3");
        QVERIFY(!jp2.empty());
        QtImageConverter converter;
        PictureStatusCache cache(converter);
        PictureListModel list;
        AddRow(list, dir / "kept.jpg");
        AddRow(list, dir / "drawing.png");
        AddRow(list, dir / "damaged.png");
        AddRow(list, dir / "cut.jpg");
        AddRow(list, dir / "unended.jpg");
        AddRow(list, dir / "photo.jp2");
        // Gets the addresses of the list and the cache, so it is declared after them and destroyed
        // first.
        StatusMarks marks(&list, &cache);
        // Rows added after the marks started are followed too.
        AddRow(list, dir / "kept.jpg");

        // Nothing can have arrived before the event loop ran: every row
        // has the blank mark (so the text does not jump) and its path.
        for (int row = 0; row < list.count(); ++row) {
            // QTRY_COMPARE would not do here, as it can run the event loop and let a class arrive.
            QCOMPARE(IconKey(list, row), MarkKey(std::nullopt));
            QCOMPARE(Tip(list, row), list.Path(row));
        }

        // One entry a row, in the order the rows were added; kept.jpg is both row 0 and row 6.
        const struct {
            PictureHandling handling;
            const char* says;
        } expected[] = {
            {PictureHandling::KeptAsIs, "as it is (JPEG)"},
            {PictureHandling::Converted, "converted to JPEG"},
            {PictureHandling::None, "Gets no page: the file "},
            {PictureHandling::None, "Gets no page: the file cannot be decoded"},
            {PictureHandling::KeptAsIs, "as it is (JPEG), but it is damaged: only part of it"},
            {PictureHandling::KeptJpeg2000, "as it is (JPEG 2000)"},
            {PictureHandling::KeptAsIs, "as it is (JPEG)"},
        };
        // Runs beside expected. Row 4 has the handling of row 0 but counts as damaged, which gives
        // it another mark.
        const bool unendedRow[] = {false, false, false, false, true, false, false};
        for (int row = 0; row < list.count(); ++row) {
            const QString path = list.Path(row);
            PictureClass mark = ClassOf(expected[row].handling);
            mark.damaged = unendedRow[row];
            // Waiting for the mark is enough: once it shows, the class is known, so the tooltip
            // and Known() can be read at once.
            QTRY_COMPARE(IconKey(list, row), MarkKey(mark));
            QVERIFY2(Tip(list, row).startsWith(path + '\n'), qPrintable(Tip(list, row)));
            QVERIFY2(Tip(list, row).contains(expected[row].says), qPrintable(Tip(list, row)));
            QCOMPARE(cache.Known(path)->handling, expected[row].handling);
        }
        // The reason of the damaged file is told, not only that it failed.
        const QString damaged = Tip(list, 2).section('\n', 1);
        // The path line is cut off first. The fixed words have 23 characters, so the text needs at
        // least 29, six of them for the reason.
        QVERIFY2(damaged.size() > QString("Gets no page: the file ").size() + 5,
                 qPrintable(damaged));
        QCOMPARE(cache.Known(FromPath(dir / "kept.jpg"))->width, 40u);
    }

    void eachKindHasAMarkOfItsOwn() {
        PictureClass damaged = ClassOf(PictureHandling::KeptAsIs);
        damaged.damaged = true;
        const std::optional<PictureClass> kinds[] = {
            std::nullopt,
            ClassOf(PictureHandling::KeptAsIs),
            ClassOf(PictureHandling::Converted),
            ClassOf(PictureHandling::Lossless),
            ClassOf(PictureHandling::None),
            damaged};
        QList<QImage> drawn;
        // Compared as pixels, because two icons with different cache keys can still look the same.
        for (const auto& kind : kinds)
            drawn << StatusMark(kind).pixmap(16, 16).toImage();
        // Each pair once, 15 for the six kinds. The numbers in the message are places in kinds: 0
        // is the blank mark, 5 the damaged one.
        for (int i = 0; i < drawn.size(); ++i)
            for (int j = i + 1; j < drawn.size(); ++j)
                QVERIFY2(drawn[i] != drawn[j], qPrintable(QString("%1 and %2").arg(i).arg(j)));
    }

    void aPictureIsReadOnceUntilItsFileChanges() {
        TempDir dir;
        // The same name holds first a PNG and then a JPEG, so the class has to come from the
        // contents.
        const QString path = FromPath(dir / "later.pic");
        WriteFileBytes(dir / "later.pic", DamagedPng());
        QtImageConverter converter;
        PictureStatusCache cache(converter);
        QSignalSpy classified(&cache, &PictureStatusCache::Classified);
        // The event loop does not run between these requests, so none can be answered yet, and the
        // five together lead to one signal.
        for (int i = 0; i < 5; ++i)
            QVERIFY(!cache.Request(path));
        QTRY_COMPARE(classified.count(), 1);
        // Gives a second signal, had the requests been queued one by one, time to arrive.
        QTest::qWait(50);
        QCOMPARE(classified.count(), 1);
        QCOMPARE(cache.Request(path)->handling, PictureHandling::None);

        // The file is written again, whole this time.
        WriteFileBytes(dir / "later.pic", MakeJfifJpeg(40, 30));
        // The old class is not handed out for the changed file; the request leads to a new reading
        // instead.
        QVERIFY(!cache.Request(path));
        QTRY_COMPARE(classified.count(), 2);
        QCOMPARE(cache.Request(path)->handling, PictureHandling::KeptAsIs);
    }

    void theLosslessChoiceChangesConvertedRowsOnly() {
        TempDir dir;
        WriteFileBytes(dir / "kept.jpg", MakeJfifJpeg(40, 30));
        WriteFileBytes(dir / "drawing.png", PngBytes(100, 80));
        QtImageConverter converter;
        PictureStatusCache cache(converter);
        PictureListModel list;
        const int kept = AddRow(list, dir / "kept.jpg");
        const int drawing = AddRow(list, dir / "drawing.png");
        StatusMarks marks(&list, &cache);
        // The class has to be known before the choice changes, or the test would not show a mark
        // being replaced.
        QTRY_COMPARE(IconKey(list, drawing), MarkKey(ClassOf(PictureHandling::Converted)));

        cache.SetConversion(Compression::Lossless, ColourMode::Keep);
        marks.RefreshAll();
        QTRY_COMPARE(IconKey(list, drawing), MarkKey(ClassOf(PictureHandling::Lossless)));
        QVERIFY(Tip(list, drawing).contains("without loss"));
        // A JPEG kept as it is loses nothing, so the lossless choice leaves its mark alone.
        QTRY_COMPARE(IconKey(list, kept), MarkKey(ClassOf(PictureHandling::KeptAsIs)));

        // Black and white converts the JPEG too, to one bit a pixel.
        cache.SetConversion(Compression::Auto, ColourMode::BlackAndWhite);
        marks.RefreshAll();
        QTRY_COMPARE(IconKey(list, kept), MarkKey(ClassOf(PictureHandling::OneBit)));
        QVERIFY(Tip(list, kept).contains("one bit a pixel"));
    }

    // The main dialog's rows, from the start, after the page choices ask
    // for lossless pictures, and once the preview found a picture that only
    // decoding tells is unreadable.
    void theDialogsRowsCarryTheirMarks() {
        auto f = DialogFixture::WithPictures({{"1.jpg", MakeJfifJpeg(40, 30)},
                                              {"2.png", PngBytes(100, 80)},
                                              {"3.png", DamagedPng()},
                                              {"4.png", PngWithGarbledData()}});
        CQuirelleDlg& dlg = f->dlg();
        const PictureHandling expected[] = {PictureHandling::KeptAsIs, PictureHandling::Converted,
                                            PictureHandling::None};
        for (int row = 0; row < 3; ++row)
            QTRY_COMPARE(IconKey(dlg.Pictures(), row), MarkKey(ClassOf(expected[row])));
        PageSettings page = dlg.Page();
        page.compression = Compression::Lossless;
        dlg.SetPage(page);
        QTRY_COMPARE(IconKey(dlg.Pictures(), 1), MarkKey(ClassOf(PictureHandling::Lossless)));
        QCOMPARE(dlg.Preview().statuses()->compression(), Compression::Lossless);

        const int cut = 3;
        // The header alone looks sound, so the row is first marked like any converted PNG.
        QTRY_COMPARE(IconKey(dlg.Pictures(), cut), MarkKey(ClassOf(PictureHandling::Lossless)));
        // Selecting the row makes the preview decode the picture, and the failure reaches the
        // mark.
        ListOf(dlg)->setCurrentRow(cut);
        QTRY_COMPARE(IconKey(dlg.Pictures(), cut), MarkKey(ClassOf(PictureHandling::None)));
        QVERIFY2(Tip(dlg.Pictures(), cut).contains("Gets no page: the file cannot be decoded"),
                 qPrintable(Tip(dlg.Pictures(), cut)));
        // A later read of the header does not take it back.
        dlg.Preview().statuses()->SetConversion(Compression::Auto, ColourMode::Keep);
        dlg.Preview().statuses()->Request(dlg.Pictures().Paths()[3]);
        // None already holds, so QTRY_COMPARE would pass at once; the wait gives a wrong answer
        // time to show.
        QTest::qWait(100);
        QCOMPARE(dlg.Preview().statuses()->Known(dlg.Pictures().Paths()[3])->handling,
                 PictureHandling::None);
    }
};

// Internal linkage lets each test file use the same name.
static RegisterUiTest<StatusMarksTest> registered;

}  // namespace quirelle::testing

#include "status_marks_test.moc"
