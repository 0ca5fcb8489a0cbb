// How the dialog copes with a long list: the time from start to the first
// paint of a 2000-picture PdfImages, until every row has its status mark,
// and the time a repaint takes while scrolling and while the selection
// moves. Run by bench/dialog.sh, which makes the folder; not a test.
//
//   quirelle_dialog_bench FOLDER     FOLDER holds PdfImages
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/qt_image_converter.h"
#include "platform/widgets/desktop_shell.h"
#include "platform/widgets/qt_prompts.h"
#include "ui/picture_list.h"
#include "ui/picture_list_model.h"
#include "ui/picture_preview.h"
#include "ui/picture_status.h"
#include "ui/preview_pane.h"
#include "ui/quirelle_app.h"
#include "ui/quirelle_dlg.h"

namespace {

QElapsedTimer g_clock;

double Ms() {
    return g_clock.nsecsElapsed() / 1e6;
}

// Notes the first paint of a widget.
class FirstPaint : public QObject {
public:
    double at = -1;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && at < 0)
            at = Ms();
        return QObject::eventFilter(watched, event);
    }
};

struct Steps {
    std::vector<double> ms;
    void Print(const char* what) {
        std::sort(ms.begin(), ms.end());
        double sum = 0;
        for (double m : ms)
            sum += m;
        std::printf("%-34s %5zu steps  mean %6.2f ms  median %6.2f ms  max %6.2f ms\n", what,
                    ms.size(), sum / ms.size(), ms[ms.size() / 2], ms.back());
    }
};

bool AllMarked(const quirelle::PictureListModel& pictures) {
    for (int row = 0; row < pictures.count(); ++row)
        if (!pictures.Row(row).status)
            return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    g_clock.start();
    QApplication app(argc, argv);
    QApplication::setApplicationName("Quirelle");
    const bool thumbnails = argc == 3 && std::string(argv[2]) == "thumbnails";
    if (argc < 2 || argc > 3 || (argc == 3 && !thumbnails && std::string(argv[2]) != "list")) {
        std::fprintf(stderr, "usage: quirelle_dialog_bench FOLDER [list|thumbnails]\n");
        return 2;
    }
    // The user's remembered settings are neither read nor changed.
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    QSettings(quirelle::kSettingsOrganisation, quirelle::kSettingsApplication)
        .setValue(quirelle::kKeyThumbnails, thumbnails);
    QDir::setCurrent(QString::fromLocal8Bit(argv[1]));
    quirelle::InstallImageChatterFilter();

    const double appReady = Ms();
    quirelle::QtPrompts prompts;
    quirelle::QtImageConverter converter;
    quirelle::DesktopShell shell;
    quirelle::CQuirelleDlg dlg(prompts, converter, shell);
    quirelle::AfxGetApp()->m_pMainWnd = &dlg;
    const double built = Ms();
    auto* list = dlg.findChild<quirelle::PictureList*>("IDC_LIST_IMAGES");
    const quirelle::PictureListModel& pictures = dlg.Pictures();
    FirstPaint paint;
    list->viewport()->installEventFilter(&paint);
    dlg.show();
    while (paint.at < 0)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double painted = Ms();

    quirelle::PreviewPane& pane = *dlg.Preview().pane();
    double previewAt = -1;
    while (!AllMarked(pictures) || previewAt < 0) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        if (previewAt < 0 && pane.IsReady())
            previewAt = Ms();
    }
    // Let the last batch of marks reach the rows.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 100)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    const double marked = Ms();

    std::printf("pictures in the list                %d (%s)\n", pictures.count(),
                thumbnails ? "thumbnails" : "names");
    std::printf("QApplication up                     %8.1f ms\n", appReady);
    std::printf("dialog built (list filled)          %8.1f ms\n", built);
    std::printf("first paint of the list             %8.1f ms\n", painted);
    std::printf("first preview drawn                 %8.1f ms\n", previewAt);
    std::printf("every row has its status mark       %8.1f ms\n", marked);

    // Scrolling: a page at a time from the first row to the last, each
    // step painted. The list flows in columns, so it scrolls sideways.
    QScrollBar* bar = list->verticalScrollBar()->maximum() > 0 ? list->verticalScrollBar()
                                                               : list->horizontalScrollBar();
    Steps scroll;
    for (int value = 0; value <= bar->maximum(); value += std::max(1, bar->pageStep())) {
        QElapsedTimer step;
        step.start();
        bar->setValue(value);
        list->viewport()->repaint();
        QApplication::processEvents();
        scroll.ms.push_back(step.nsecsElapsed() / 1e6);
    }
    scroll.Print("scroll a page and repaint");
    Steps drag;
    for (int value = bar->maximum(); value >= 0; value -= std::max(1, bar->singleStep())) {
        QElapsedTimer step;
        step.start();
        bar->setValue(value);
        list->viewport()->repaint();
        QApplication::processEvents();
        drag.ms.push_back(step.nsecsElapsed() / 1e6);
    }
    drag.Print("scroll a step back and repaint");

    // The selection: the current row moves down one at a time (the preview
    // follows it), then everything is highlighted at once.
    Steps select;
    for (int row = 0; row < std::min(400, pictures.count()); ++row) {
        QElapsedTimer step;
        step.start();
        list->setCurrentRow(row);
        list->viewport()->repaint();
        pane.repaint();
        QApplication::processEvents();
        select.ms.push_back(step.nsecsElapsed() / 1e6);
    }
    select.Print("next row current and repaint");
    QElapsedTimer all;
    all.start();
    list->selectAll();
    list->viewport()->repaint();
    QApplication::processEvents();
    std::printf("select all and repaint              %8.1f ms\n", all.nsecsElapsed() / 1e6);

    quirelle::AfxGetApp()->m_pMainWnd = nullptr;
    return 0;
}
