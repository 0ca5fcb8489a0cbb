// Create PDF from the dialog: the Save As answer, the job run with the wait
// cursor and the progress bar, the document on disk and the Saved box.
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/qt_paths.h"
#include "tests/support/pdf_tools.h"
#include "tests/ui/picture_fixtures.h"
#include "tests/ui/ui_test_support.h"
#include "tests/ui/ui_tests.h"
#include "ui/dlg_help.h"

namespace quirelle::testing {

namespace {

std::unique_ptr<DialogFixture> ThreePictures() {
    return DialogFixture::WithPictures({{"a.jpg", MakeJfifJpeg(40, 30)},
                                        {"b.png", PngBytes(20, 50)},
                                        {"c.JPG", MakeJfifJpeg(16, 16)}});
}

QString PdfInfo(const std::filesystem::path& pdf) {
    return QString::fromStdString(PdfInfoReport(pdf));
}

// `count` small PNGs, p0.png, p1.png, ..., to be converted.
std::vector<std::pair<std::string, Bytes>> SmallPngs(int count) {
    std::vector<std::pair<std::string, Bytes>> pictures;
    const Bytes png = PngBytes(24, 24);
    for (int i = 0; i < count; ++i)
        pictures.push_back({"p" + std::to_string(i) + ".png", png});
    return pictures;
}

// The real converter, whose conversions wait until `open` is released.
class GatedConverter : public QtImageConverter {
public:
    std::atomic<bool> entered{false};
    std::atomic<int> converted{0};
    QSemaphore open;

    ConversionResult Convert(const std::filesystem::path& source, const FileAt& target,
                             const ConversionOptions& options) override {
        entered = true;
        // Each one through hands the way on to the next.
        open.acquire();
        open.release();
        ++converted;
        return QtImageConverter::Convert(source, target, options);
    }
};

// An environment variable set while alive.
class EnvironmentScope {
public:
    EnvironmentScope(const char* name, const QString& value)
        : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name)) {
        qputenv(name, value.toLocal8Bit());
    }
    ~EnvironmentScope() {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    QByteArray m_old;
    bool m_had;
};

}  // namespace

class CreatePdfTest : public QObject {
    Q_OBJECT

private slots:
    void okButtonMakesTheDocument() {
        auto f = ThreePictures();
        const std::filesystem::path out = f->start() / "out.pdf";
        f->prompts.saveAnswers.push_back(out);

        auto* progress = f->dlg().findChild<QProgressBar*>("IDC_PROGRESS");
        int highest = 0;
        bool busyWhileRunning = true;
        connect(progress, &QProgressBar::valueChanged, this, [&](int value) {
            highest = std::max(highest, value);
            if (value > 0) {
                const QCursor* cursor = QApplication::overrideCursor();
                busyWhileRunning = busyWhileRunning && cursor &&
                                   cursor->shape() == Qt::BusyCursor &&
                                   !ListOf(f->dlg())->isEnabled() && !OkOf(f->dlg())->isEnabled() &&
                                   f->dlg().findChild<QPushButton*>("IDCANCEL")->isEnabled();
                // The window's close box meanwhile asks; told to go on, the
                // dialog stays and the run goes on.
                f->prompts.confirmAnswers.push_back(false);
                f->dlg().close();
                busyWhileRunning =
                    busyWhileRunning && f->dlg().isVisible() && f->dlg().CreatingPdf();
            }
        });

        f->dlg().show();
        QVERIFY(QTest::qWaitForWindowExposed(&f->dlg()));
        QVERIFY(OkOf(f->dlg())->isEnabled());
        QSignalSpy finished(&f->dlg(), &CQuirelleDlg::CreatePdfFinished);
        QTest::mouseClick(OkOf(f->dlg()), Qt::LeftButton);
        // The click returns at once: the job runs on, the window stays live.
        QVERIFY(f->dlg().CreatingPdf());
        QVERIFY(finished.wait(60000));
        QCOMPARE(finished.front().front().value<CreatePdfStatus>(), CreatePdfStatus::Written);

        QCOMPARE(f->prompts.saveRequests.size(), size_t(1));
        const SaveDialogOptions& asked = f->prompts.saveRequests[0];
        QCOMPARE(FromPath(asked.initialPath), FromPath(f->start() / "MyPdfDemo.pdf"));
        QCOMPARE(asked.defaultSuffix, std::string("pdf"));
        QCOMPARE(asked.filters.size(), size_t(2));
        QCOMPARE(asked.filters[0].description, std::string("pdf Files"));
        QCOMPARE(asked.filters[0].patterns, std::vector<std::string>{"*.pdf"});
        QCOMPARE(asked.filters[1].description, std::string("All files"));

        QCOMPARE(g_strPdfPath, FromPath(out));
        const QString info = PdfInfo(out);
        QVERIFY2(info.contains(QRegularExpression("Pages:\\s+3\\b")), qPrintable(info));
        QVERIFY2(info.contains("619 x 813 pts"), qPrintable(info));

        QCOMPARE(f->prompts.messages.size(), size_t(1));
        QCOMPARE(f->prompts.messages[0].text, "PDF Saved in File:\n" + out.string());
        // The job ran on a worker; its message was shown on this thread.
        QCOMPARE(f->prompts.messageThreads[0], std::this_thread::get_id());
        QCOMPARE(f->prompts.messages[0].caption, std::string("Saved:"));
        QCOMPARE(f->prompts.messages[0].kind, MessageKind::Information);

        // Both passes went through the bar; afterwards all is as before.
        QVERIFY(highest >= 3);
        QVERIFY(busyWhileRunning);
        QCOMPARE(progress->value(), 0);
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QVERIFY(ListOf(f->dlg())->isEnabled());
        QVERIFY(OkOf(f->dlg())->isEnabled());
        QVERIFY(HelpOf(f->dlg())->isEnabled());
        QVERIFY(f->dlg().isVisible());
        f->dlg().close();
        QVERIFY(!f->dlg().isVisible());
    }

    void landscapePages() {
        auto f = ThreePictures();
        const std::filesystem::path out = f->start() / "wide.pdf";
        f->prompts.saveAnswers.push_back(out);
        f->dlg().OnLandscape();
        QVERIFY(CreatePdfAndWait(f->dlg()));
        QVERIFY(PdfInfo(out).contains("813 x 619 pts"));
    }

    void aSaveAsOverOneOfThePicturesIsRefused() {
        auto f = ThreePictures();
        const std::filesystem::path picture = ToPath(f->dlg().Pictures().Paths()[1]);
        const Bytes before = ReadFileBytes(picture);
        f->prompts.saveAnswers.push_back(picture);
        QVERIFY(CreatePdfAndWait(f->dlg()));
        QCOMPARE(ReadFileBytes(picture), before);
        QCOMPARE(f->prompts.messages.size(), size_t(1));
        QCOMPARE(f->prompts.messages[0].kind, MessageKind::Error);
        QVERIFY2(f->prompts.messages[0].text.find("over the picture " + picture.string()) !=
                     std::string::npos,
                 f->prompts.messages[0].text.c_str());
    }

    void cancelledSaveAsChangesNothing() {
        auto f = ThreePictures();
        const QString before = g_strPdfPath;
        f->prompts.saveAnswers.push_back(std::nullopt);
        QVERIFY(CreatePdfAndWait(f->dlg()));
        QCOMPARE(f->prompts.saveRequests.size(), size_t(1));
        QCOMPARE(g_strPdfPath, before);
        QVERIFY(!std::filesystem::exists(f->start() / "MyPdfDemo.pdf"));
        QVERIFY(f->prompts.messages.empty());
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    void cancelStopsALongRunAndWritesNothing() {
        // 300 pictures to convert; the first conversion waits until the
        // user has pressed Cancel, so the job is surely midway.
        GatedConverter converter;
        auto f = DialogFixture::WithPictures(SmallPngs(300), &converter);
        QCOMPARE(f->dlg().Pictures().count(), 300);
        const std::filesystem::path scratchRoot = f->start() / "tmp";
        std::filesystem::create_directory(scratchRoot);
        EnvironmentScope tmpdir("TMPDIR", FromPath(scratchRoot));
        const std::filesystem::path out = f->start() / "out.pdf";
        const Bytes old = {'o', 'l', 'd'};
        WriteFileBytes(out, old);
        f->prompts.saveAnswers.push_back(out);
        f->dlg().show();
        QVERIFY(QTest::qWaitForWindowExposed(&f->dlg()));

        bool cancelShown = false;
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(converter.entered.load());
            // The window is alive meanwhile: it repaints and takes Cancel.
            f->dlg().repaint();
            auto* cancel = f->dlg().findChild<QPushButton*>("IDCANCEL");
            cancelShown = cancel->isEnabled() && f->dlg().CreatingPdf();
            QTest::mouseClick(cancel, Qt::LeftButton);
            converter.open.release();
        });
        QVERIFY(CreatePdfAndWait(f->dlg()));

        QVERIFY(cancelShown);
        QVERIFY(f->dlg().isVisible());
        QVERIFY(converter.converted.load() < 300);
        QCOMPARE(ReadFileBytes(out), old);
        QCOMPARE(f->prompts.Texts(), std::vector<std::string>{"Cancelled: nothing was written."});
        QCOMPARE(f->prompts.messageThreads[0], std::this_thread::get_id());
        // No scratch folder, no temporary output beside the old file.
        QVERIFY(std::filesystem::is_empty(scratchRoot));
        std::vector<std::string> beside;
        for (const auto& entry : std::filesystem::directory_iterator(f->start()))
            beside.push_back(entry.path().filename().string());
        std::sort(beside.begin(), beside.end());
        QCOMPARE(beside, (std::vector<std::string>{"PdfImages", "out.pdf", "tmp"}));
        // And the dialog is back to normal: Esc now closes it.
        QVERIFY(ListOf(f->dlg())->isEnabled());
        QVERIFY(!f->dlg().ListEdited());
        QTest::keyClick(&f->dlg(), Qt::Key_Escape);
        QVERIFY(!f->dlg().isVisible());
    }

    // Create PDF does nothing without a picture folder; the dialog never
    // leaves it empty, however it started.
    void thePictureFolderIsNeverEmpty() {
        auto f = ThreePictures();
        QVERIFY(!f->dlg().ImageFolder().isEmpty());
        DialogFixture none({}, false);
        QVERIFY(!none.dlg().ImageFolder().isEmpty());
        auto missing = DialogFixture::OpenedWith({}, {"missing.png"});
        QVERIFY(!missing->dlg().ImageFolder().isEmpty());
    }

    // The close box during a run asks; told to stop, the run stops, nothing
    // is written and the window closes once it has.
    void closingDuringARunStopsItFirst() {
        GatedConverter converter;
        auto f = DialogFixture::WithPictures(SmallPngs(50), &converter);
        const std::filesystem::path out = f->start() / "out.pdf";
        f->prompts.saveAnswers.push_back(out);
        f->dlg().show();
        QVERIFY(QTest::qWaitForWindowExposed(&f->dlg()));
        QSignalSpy finished(&f->dlg(), &CQuirelleDlg::CreatePdfFinished);
        f->dlg().OnCreatePdf();
        QTRY_VERIFY(converter.entered.load());
        f->prompts.confirmAnswers.push_back(true);
        f->dlg().close();
        QCOMPARE(f->prompts.questions.size(), size_t(1));
        QVERIFY2(f->prompts.questions[0].find("Stop it and close Quirelle?") != std::string::npos,
                 f->prompts.questions[0].c_str());
        // Still there until the job has stopped.
        QVERIFY(f->dlg().isVisible());
        converter.open.release();
        QVERIFY(finished.wait(60000));
        QCOMPARE(finished.front().front().value<CreatePdfStatus>(), CreatePdfStatus::Cancelled);
        QVERIFY(!f->dlg().isVisible());
        QVERIFY(!std::filesystem::exists(out));
    }
};

static RegisterUiTest<CreatePdfTest> registered;

}  // namespace quirelle::testing

#include "create_pdf_test.moc"
