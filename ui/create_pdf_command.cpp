// Create PDF from the main dialog: asks for the output file, then runs the
// job with the wait cursor and the progress bar. The job itself tells the
// user everything that happened.
#include "ui/quirelle_dlg.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QProgressBar>
#include <QSettings>

#include "job/create_pdf.h"
#include "platform/qt_paths.h"
#include "ui/dlg_help.h"

namespace quirelle {

namespace {

// While the job runs the window keeps painting but takes no input: the
// controls and the help window are disabled and the wait cursor is up,
// until the scope ends on whatever path.
class BusyScope {
public:
    explicit BusyScope(const QList<QWidget*>& controls) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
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
    if (m_strImageFolder.isEmpty())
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
        if (!child->isWindow() && child != m_progress)
            controls << child;
    if (m_pHelpDlg)
        controls << m_pHelpDlg;
    BusyScope busy(controls);
    m_bCreatingPdf = true;

    CreatePdfRequest request;
    for (const QString& path : m_arrImagePaths)
        request.pictures.push_back(ToPath(path));
    request.layout.orientation =
        m_nPortrait != 0 ? PageOrientation::Portrait : PageOrientation::Landscape;
    request.output = *chosen;

    m_progress->setRange(0, std::max(1, int(request.pictures.size())));
    m_progress->setValue(0);
    const ProgressFn progress = [this](ProgressPass, int position, int range) {
        m_progress->setRange(0, std::max(1, range));
        m_progress->setValue(position);
        // Paint and keep the window alive; user input waits in the queue
        // and reaches only disabled controls.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    CreatePdf(request, m_prompts, m_converter, progress);
    m_bCreatingPdf = false;
    m_progress->setValue(0);
}

}  // namespace quirelle
