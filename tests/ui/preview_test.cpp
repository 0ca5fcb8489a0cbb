// The preview pane: the page as the PDF will show it (shape, placement,
// EXIF turn, clip) and the small decoded copies behind it.
#include <QListWidget>
#include <QTest>

#include "platform/qt_image_converter.h"
#include "platform/qt_paths.h"
#include "res/resource_ids.h"
#include "tests/support/jpeg2000_fixtures.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/ui/picture_fixtures.h"
#include "tests/ui/ui_test_support.h"
#include "tests/ui/ui_tests.h"
#include "ui/picture_preview.h"
#include "ui/preview_pane.h"
#include "ui/thumbnail_loader.h"

namespace quirelle::testing {

namespace {

struct Probe {
    double x, y;  // fractions of the page
    Seen expected;
};

}  // namespace

}  // namespace quirelle::testing

Q_DECLARE_METATYPE(quirelle::PageLayout)
Q_DECLARE_METATYPE(QList<quirelle::testing::Probe>)

namespace quirelle::testing {

class PreviewTest : public QObject {
    Q_OBJECT

private slots:
    // A photo taken with the camera turned, stored as a 32 x 64 portrait
    // with EXIF orientation 6: upright it is 64 x 32, red top left, green
    // top right, blue bottom left, white bottom right.
    void turnedPhotoShowsUprightOnItsPage_data() {
        QTest::addColumn<PageLayout>("layout");
        QTest::addColumn<double>("aspect");  // page width / height
        QTest::addColumn<QList<Probe>>("probes");
        QTest::addColumn<bool>("spills");  // the picture is wider than the page

        const QList<Probe> filled = {{0.25, 0.25, Seen::Red},
                                     {0.75, 0.25, Seen::Green},
                                     {0.25, 0.75, Seen::Blue},
                                     {0.75, 0.75, Seen::White}};
        QTest::newRow("portrait, stretched") << PageLayout{} << 619.0 / 813.0 << filled << false;
        PageLayout landscape;
        landscape.orientation = PageOrientation::Landscape;
        QTest::newRow("landscape, stretched") << landscape << 813.0 / 619.0 << filled << false;

        // 64 x 32 fitted in 595 x 842 pt: full width, 297.5 pt high,
        // centred, white above and below.
        PageLayout a4fit;
        a4fit.paper = Paper::A4;
        a4fit.fit = Fit::Fit;
        QTest::newRow("A4, fit") << a4fit << 595.0 / 842.0
                                 << QList<Probe>{{0.25, 0.42, Seen::Red},
                                                 {0.75, 0.42, Seen::Green},
                                                 {0.25, 0.58, Seen::Blue},
                                                 {0.75, 0.58, Seen::White},
                                                 {0.25, 0.2, Seen::White},
                                                 {0.25, 0.8, Seen::White}}
                                 << false;

        // Filling 842 pt of height makes it 1684 pt wide: the middle shows,
        // clipped at the page's edges.
        PageLayout a4fill = a4fit;
        a4fill.fit = Fit::Fill;
        QTest::newRow("A4, fill") << a4fill << 595.0 / 842.0
                                  << QList<Probe>{{0.2, 0.1, Seen::Red},
                                                  {0.8, 0.1, Seen::Green},
                                                  {0.2, 0.9, Seen::Blue},
                                                  {0.8, 0.9, Seen::White}}
                                  << true;
    }

    void turnedPhotoShowsUprightOnItsPage() {
        QFETCH(PageLayout, layout);
        QFETCH(double, aspect);
        QFETCH(QList<Probe>, probes);
        QFETCH(bool, spills);

        TempDir dir;
        WriteFileBytes(dir / "turned.jpg", MakeOrientedQuadrantJpeg(6));
        QtImageConverter converter;
        ThumbnailLoader loader(converter);
        PreviewPane pane(&loader);
        pane.resize(420, 420);
        pane.SetPageLayout(layout);
        pane.ShowPicture(FromPath(dir / "turned.jpg"));
        QTRY_VERIFY(pane.IsReady());
        QVERIFY2(pane.Notice().isEmpty(), qPrintable(pane.Notice()));

        const QImage shot = pane.grab().toImage();
        const QRectF page = pane.PageRect();
        QVERIFY(!page.isEmpty());
        QVERIFY2(std::abs(page.width() / page.height() - aspect) < 0.02,
                 qPrintable(QString::number(page.width() / page.height())));
        // As large as the pane allows.
        QVERIFY(page.width() > 300 || page.height() > 300);
        for (const Probe& probe : probes) {
            const QPoint at(int(page.left() + probe.x * page.width()),
                            int(page.top() + probe.y * page.height()));
            const Seen seen = SeenAs(shot.pixelColor(at));
            QVERIFY2(seen == probe.expected, qPrintable(QString("at %1,%2: %3 instead of %4")
                                                            .arg(probe.x)
                                                            .arg(probe.y)
                                                            .arg(Name(seen))
                                                            .arg(Name(probe.expected))));
        }
        if (spills) {
            // Nothing of the picture beside the page.
            const int y = int(page.center().y());
            for (int x : {int(page.left()) - 4, int(page.right()) + 6})
                QVERIFY(SeenAs(shot.pixelColor(x, y)) != Seen::Red &&
                        SeenAs(shot.pixelColor(x, y)) != Seen::Blue &&
                        SeenAs(shot.pixelColor(x, y)) != Seen::Green);
        }
    }

    // What the loader keeps of a big picture is its small copy, with the
    // geometry of the whole one: stored and turned by EXIF for a kept JPEG,
    // upright for a converted picture, and for a JPEG 2000 decoded at one
    // of its coarser resolutions.
    void bigPicturesAreDecodedSmall_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("pageSize");  // geometry the layout gets
        QTest::addColumn<int>("orientation");
        QTest::newRow("kept JPEG") << "big.jpg" << QSize(3000, 2000) << 1;
        QTest::newRow("kept JPEG turned") << "turned.jpg" << QSize(2000, 3000) << 6;
        QTest::newRow("converted PNG") << "big.png" << QSize(2400, 1600) << 1;
        QTest::newRow("kept JPEG 2000") << "big.jp2" << QSize(2000, 1200) << 1;
    }

    void bigPicturesAreDecodedSmall() {
        QFETCH(QString, name);
        QFETCH(QSize, pageSize);
        QFETCH(int, orientation);
        TempDir dir;
        const std::string file = name.toStdString();
        if (name == "big.png") {
            WriteFileBytes(dir / file, PngBytes(2400, 1600));
        } else if (name == "big.jp2") {
            QImage photo(2000, 1200, QImage::Format_RGB888);
            photo.fill(QColor(40, 120, 200));
            QVERIFY(photo.save(FromPath(dir / "big.ppm")));
            QVERIFY(!OpjCompressed(dir / "big.ppm", dir.path(), file).empty());
        } else if (name == "turned.jpg") {
            WriteFileBytes(dir / file, WithExifOrientation(MakeJfifJpeg(2000, 3000), 6));
        } else {
            WriteFileBytes(dir / file, MakeJfifJpeg(3000, 2000));
        }
        QtImageConverter converter;
        const PreviewPicture picture = LoadPreviewPicture(FromPath(dir / file), 512, converter);
        QVERIFY2(!picture.pixels.isNull(), qPrintable(picture.reason));
        QVERIFY(std::max(picture.pixels.width(), picture.pixels.height()) <= 512);
        QVERIFY(std::max(picture.pixels.width(), picture.pixels.height()) >= 256);
        QCOMPARE(QSize(int(picture.geometry.widthPx), int(picture.geometry.heightPx)), pageSize);
        QCOMPARE(picture.geometry.orientation, orientation);
        // The small copy has the shape of the pixels as they are given.
        QCOMPARE(picture.pixels.width() > picture.pixels.height(),
                 pageSize.width() > pageSize.height());
    }

    void withoutAPageThePaneSaysWhy() {
        TempDir dir;
        WriteFileBytes(dir / "damaged.png", DamagedPng());
        QtImageConverter converter;
        ThumbnailLoader loader(converter);
        PreviewPane pane(&loader);
        pane.resize(300, 300);
        QCOMPARE(pane.Notice(), QString("No picture chosen"));
        pane.ShowPicture(FromPath(dir / "damaged.png"));
        QTRY_VERIFY(pane.IsReady());
        QVERIFY2(pane.Notice().startsWith("The file "), qPrintable(pane.Notice()));
        pane.grab();
        QVERIFY(pane.PageRect().isEmpty());
    }
};

// The pane in the main dialog: beside the list, following the row and the
// page choices, shown or hidden from the File menu and remembered.
class DialogPreviewTest : public QObject {
    Q_OBJECT

private slots:
    void paneFollowsTheCurrentRowAndThePage() {
        auto f = DialogFixture::WithPictures(
            {{"a.jpg", MakeOrientedQuadrantJpeg(6)}, {"b.png", PngBytes(30, 60)}});
        CQuirelleDlg& dlg = f->dlg();
        auto* pane = dlg.findChild<PreviewPane*>("IDC_PREVIEW");
        QVERIFY(pane && dlg.Preview().IsShown());
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        const QRect list = ListOf(dlg)->geometry();
        QVERIFY(pane->geometry().left() > list.right());
        QCOMPARE(pane->geometry().top(), list.top());
        QCOMPARE(pane->geometry().height(), list.height());
        QVERIFY2(LayoutFault(&dlg).isEmpty(), qPrintable(LayoutFault(&dlg)));

        // No row is current at start: the first picture shows.
        QCOMPARE(pane->picture(), dlg.Pictures().Paths()[0]);
        QTRY_VERIFY(pane->IsReady());
        ListOf(dlg)->setCurrentRow(1);
        QCOMPARE(pane->picture(), dlg.Pictures().Paths()[1]);
        QTRY_VERIFY(pane->IsReady());
        pane->grab();
        QVERIFY(pane->PageRect().height() > pane->PageRect().width());
        // Back to a picture shown before: drawn at once from the cache.
        ListOf(dlg)->setCurrentRow(0);
        QVERIFY(pane->IsReady());
        ListOf(dlg)->setCurrentRow(1);
        QVERIFY(pane->IsReady());

        dlg.OnLandscape();
        QCOMPARE(pane->pageLayout().orientation, PageOrientation::Landscape);
        pane->grab();
        QVERIFY(pane->PageRect().width() > pane->PageRect().height());

        // The current row goes: the pane follows to the row that takes its
        // place.
        QVERIFY(dlg.Commands().Route(res::ID_FILE_DELETE_IMAGE));
        QCOMPARE(dlg.Pictures().Paths().size(), 1);
        QCOMPARE(pane->picture(), dlg.Pictures().Paths()[0]);
    }

    void showPreviewHidesThePaneAndIsRemembered() {
        DialogFixture f({"a.png"});
        CQuirelleDlg& dlg = f.dlg();
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        auto* pane = dlg.findChild<PreviewPane*>("IDC_PREVIEW");
        const int shownWidth = dlg.width();
        const int shownList = ListOf(dlg)->width();
        QCOMPARE(dlg.Commands().State(res::ID_FILE_SHOW_PREVIEW).Check(), 1);

        QVERIFY(dlg.Commands().Route(res::ID_FILE_SHOW_PREVIEW));
        QVERIFY(!dlg.Preview().IsShown());
        QVERIFY(pane->isHidden());
        QCOMPARE(dlg.Commands().State(res::ID_FILE_SHOW_PREVIEW).Check(), 0);
        // The window gives the pane's room back; the list keeps its width.
        QVERIFY(dlg.width() <= shownWidth - pane->width());
        QCOMPARE(ListOf(dlg)->width(), shownList);
        QVERIFY2(LayoutFault(&dlg).isEmpty(), qPrintable(LayoutFault(&dlg)));

        f.Restart();
        CQuirelleDlg& again = f.dlg();
        QVERIFY(!again.Preview().IsShown());
        QVERIFY(again.findChild<PreviewPane*>("IDC_PREVIEW")->isHidden());
        QVERIFY(again.Commands().Route(res::ID_FILE_SHOW_PREVIEW));
        QVERIFY(again.Preview().IsShown());
        QVERIFY(!again.findChild<PreviewPane*>("IDC_PREVIEW")->isHidden());
        QVERIFY2(LayoutFault(&again).isEmpty(), qPrintable(LayoutFault(&again)));
    }
};

static RegisterUiTest<PreviewTest> registered;
static RegisterUiTest<DialogPreviewTest> registeredInDialog;

}  // namespace quirelle::testing

#include "preview_test.moc"
