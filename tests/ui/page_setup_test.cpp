// Page Setup: its choices, the live drawing, what it refuses, and the
// choices remembered for the next run and used by Create PDF.
#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "platform/qt_paths.h"
#include "res/resource_ids.h"
#include "tests/support/pdf_tools.h"
#include "tests/support/text_pages.h"
#include "tests/ui/picture_fixtures.h"
#include "tests/ui/ui_test_support.h"
#include "tests/ui/ui_tests.h"
#include "ui/page_drawing.h"
#include "ui/page_setup_dlg.h"
#include "ui/preview_pane.h"

namespace quirelle::testing {

namespace {

// Picks an entry by the value stored with it, not by its text or position, so translated or
// reordered entries do not matter. findData gives -1 for a value the box does not hold, and that
// index leaves the box with nothing selected. A QVERIFY that fails here returns from this helper
// only; the caller goes on with its next line.
void SetCombo(QWidget* dialog, const char* name, int data) {
    auto* box = dialog->findChild<QComboBox*>(name);
    QVERIFY(box);
    box->setCurrentIndex(box->findData(data));
}

}  // namespace

// The dialog tests hand a callback to a ModalWatcher, open Page Setup through its menu command,
// and check the outcome once Route has returned. The font test builds the dialog itself and needs
// no watcher.
class PageSetupTest : public QObject {
    Q_OBJECT

private slots:
    // One long run in a fixed order: default settings, choices made in the dialog, the settings
    // they leave, the PDF made from them, a restart, and last a press on a radio button. Each
    // stage relies on what the one before it left.
    void pageSetupChoicesAreRememberedAndAutomaticClearsTheButtons() {
        auto f = DialogFixture::WithPictures(
            {{"a.jpg", MakeJfifJpeg(40, 30)}, {"b.jpg", MakeJfifJpeg(30, 20)}});
        auto* portrait = f->dlg().findChild<QRadioButton*>("IDC_RADIO_PORTRAIT");
        auto* landscape = f->dlg().findChild<QRadioButton*>("IDC_RADIO_LANDSCAPE");
        QVERIFY(f->dlg().Page() == PageSettings{});

        // These start false and are set inside the callback. A failed QVERIFY in there leaves only
        // the lambda, so a callback cut short still fails the test through the flag it never set.
        bool drawingFollowed = false;
        bool refusedMargin = false;
        bool qualityFollowed = false;
        // Has to exist before the command is routed, as the checks after Route read what the
        // callback found.
        ModalWatcher watcher("IDD_PAGE_SETUP", [&](QWidget* dialog) {
            // The drawing knows where it put the page once it has painted.
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            auto* drawing = dialog->findChild<PageDrawing*>("drawing");
            const QRectF before = drawing->PageRect();
            SetCombo(dialog, "orientation", int(PageOrientation::Landscape));
            // Read straight after the change, with no wait: the drawing must already report the
            // turned page here. The earlier rectangle is a copy, so it still holds the upright
            // shape.
            const QRectF turned = drawing->PageRect();
            drawingFollowed = before.height() > before.width() && turned.width() > turned.height();
            SetCombo(dialog, "paper", int(Paper::A4));
            SetCombo(dialog, "fit", int(Fit::Fit));
            auto* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            // A margin that leaves no room is refused, with the reason.
            dialog->findChild<QDoubleSpinBox*>("margin")->setValue(200);
            // With A4 chosen above, 200 mm on both sides would take 400 mm, more than either edge
            // of the sheet (210 x 297 mm). Both signs are required: OK greyed out and a text that
            // says why.
            refusedMargin =
                !ok->isEnabled() && !dialog->findChild<QLabel*>("problem")->text().isEmpty();
            // A margin that fits brings OK back; the click at the end would do nothing on a
            // disabled button.
            dialog->findChild<QDoubleSpinBox*>("margin")->setValue(10);
            SetCombo(dialog, "orientation", int(PageOrientation::Auto));
            dialog->findChild<QSpinBox*>("quality")->setValue(90);
            dialog->findChild<QCheckBox*>("allFrames")->setChecked(true);
            // The title is typed with a space at its end, while the check on the PDF's Title
            // expects none. Its accents also test that text outside ASCII reaches the PDF whole.
            dialog->findChild<QLineEdit*>("title")->setText(QString::fromUtf8("Été à Genève "));
            dialog->findChild<QLineEdit*>("author")->setText("Ada Byron");
            // Black and white has no JPEG quality to choose; greyscale has.
            SetCombo(dialog, "colour", int(ColourMode::BlackAndWhite));
            // The quality was set to 90 before this switch to black and white, so finding 90 after
            // OK also shows that disabling the box does not lose its value.
            qualityFollowed = !dialog->findChild<QSpinBox*>("quality")->isEnabled();
            SetCombo(dialog, "colour", int(ColourMode::Grey));
            SetCombo(dialog, "compression", int(Compression::Jpeg));
            // Joined with the first result, so that the flag is true only if the box was off for
            // black and white and on again for grey with JPEG.
            qualityFollowed =
                qualityFollowed && dialog->findChild<QSpinBox*>("quality")->isEnabled();
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        QVERIFY(f->dlg().Commands().Route(res::ID_FILE_PAGE_SETUP));
        QCOMPARE(watcher.opened, 1);
        QVERIFY(drawingFollowed);
        QVERIFY(refusedMargin);
        QCOMPARE(f->dlg().Page().layout.paper, Paper::A4);
        QCOMPARE(f->dlg().Page().layout.orientation, PageOrientation::Auto);
        // The box takes millimetres and the layout keeps points, 72 to the inch of 25.4 mm: 10 mm
        // is about 28.35 pt. The tolerance allows for rounding.
        QVERIFY(std::abs(f->dlg().Page().layout.marginPt - 10 * 72 / 25.4) < 0.01);
        QCOMPARE(f->dlg().Page().quality, 90);
        QVERIFY(f->dlg().Page().allFrames);
        QVERIFY(qualityFollowed);
        QCOMPARE(f->dlg().Page().compression, Compression::Jpeg);
        QCOMPARE(f->dlg().Page().colour, ColourMode::Grey);
        QVERIFY(!portrait->isChecked() && !landscape->isChecked());
        // With automatic orientation neither button is checked, which reads as -1 here.
        QCOMPARE(OrientationOf(f->dlg()), -1);

        // Create PDF uses them: automatic turns A4 for the wide pictures.
        const std::filesystem::path out = f->start() / "a4.pdf";
        // The answer to the save prompt must be queued before Create PDF asks for a file name.
        f->prompts.saveAnswers.push_back(out);
        QVERIFY(CreatePdfAndWait(f->dlg()));
        const QString info = QString::fromStdString(PdfInfoReport(out));
        // Upright A4 is 595 x 842 pt. The pictures are 40 x 30 and 30 x 20, both wider than high,
        // so automatic orientation swaps the sides.
        QVERIFY2(info.contains("842 x 595 pts (A4)"), qPrintable(info));
        QCOMPARE(QString::fromStdString(InfoField(PdfInfoReport(out), "Title")),
                 QString::fromUtf8("Été à Genève"));
        QCOMPARE(QString::fromStdString(InfoField(PdfInfoReport(out), "Author")),
                 QString("Ada Byron"));

        // The next run starts with them.
        PageSettings chosen = f->dlg().Page();
        // The settings were copied before this, so the comparison below is between the old run's
        // values and those the new run read back.
        f->Restart();
        // All but the title, which was this document's own.
        chosen.title.clear();
        QVERIFY(f->dlg().Page() == chosen);
        QCOMPARE(f->dlg().Page().author, std::string("Ada Byron"));
        // Looked up afresh, because the earlier pointers belong to the dialog from before the
        // restart.
        portrait = f->dlg().findChild<QRadioButton*>("IDC_RADIO_PORTRAIT");
        landscape = f->dlg().findChild<QRadioButton*>("IDC_RADIO_LANDSCAPE");
        QVERIFY(!portrait->isChecked() && !landscape->isChecked());
        // A button press is the same setting again.
        QTest::mouseClick(landscape, Qt::LeftButton);
        QCOMPARE(f->dlg().Page().layout.orientation, PageOrientation::Landscape);
        QVERIFY(landscape->isChecked() && !portrait->isChecked());
        // The button changes the orientation alone; the remembered paper stays.
        QCOMPARE(f->dlg().Page().layout.paper, Paper::A4);
    }

    // With no row current the preview pane shows the first picture, and
    // Page Setup draws the page with that same picture, not its sample.
    void theDrawingShowsThePictureThePreviewShows() {
        auto f = DialogFixture::WithPictures(
            {{"a.png", PngBytes(30, 40)}, {"b.jpg", MakeJfifJpeg(30, 20)}});
        QCOMPARE(f->dlg().CurrentItem(), -1);
        // Starts as an invalid colour with red 0, so the check for red above 150 fails if the
        // callback never samples a pixel.
        QColor middle;
        ModalWatcher watcher("IDD_PAGE_SETUP", [&](QWidget* dialog) {
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            auto* drawing = dialog->findChild<PageDrawing*>("drawing");
            const QImage shown = drawing->grab().toImage();
            // PageRect is in logical units but the grabbed image is in device pixels. At a ratio
            // of 2, a centre at (150, 100) is read at (300, 200).
            middle = shown.pixelColor(drawing->PageRect().center().toPoint() *
                                      shown.devicePixelRatio());
            // Closed without OK: only the drawing matters here, and the dialog must end for Route
            // to return.
            dialog->close();
        });
        QVERIFY(f->dlg().Commands().Route(res::ID_FILE_PAGE_SETUP));
        QCOMPARE(watcher.opened, 1);
        // The picture's red (200, 40, 40), not the sample's sky or hill.
        QVERIFY2(middle.red() > 150 && middle.green() < 90 && middle.blue() < 90,
                 qPrintable(middle.name()));
    }

    void ocrIsOfferedWithTheInstalledLanguagesRememberedAndUsed() {
        TempDir made;
        // The same three lines are drawn on the page and later serve as the expected text.
        const std::vector<std::string> lines(KnownLines().begin(), KnownLines().begin() + 3);
        QVERIFY(MakeTextPage(made / "page.png", lines, 1200, 400));
        auto f = DialogFixture::WithPictures(
            {{"page.png", ReadFileBytes(made / "page.png")}, {"b.jpg", MakeJfifJpeg(30, 20)}});
        QVERIFY(!f->dlg().Page().ocr);
        QStringList offered;
        bool languageFollowsTheBox = false;
        ModalWatcher watcher("IDD_PAGE_SETUP", [&](QWidget* dialog) {
            auto* ocr = dialog->findChild<QCheckBox*>("ocr");
            auto* language = dialog->findChild<QComboBox*>("ocrLanguage");
            QVERIFY(ocr && language);
            QVERIFY(ocr->isEnabled() && !ocr->isChecked());
            for (int k = 0; k < language->count(); ++k)
                offered << language->itemText(k);
            // Must be read before the box is ticked, or the language list's disabled state could
            // no longer be seen.
            const bool offWhileUnchecked = !language->isEnabled();
            ocr->setChecked(true);
            languageFollowsTheBox = offWhileUnchecked && language->isEnabled();
            language->setCurrentIndex(language->findData("eng"));
            QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                              Qt::LeftButton);
        });
        QVERIFY(f->dlg().Commands().Route(res::ID_FILE_PAGE_SETUP));
        QCOMPARE(watcher.opened, 1);
        // The installed languages, and the orientation data is none of them.
        QVERIFY2(offered.contains("eng") && offered.contains("deu") && !offered.contains("osd"),
                 qPrintable(offered.join(' ')));
        QVERIFY(languageFollowsTheBox);
        QVERIFY(f->dlg().Page().ocr);
        QCOMPARE(f->dlg().Page().ocrLanguage, std::string("eng"));

        // Create PDF recognises the text page; the JPEG without text gets none.
        const std::filesystem::path out = f->start() / "searchable.pdf";
        f->prompts.saveAnswers.push_back(out);
        QVERIFY(CreatePdfAndWait(f->dlg()));
        // The space after each line keeps its last word from joining the first word of the next.
        std::string all;
        for (const std::string& line : lines)
            all += line + " ";
        const double recall = Recall(WordsOf(all), WordsOf(ExtractedText(out)));
        QVERIFY2(recall >= 0.97, qPrintable(QString::fromStdString(ExtractedText(out))));

        // The next run starts with OCR on, in the same language.
        f->Restart();
        QVERIFY(f->dlg().Page().ocr);
        QCOMPARE(f->dlg().Page().ocrLanguage, std::string("eng"));
    }

    void pageSetupFitsAtAnyFont() {
        for (int points : {0, 16}) {
            // Declared ahead of the dialog, so the dialog is built under this font and destroyed
            // before the scope ends.
            FontScope font(points);
            PageSetupDlg dlg(PageSettings{}, PreviewPicture{});
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            // The mnemonic of the custom size reaches its first box; no
            // label shows a '&'.
            for (QLabel* label : dlg.findChildren<QLabel*>())
                if (label->text().contains('&'))
                    QVERIFY2(label->buddy(), qPrintable(label->text()));
            // A reason, in millimetres as typed, shows whole.
            SetCombo(&dlg, "paper", int(Paper::A5));
            SetCombo(&dlg, "fit", int(Fit::Fit));
            // 100 mm on both sides takes 200 mm, more than the 148 mm width of A5, so the reason
            // appears.
            dlg.findChild<QDoubleSpinBox*>("margin")->setValue(100);
            auto* problem = dlg.findChild<QLabel*>("problem");
            QVERIFY2(problem->text().contains("mm"), qPrintable(problem->text()));
            QVERIFY(!problem->text().contains("points"));
            // Lets the layout act on the new text; without it the label could be measured at its
            // old height.
            QApplication::processEvents();
            // heightForWidth is the height the wrapped text needs at the label's present width;
            // anything less would cut off lines.
            QVERIFY2(problem->height() >= problem->heightForWidth(problem->width()),
                     qPrintable(QString("%1 < %2")
                                    .arg(problem->height())
                                    .arg(problem->heightForWidth(problem->width()))));
            for (QWidget* control : dlg.findChildren<QWidget*>()) {
                // Hidden controls are not laid out for view, and the drawing is no text control to
                // be cut short.
                if (!control->isVisible() || qobject_cast<PageDrawing*>(control))
                    continue;
                // A control narrower than its minimum hint would clip its contents. A widget
                // without a hint reports -1 and so passes.
                QVERIFY2(
                    control->width() >= control->minimumSizeHint().width(),
                    qPrintable(control->objectName() + " " + control->metaObject()->className()));
            }
        }
    }
};

// A static object, constructed as the program starts, so the test is registered without a call
// from here.
static RegisterUiTest<PageSetupTest> registered;

}  // namespace quirelle::testing

#include "page_setup_test.moc"
