// Create PDF from the main dialog: asks for the output file, then runs the
// job with the wait cursor and the progress bar. The job itself tells the
// user everything that happened.
#include "ui/quirelle_dlg.h"

#include <QApplication>
#include <QListWidget>
#include <QProgressBar>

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
    save.defaultSuffix = "pdf";
    save.filters = {{"pdf Files", {"*.pdf"}}, {"All files", {"*"}}};
    const auto chosen = m_prompts.AskSavePath(save);
    if (!chosen)
        return;
    g_strPdfPath = FromPath(*chosen);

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
