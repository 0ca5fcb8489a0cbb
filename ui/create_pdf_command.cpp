// Create PDF from the main dialog: asks for the output file, then starts
// the job on its worker and returns; the window keeps painting, the
// progress bar moves, and Cancel (the button or Esc) stops the job between
// pictures. The job itself tells the user everything that happened.
#include "ui/quirelle_dlg.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>

#include "job/create_pdf.h"
#include "platform/qt_image_converter.h"
#include "platform/qt_paths.h"
#include "platform/recognise/ocr_languages.h"
#include "platform/recognise/tesseract_recogniser.h"
#include "ui/create_pdf_run.h"
#include "ui/dlg_help.h"
#include "ui/picture_list_model.h"
#include "ui_quirelle_dlg.h"

namespace quirelle {

namespace {

// While the job runs the window keeps painting and only Cancel takes
// input: the other controls and the help window are disabled and the busy
// cursor is up, until the scope ends.
class BusyScope : public QObject {
public:
    BusyScope(const QList<QWidget*>& controls, QObject* parent) : QObject(parent) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        for (QWidget* control : controls) {
            if (!control->isEnabled())
                continue;
            control->setEnabled(false);
            m_disabled << control;
        }
    }
    ~BusyScope() override {
        for (QWidget* control : m_disabled)
            control->setEnabled(true);
        QApplication::restoreOverrideCursor();
    }

private:
    QList<QWidget*> m_disabled;
};

QString ProgressText(ProgressPass pass, int position, int range) {
    switch (pass) {
        case ProgressPass::Staging:
            return QObject::tr("Reading picture %1 of %2").arg(position).arg(range);
        case ProgressPass::Pages:
            return QObject::tr("Page %1 of %2").arg(position).arg(range);
        case ProgressPass::Recognising:
            return QObject::tr("Recognising the text of page %1 of %2").arg(position).arg(range);
        case ProgressPass::Writing:
            break;
    }
    return QObject::tr("Finishing the PDF");
}

}  // namespace

void CQuirelleDlg::OnCreatePdf() {
    if (m_strImageFolder.isEmpty() || m_run)
        return;

    SaveDialogOptions save;
    save.initialPath = ToPath(g_strPdfPath);
    // Until a PDF is saved in this run, the dialog opens where the last one
    // went.
    const QString last = m_settings->value(kKeyPdfFolder).toString();
    if (!m_bPdfChosen && !last.isEmpty() && QFileInfo(last).isDir())
        save.initialPath = ToPath(QDir(last).filePath(QFileInfo(g_strPdfPath).fileName()));
    save.defaultSuffix = "pdf";
    save.filters = {{tr("pdf Files").toStdString(), {"*.pdf"}},
                    {tr("All files").toStdString(), {"*"}}};
    const auto chosen = m_prompts.AskSavePath(save);
    if (!chosen)
        return;
    g_strPdfPath = FromPath(*chosen);
    m_bPdfChosen = true;
    m_settings->setValue(kKeyPdfFolder, FromPath(chosen->parent_path()));

    CreatePdfRequest request;
    request.pictures = m_pictures->RequestPictures();
    ApplyPageSettings(m_page, request);
    request.output = *chosen;

    QList<QWidget*> controls;
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow() && child != m_progress && child != m_ui->IDCANCEL)
            controls << child;
    if (m_pHelpDlg)
        controls << m_pHelpDlg;
    std::unique_ptr<TextRecogniser> recogniser;
    if (m_page.ocr)
        recogniser = std::make_unique<TesseractRecogniser>(
            std::vector<std::string>{m_page.ocrLanguage}, TessdataFolder(),
            QtImageConverter::kDefaultPixelLimit);
    m_run = std::make_unique<CreatePdfRun>(std::move(request), m_prompts, m_converter,
                                           std::move(recogniser));
    m_busy = std::make_unique<BusyScope>(controls, nullptr);
    UpdateCommands();

    m_progress->setRange(0, std::max(1, int(m_run->request().pictures.size())));
    m_progress->setValue(0);
    m_progress->setTextVisible(true);
    m_progress->setFormat(ProgressText(ProgressPass::Staging, 0, m_progress->maximum()));
    connect(m_run.get(), &CreatePdfRun::Progress, this, [this](int pass, int position, int range) {
        m_progress->setRange(0, std::max(1, range));
        m_progress->setValue(position);
        m_progress->setFormat(ProgressText(ProgressPass(pass), position, range));
    });
    connect(m_run.get(), &CreatePdfRun::Finished, this, &CQuirelleDlg::CreatePdfEnded);
    m_run->Start();
}

void CQuirelleDlg::CreatePdfEnded(const CreatePdfResult& result) {
    const CreatePdfStatus status = result.status;
    // The run's thread has ended; the run goes once this signal is done.
    m_run.release()->deleteLater();
    m_busy.reset();
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    UpdateCommands();
    emit CreatePdfFinished(status);
    if (m_closeWhenStopped) {
        m_closeWhenStopped = false;
        done(QDialog::Rejected);
    }
}

void CQuirelleDlg::CancelCreatePdf() {
    if (m_run)
        m_run->Cancel();
}

}  // namespace quirelle
