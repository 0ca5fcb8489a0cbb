// Create PDF from the main dialog: asks for the output file, then runs the
// job on a worker thread while the dialog keeps painting and the progress
// bar moves. Cancel (the button or Esc) stops the job between pictures.
// The job itself tells the user everything that happened; its messages
// are shown on the interface thread.
#include "ui/quirelle_dlg.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QThread>

#include "job/create_pdf.h"
#include "platform/qt_paths.h"
#include "ui/dlg_help.h"
#include "ui/interface_thread_prompts.h"
#include "ui_quirelle_dlg.h"

namespace quirelle {

namespace {

// While the job runs the window keeps painting and only Cancel takes
// input: the other controls and the help window are disabled and the busy
// cursor is up, until the scope ends on whatever path.
class BusyScope {
public:
    explicit BusyScope(const QList<QWidget*>& controls) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        for (QWidget* control : controls) {
            if (!control->isEnabled())
                continue;
            control->setEnabled(false);
            m_disabled << control;
        }
    }
    ~BusyScope() {
        for (QWidget* control : m_disabled)
            control->setEnabled(true);
        QApplication::restoreOverrideCursor();
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    QList<QWidget*> m_disabled;
};

}  // namespace

void CQuirelleDlg::OnCreatePdf() {
    if (m_strImageFolder.isEmpty() || m_bCreatingPdf)
        return;

    SaveDialogOptions save;
    save.initialPath = ToPath(g_strPdfPath);
    // Until a PDF is saved in this run, the dialog opens where the last one
    // went.
    const QString last = m_settings->value(kKeyPdfFolder).toString();
    if (!m_bPdfChosen && !last.isEmpty() && QFileInfo(last).isDir())
        save.initialPath = ToPath(QDir(last).filePath(QFileInfo(g_strPdfPath).fileName()));
    save.defaultSuffix = "pdf";
    save.filters = {{"pdf Files", {"*.pdf"}}, {"All files", {"*"}}};
    const auto chosen = m_prompts.AskSavePath(save);
    if (!chosen)
        return;
    g_strPdfPath = FromPath(*chosen);
    m_bPdfChosen = true;
    m_settings->setValue(kKeyPdfFolder, FromPath(chosen->parent_path()));

    QList<QWidget*> controls;
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow() && child != m_progress && child != m_ui->IDCANCEL)
            controls << child;
    if (m_pHelpDlg)
        controls << m_pHelpDlg;
    BusyScope busy(controls);
    m_bCreatingPdf = true;

    CreatePdfRequest request;
    for (const QString& path : m_arrImagePaths)
        request.pictures.push_back(ToPath(path));
    ApplyPageSettings(m_page, request);
    request.output = *chosen;
    CancelToken cancel;
    request.cancel = &cancel;
    m_cancel = &cancel;

    m_progress->setRange(0, std::max(1, int(request.pictures.size())));
    m_progress->setValue(0);
    // The worker only posts its progress; the bar changes on this thread.
    const ProgressFn progress = [this](ProgressPass, int position, int range) {
        QMetaObject::invokeMethod(
            m_progress,
            [bar = m_progress, position, range] {
                bar->setRange(0, std::max(1, range));
                bar->setValue(position);
            },
            Qt::QueuedConnection);
    };
    InterfaceThreadPrompts prompts(m_prompts, this);
    QThread* worker = QThread::create([&] { CreatePdf(request, prompts, m_converter, progress); });
    QEventLoop loop;
    connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    // Until the job ends, the dialog's own events (Cancel, painting, the
    // job's messages) are handled here.
    loop.exec();
    worker->wait();
    delete worker;
    // Progress posted last must not move the bar after the run.
    QCoreApplication::sendPostedEvents(m_progress, QEvent::MetaCall);

    m_cancel = nullptr;
    m_bCreatingPdf = false;
    m_progress->setValue(0);
}

void CQuirelleDlg::CancelCreatePdf() {
    if (m_cancel)
        m_cancel->Cancel();
}

}  // namespace quirelle
