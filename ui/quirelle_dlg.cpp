#include "ui/quirelle_dlg.h"

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSettings>
#include <QUndoStack>

#include "platform/qt_paths.h"
#include "res/resource_ids.h"
#include "res/resource_tables.h"
#include "ui/about_dlg.h"
#include "ui/create_pdf_run.h"
#include "ui/dialog_commands.h"
#include "ui/dialog_units.h"
#include "ui/dlg_help.h"
#include "ui/page_setup_dlg.h"
#include "ui/picture_list.h"
#include "ui/picture_list_model.h"
#include "ui/picture_preview.h"
#include "ui/quirelle_app.h"
#include "ui/source_policies.h"
#include "ui/thumbnail_delegate.h"
#include "ui/thumbnail_loader.h"
#include "ui_quirelle_dlg.h"

// The icon resources live in this static library: make sure they are
// registered before the first icon is loaded.
static void InitProgramResources() {
    Q_INIT_RESOURCE(quirelle);
}

namespace quirelle {

QString g_strPdfPath;
QString g_strStartDir;

QIcon ProgramIcon() {
    InitProgramResources();
    QIcon icon;
    for (int size : {16, 24, 32, 48})
        icon.addFile(QString(":/icons/quirelle-%1.png").arg(size), QSize(size, size));
    return icon;
}

CQuirelleDlg::CQuirelleDlg(Prompts& prompts, ImageConverter& converter, Shell& shell,
                           QWidget* parent, const QStringList& startPictures)
    : QDialog(parent),
      m_ui(std::make_unique<Ui::QuirelleDlg>()),
      m_prompts(prompts),
      m_converter(converter),
      m_shell(shell),
      m_commands(&AfxGetApp()->Commands()),
      m_settings(std::make_unique<QSettings>(kSettingsOrganisation, kSettingsApplication)) {
    m_ui->setupUi(this);
    // A resizable window with a minimise box and no maximise box.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    m_listImages = m_ui->IDC_LIST_IMAGES;
    m_btnOk = m_ui->IDOK;
    m_progress = m_ui->IDC_PROGRESS;
    m_pictures = new PictureListModel(this);
    m_listImages->setModel(m_pictures);

    BuildCommands();
    m_menuBar = BuildMenuBar(res::kMenuMain, m_commands, m_actions, this);
    LayOutForm();

    connect(m_btnOk, &QPushButton::clicked, this, [this] { m_commands.Route(res::IDOK); });
    connect(m_ui->IDCANCEL, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->IDC_RADIO_PORTRAIT, &QRadioButton::clicked, this,
            [this] { m_commands.Route(res::IDC_RADIO_PORTRAIT); });
    connect(m_ui->IDC_RADIO_LANDSCAPE, &QRadioButton::clicked, this,
            [this] { m_commands.Route(res::IDC_RADIO_LANDSCAPE); });
    connect(m_pictures, &PictureListModel::StepDone, this, &CQuirelleDlg::SelectAfterStep);
    connect(m_pictures, &PictureListModel::DropRefused, this, &CQuirelleDlg::TellRefused);
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_pictures, signal, this, &CQuirelleDlg::ListChanged);
    connect(m_pictures, &QAbstractItemModel::modelReset, this, &CQuirelleDlg::ListChanged);
    connect(m_listImages->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CQuirelleDlg::UpdateCommands);
    connect(m_listImages->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &CQuirelleDlg::UpdateCommands);
    connect(&m_pictures->UndoStack(), &QUndoStack::indexChanged, this,
            &CQuirelleDlg::UpdateCommands);

    m_page = LoadPageSettings(*m_settings);
    m_preview =
        std::make_unique<PicturePreview>(m_listImages, m_pictures, this, m_converter, *m_settings);
    m_preview->SetPage(m_page);
    // The grid's small copies, decoded a little larger than drawn so that a
    // dense screen gets sharp thumbnails too.
    m_thumbnailLoader = std::make_unique<ThumbnailLoader>(m_converter, 256);
    m_pictures->SetThumbnailLoader(m_thumbnailLoader.get());
    // Rows scrolled past are not decoded any more; those in view ask again
    // when they are drawn.
    for (QScrollBar* bar : {m_listImages->verticalScrollBar(), m_listImages->horizontalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, m_thumbnailLoader.get(),
                &ThumbnailLoader::DropQueued);
    auto* thumbnails = new ThumbnailDelegate(m_listImages);
    thumbnails->Attach(m_listImages);
    m_listImages->setItemDelegate(thumbnails);
    m_listImages->ShowThumbnails(m_settings->value(kKeyThumbnails, true).toBool());
    OnInitDialog(startPictures);
    restoreGeometry(m_settings->value(kKeyGeometry).toByteArray());
    UpdateCommands();
}

CQuirelleDlg::~CQuirelleDlg() {
    // The job reports to this window: it ends before the window goes.
    if (m_run)
        m_run->StopAndWait();
    // The model goes with the window's children, after this part of the
    // window: what it says on its way out is for nobody here.
    m_pictures->disconnect(this);
    m_pictures->UndoStack().disconnect(this);
    m_pictures->SetThumbnailLoader(nullptr);
}

void CQuirelleDlg::done(int result) {
    m_settings->setValue(kKeyGeometry, saveGeometry());
    QDialog::done(result);
}

void CQuirelleDlg::BuildCommands() {
    for (const DialogCommand& command : DialogCommands()) {
        if (command.run) {
            m_commands.OnCommand(command.id, [this, run = command.run] { (this->*run)(); });
            // While the PDF is made only Cancel takes input.
            m_commands.OnUpdateCommandUi(command.id, [this, rule = command.rule](CCmdUI& ui) {
                if (rule)
                    (this->*rule)(ui);
                if (CreatingPdf())
                    ui.Enable(false);
            });
        }
        if (!command.text)
            continue;  // a button's command: no action of its own
        auto* action = new QAction(QCoreApplication::translate("CQuirelleDlg", command.text), this);
        action->setObjectName(QString("command_%1").arg(command.id));
        action->setData(command.id);
        QList<QKeySequence> keys;
        for (const QString& key : QString(command.keys).split("; ", Qt::SkipEmptyParts))
            keys << QKeySequence(key, QKeySequence::PortableText);
        action->setShortcuts(keys);
        // Keys work wherever the focus is in the window, menus closed.
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        connect(action, &QAction::triggered, this,
                [this, id = command.id] { m_commands.Route(id); });
        m_actions[command.id] = action;
    }
}

QAction* CQuirelleDlg::Action(int id) const {
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

void CQuirelleDlg::RunCommand(int id) {
    m_commands.Run(id);
}

void CQuirelleDlg::UpdateCommands() {
    // Undo and Redo say what they would undo or redo.
    const QUndoStack& steps = m_pictures->UndoStack();
    for (const auto& [id, step] : {std::pair{res::ID_EDIT_UNDO, steps.undoText()},
                                   std::pair{res::ID_EDIT_REDO, steps.redoText()}}) {
        QAction* action = Action(id);
        if (!action)
            continue;
        const QStringList text = tr(FindDialogCommand(id)->text).split('\t');
        action->setText(step.isEmpty() ? text.join('\t')
                                       : text.front() + ' ' + step + '\t' + text.value(1));
    }
    for (const auto& [id, action] : m_actions) {
        const CCmdUI state = m_commands.State(id);
        action->setEnabled(state.IsEnabled());
        action->setCheckable(state.Check() >= 0);
        if (state.Check() >= 0)
            action->setChecked(state.Check() == 1);
    }
}

void CQuirelleDlg::LayOutForm() {
    ScaleFormToFont(this);
    for (QWidget* control :
         {static_cast<QWidget*>(m_ui->IDC_RADIO_PORTRAIT),
          static_cast<QWidget*>(m_ui->IDC_RADIO_LANDSCAPE), static_cast<QWidget*>(m_ui->IDOK),
          static_cast<QWidget*>(m_ui->IDCANCEL)})
        WidenToFit(control);

    // The progress bar says which page is made: it is as tall as a line of
    // its text, and the list below it gives up that much.
    const int barHeight = std::max(m_progress->height(), m_progress->fontMetrics().height() + 4);
    const int grown = barHeight - m_progress->height();
    if (grown > 0) {
        m_progress->resize(m_progress->width(), barHeight);
        m_listImages->setGeometry(m_listImages->geometry().adjusted(0, grown, 0, 0));
    }

    // The form has no room for the menu bar: put it on top and move the
    // controls down by its height.
    const int menuHeight = m_menuBar->sizeHint().height();
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow() || child == m_menuBar)
            continue;
        child->move(child->x(), child->y() + menuHeight);
        m_formGeometry[child] = child->geometry();
    }
    resize(width(), height() + menuHeight);
    m_menuBar->setGeometry(0, 0, width(), menuHeight);
    m_formSize = size();
    setMinimumSize(m_formSize);
}

void CQuirelleDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (m_formGeometry.empty())
        return;
    // The list and the progress bar take the extra room; the bottom row
    // keeps to the bottom edge, Cancel to the bottom right corner.
    const int dx = width() - m_formSize.width();
    const int dy = height() - m_formSize.height();
    for (const auto& [control, rect] : m_formGeometry) {
        QRect r = rect;
        if (control == m_listImages) {
            r.setSize(rect.size() + QSize(dx, dy));
        } else if (control == m_progress) {
            r.setWidth(rect.width() + dx);
        } else if (control == m_ui->IDCANCEL) {
            r.translate(dx, dy);
        } else {
            r.translate(0, dy);
        }
        control->setGeometry(r);
    }
    m_menuBar->setGeometry(0, 0, width(), m_menuBar->height());
    if (m_preview)
        m_preview->Place();
}

void CQuirelleDlg::OnInitDialog(const QStringList& startPictures) {
    m_hIcon = ProgramIcon();
    setWindowIcon(m_hIcon);

    g_strStartDir = QDir::currentPath();
    m_strImageFolder = QDir(g_strStartDir).filePath("PdfImages");
    if (!startPictures.isEmpty()) {
        // Opened with pictures: they are the list, and the open dialog
        // starts where they are.
        const auto pictures = TakeSources(startPictures, kNamedSources);
        m_pictures->Fill(pictures);
        if (!pictures.isEmpty())
            m_strImageFolder = QFileInfo(pictures.front()).path();
        else
            m_strImageFolder = g_strStartDir;
    } else if (QDir::setCurrent(m_strImageFolder)) {
        // Working inside the picture folder makes the open dialog start
        // there; the list and the job use full paths, so nothing depends
        // on it.
        QStringList paths;
        for (const auto& path :
             ExpandPictureSources({ToPath(m_strImageFolder)}, kStartUpListing).pictures)
            paths << FromPath(path);
        // What the program put in the list is not the user's work yet.
        m_pictures->Fill(paths);
    }
    UpdateOkButton();
    ShowOrientation();
    g_strPdfPath = QDir(g_strStartDir).filePath("MyPdfDemo.pdf");

    m_pHelpDlg = new CDlgHelp(this, HelpRows());
    connect(m_pHelpDlg, &CDlgHelp::CommandChosen, this, &CQuirelleDlg::RunCommand);
}

int CQuirelleDlg::CurrentItem() const {
    return m_listImages->currentRow();
}

QList<int> CQuirelleDlg::SelectedRows() const {
    return m_listImages->selectedRows();
}

bool CQuirelleDlg::ListEdited() const {
    return m_pictures->Edited();
}

void CQuirelleDlg::UpdateOkButton() {
    m_btnOk->setEnabled(m_pictures->count() > 1);
}

void CQuirelleDlg::SetRadioChecks() {
    // Both buttons are set because the help window changes the orientation
    // without a click on them. Automatic (from Page Setup) clears both,
    // which exclusive radio buttons only allow while they are not.
    for (QRadioButton* button : {m_ui->IDC_RADIO_PORTRAIT, m_ui->IDC_RADIO_LANDSCAPE})
        button->setAutoExclusive(false);
    m_ui->IDC_RADIO_PORTRAIT->setChecked(m_nPortrait == 1);
    m_ui->IDC_RADIO_LANDSCAPE->setChecked(m_nPortrait == 0);
    for (QRadioButton* button : {m_ui->IDC_RADIO_PORTRAIT, m_ui->IDC_RADIO_LANDSCAPE})
        button->setAutoExclusive(true);
}

void CQuirelleDlg::OnUpdateCreatePdf(CCmdUI& cmdUi) const {
    cmdUi.Enable(m_pictures->count() > 1);
}

void CQuirelleDlg::OnUpdateNeedsCurrentItem(CCmdUI& cmdUi) const {
    cmdUi.Enable(CurrentItem() >= 0);
}

void CQuirelleDlg::OnUpdateClearAll(CCmdUI& cmdUi) const {
    cmdUi.Enable(m_pictures->count() != 0);
}

void CQuirelleDlg::OnUpdatePlay(CCmdUI& cmdUi) const {
    cmdUi.Enable(!g_strPdfPath.isEmpty());
}

void CQuirelleDlg::OnOK() {
    OnCreatePdf();
}

void CQuirelleDlg::closeEvent(QCloseEvent* event) {
    if (!m_run) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    if (m_closeWhenStopped)
        return;
    if (!m_prompts.Confirm(tr("Quirelle is making the PDF.\n"
                              "Stop it and close Quirelle? Nothing will be written.")
                               .toStdString()))
        return;
    // The window goes once the job has stopped and cleaned up after itself.
    m_closeWhenStopped = true;
    CancelCreatePdf();
}

void CQuirelleDlg::reject() {
    if (m_run) {
        CancelCreatePdf();
        return;
    }
    const int count = m_pictures->count();
    if (ListEdited() && count > 0 &&
        !m_prompts.Confirm((count == 1 ? tr("The list of 1 picture you made is not kept when "
                                            "Quirelle closes.\nClose Quirelle and lose the list?")
                                       : tr("The list of %1 pictures you made is not kept when "
                                            "Quirelle closes.\nClose Quirelle and lose the list?")
                                             .arg(count))
                               .toStdString()))
        return;
    QDialog::reject();
}

void CQuirelleDlg::OnPortrait() {
    PageSettings page = m_page;
    page.layout.orientation = PageOrientation::Portrait;
    SetPage(page);
}

void CQuirelleDlg::OnLandscape() {
    PageSettings page = m_page;
    page.layout.orientation = PageOrientation::Landscape;
    SetPage(page);
}

void CQuirelleDlg::SetPage(const PageSettings& page) {
    m_page = page;
    SavePageSettings(*m_settings, m_page);
    m_preview->SetPage(m_page);
    ShowOrientation();
}

void CQuirelleDlg::OnPageSetup() {
    PreviewPicture current;
    // The picture the preview pane stands the page on, so that both agree.
    const int row = m_preview->PictureRow();
    if (row >= 0) {
        // Small and quick: the drawing is a thumbnail of the page.
        current = LoadPreviewPicture(m_pictures->Path(row), 256, m_converter);
        current.geometry.quarterTurns += m_pictures->Row(row).quarterTurns;
    }
    PageSetupDlg dlg(m_page, current, this);
    if (dlg.exec() == QDialog::Accepted)
        SetPage(dlg.Settings());
}

void CQuirelleDlg::OnShowPreview() {
    m_preview->Toggle();
}

void CQuirelleDlg::OnUpdateShowPreview(CCmdUI& cmdUi) const {
    cmdUi.SetCheck(m_preview->IsShown());
}

void CQuirelleDlg::OnViewThumbnails() {
    const bool thumbnails = !m_listImages->ShowsThumbnails();
    m_listImages->ShowThumbnails(thumbnails);
    m_settings->setValue(kKeyThumbnails, thumbnails);
    UpdateCommands();
}

void CQuirelleDlg::OnUpdateViewThumbnails(CCmdUI& cmdUi) const {
    cmdUi.SetCheck(m_listImages->ShowsThumbnails());
}

void CQuirelleDlg::ShowOrientation() {
    switch (m_page.layout.orientation) {
        case PageOrientation::Portrait:
            m_nPortrait = 1;
            break;
        case PageOrientation::Landscape:
            m_nPortrait = 0;
            break;
        case PageOrientation::Auto:
            m_nPortrait = -1;
            break;
    }
    SetRadioChecks();
}

void CQuirelleDlg::OnPlay() {
    if (g_strPdfPath.isEmpty())
        return;
    // Without a word the user could not tell a missing file from a slow
    // viewer.
    if (!QFileInfo::exists(g_strPdfPath)) {
        m_prompts.Tell(tr("The PDF file does not exist yet:\n%1\nCreate it first with the "
                          "OK button.")
                           .arg(g_strPdfPath)
                           .toStdString(),
                       MessageKind::Warning);
        return;
    }
    if (!m_shell.OpenFile(ToPath(g_strPdfPath)))
        m_prompts.Tell(tr("No program could open the PDF file:\n%1\nInstall a PDF viewer, "
                          "then try Play again.")
                           .arg(g_strPdfPath)
                           .toStdString(),
                       MessageKind::Warning);
}

void CQuirelleDlg::OnShowHelp() {
    if (!m_pHelpDlg)
        return;
    m_pHelpDlg->showNormal();
    m_pHelpDlg->raise();
    m_pHelpDlg->activateWindow();
}

void CQuirelleDlg::OnAppAbout() {
    RunAboutBox();
}

void CQuirelleDlg::RunAboutBox() {
    CAboutDlg dlg(m_shell, m_prompts, this);
    dlg.exec();
}

void CQuirelleDlg::OnSysCommand(unsigned nID, long /*lParam*/) {
    if ((nID & 0xFFF0) == res::IDM_ABOUTBOX) {
        RunAboutBox();
        return;
    }
    // The rest keep their usual effect; moving and sizing are the window
    // manager's own.
    switch (nID & 0xFFF0) {
        case kScClose:
            close();
            break;
        case kScMinimize:
            showMinimized();
            break;
        case kScRestore:
            showNormal();
            break;
        default:
            break;
    }
}

void CQuirelleDlg::contextMenuEvent(QContextMenuEvent* event) {
    // This desktop's window menu cannot take an item of a program's own, so
    // the About item is offered on a right-click in the dialog.
    QMenu menu(this);
    menu.setObjectName("IDS_ABOUTBOX_MENU");
    QAction* about =
        menu.addAction(QCoreApplication::translate("CQuirelleDlg", res::kStringAboutBox));
    if (menu.exec(event->globalPos()) == about)
        OnSysCommand(res::IDM_ABOUTBOX, 0);
}

}  // namespace quirelle
