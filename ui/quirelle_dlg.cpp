#include "ui/quirelle_dlg.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QSettings>
#include <QShortcut>

#include "platform/qt_paths.h"
#include "res/resource_ids.h"
#include "res/resource_tables.h"
#include "ui/about_dlg.h"
#include "ui/dialog_units.h"
#include "ui/dlg_help.h"
#include "ui/page_setup_dlg.h"
#include "ui/picture_list.h"
#include "ui/picture_preview.h"
#include "ui/quirelle_app.h"
#include "ui/source_policies.h"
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

    BuildCommandMap();
    m_menuBar = BuildMenuBar(res::kMenuMain, m_commands, this);
    LayOutForm();

    connect(m_btnOk, &QPushButton::clicked, this, [this] { m_commands.Route(res::IDOK); });
    connect(m_ui->IDCANCEL, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->IDC_RADIO_PORTRAIT, &QRadioButton::clicked, this,
            [this] { m_commands.Route(res::IDC_RADIO_PORTRAIT); });
    connect(m_ui->IDC_RADIO_LANDSCAPE, &QRadioButton::clicked, this,
            [this] { m_commands.Route(res::IDC_RADIO_LANDSCAPE); });
    for (const auto& accelerator : res::kAcceleratorMain) {
        auto* key = new QShortcut(QKeySequence(FromUtf8(accelerator.key)), this);
        const int command = accelerator.command;
        // While Create PDF runs only Cancel takes input, keys included.
        connect(key, &QShortcut::activated, this, [this, command] {
            if (!m_bCreatingPdf)
                m_commands.Route(command);
        });
    }
    connect(m_listImages, &PictureList::UrlsDropped, this, &CQuirelleDlg::DropUrls);
    connect(m_listImages, &PictureList::RowsDropped, this, [this](const QList<int>& rows, int row) {
        if (!m_bCreatingPdf)
            MoveRows(rows, row);
    });

    m_page = LoadPageSettings(*m_settings);
    m_preview = std::make_unique<PicturePreview>(m_listImages, this, m_converter, *m_settings);
    m_preview->SetPage(m_page);
    OnInitDialog(startPictures);
    restoreGeometry(m_settings->value(kKeyGeometry).toByteArray());
}

CQuirelleDlg::~CQuirelleDlg() = default;

void CQuirelleDlg::done(int result) {
    m_settings->setValue(kKeyGeometry, saveGeometry());
    QDialog::done(result);
}

void CQuirelleDlg::BuildCommandMap() {
    using namespace res;
    m_commands.OnCommand(ID_FILE_APPEND_IMAGES, [this] { OnAppendImages(); })
        .OnCommand(ID_FILE_INSERT_IMAGES, [this] { OnInsertImages(); })
        .OnUpdateCommandUi(ID_FILE_INSERT_IMAGES,
                           [this](CCmdUI& ui) { OnUpdateNeedsCurrentItem(ui); })
        .OnCommand(ID_FILE_CREATE_PDF, [this] { OnCreatePdf(); })
        .OnUpdateCommandUi(ID_FILE_CREATE_PDF, [this](CCmdUI& ui) { OnUpdateCreatePdf(ui); })
        .OnCommand(ID_FILE_DELETE_IMAGE, [this] { OnDeleteImage(); })
        .OnUpdateCommandUi(ID_FILE_DELETE_IMAGE,
                           [this](CCmdUI& ui) { OnUpdateNeedsCurrentItem(ui); })
        .OnCommand(ID_FILE_CLEAR_ALL, [this] { OnClearAll(); })
        .OnUpdateCommandUi(ID_FILE_CLEAR_ALL, [this](CCmdUI& ui) { OnUpdateClearAll(ui); })
        .OnCommand(ID_FILE_PLAY, [this] { OnPlay(); })
        .OnUpdateCommandUi(ID_FILE_PLAY, [this](CCmdUI& ui) { OnUpdatePlay(ui); })
        .OnCommand(IDOK, [this] { OnOK(); })
        .OnCommand(ID_APP_ABOUT, [this] { OnAppAbout(); })
        .OnCommand(IDC_RADIO_PORTRAIT, [this] { OnPortrait(); })
        .OnCommand(IDC_RADIO_LANDSCAPE, [this] { OnLandscape(); })
        .OnCommand(ID_HELP, [this] { OnShowHelp(); })
        .OnCommand(ID_FILE_MOVE_UP, [this] { OnMoveUp(); })
        .OnUpdateCommandUi(ID_FILE_MOVE_UP, [this](CCmdUI& ui) { OnUpdateMove(ui); })
        .OnCommand(ID_FILE_MOVE_DOWN, [this] { OnMoveDown(); })
        .OnUpdateCommandUi(ID_FILE_MOVE_DOWN, [this](CCmdUI& ui) { OnUpdateMove(ui); })
        .OnCommand(ID_FILE_PAGE_SETUP, [this] { OnPageSetup(); })
        .OnUpdateCommandUi(ID_FILE_PAGE_SETUP, [this](CCmdUI& ui) { ui.Enable(!m_bCreatingPdf); })
        .OnCommand(ID_FILE_SHOW_PREVIEW, [this] { OnShowPreview(); })
        .OnUpdateCommandUi(ID_FILE_SHOW_PREVIEW, [this](CCmdUI& ui) { OnUpdateShowPreview(ui); });
}

void CQuirelleDlg::LayOutForm() {
    ScaleFormToFont(this);
    for (QWidget* control :
         {static_cast<QWidget*>(m_ui->IDC_RADIO_PORTRAIT),
          static_cast<QWidget*>(m_ui->IDC_RADIO_LANDSCAPE), static_cast<QWidget*>(m_ui->IDOK),
          static_cast<QWidget*>(m_ui->IDCANCEL)})
        WidenToFit(control);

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
        InsertPictures(0, pictures);
        if (!pictures.empty())
            m_strImageFolder = FromPath(pictures.front().parent_path());
        else
            m_strImageFolder = g_strStartDir;
    } else if (QDir::setCurrent(m_strImageFolder)) {
        // Working inside the picture folder makes the open dialog start
        // there; the list and the job use full paths, so nothing depends
        // on it.
        InsertPictures(
            0, ExpandPictureSources({ToPath(m_strImageFolder)}, kStartUpListing).pictures);
    }
    // What the program put in the list is not the user's work yet.
    m_bListEdited = false;
    UpdateOkButton();
    ShowOrientation();
    g_strPdfPath = QDir(g_strStartDir).filePath("MyPdfDemo.pdf");

    m_pHelpDlg = new CDlgHelp(this);
    m_pHelpDlg->m_pMainDlg = this;
}

int CQuirelleDlg::CurrentItem() const {
    return m_listImages->currentRow();
}

void CQuirelleDlg::UpdateOkButton() {
    m_btnOk->setEnabled(m_listImages->count() > 1);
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
    cmdUi.Enable(m_listImages->count() > 1);
}

void CQuirelleDlg::OnUpdateNeedsCurrentItem(CCmdUI& cmdUi) const {
    cmdUi.Enable(CurrentItem() >= 0);
}

void CQuirelleDlg::OnUpdateClearAll(CCmdUI& cmdUi) const {
    cmdUi.Enable(m_listImages->count() != 0);
}

void CQuirelleDlg::OnUpdatePlay(CCmdUI& cmdUi) const {
    cmdUi.Enable(!g_strPdfPath.isEmpty());
}

void CQuirelleDlg::OnOK() {
    OnCreatePdf();
}

void CQuirelleDlg::closeEvent(QCloseEvent* event) {
    if (m_bCreatingPdf) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void CQuirelleDlg::reject() {
    if (m_bCreatingPdf) {
        CancelCreatePdf();
        return;
    }
    if (m_bListEdited && m_listImages->count() > 0 &&
        !m_prompts.Confirm("The list of " + std::to_string(m_listImages->count()) +
                           (m_listImages->count() == 1 ? " picture" : " pictures") +
                           " you made is not kept when Quirelle closes.\n"
                           "Close Quirelle and lose the list?"))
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
    const int row = CurrentItem();
    if (row >= 0 && row < m_arrImagePaths.size())
        // Small and quick: the drawing is a thumbnail of the page.
        current = LoadPreviewPicture(m_arrImagePaths[row], 256, m_converter);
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
        m_prompts.Tell("The PDF file does not exist yet:\n" + g_strPdfPath.toStdString() +
                           "\nCreate it first with the OK button.",
                       MessageKind::Warning);
        return;
    }
    if (!m_shell.OpenFile(ToPath(g_strPdfPath)))
        m_prompts.Tell("No program could open the PDF file:\n" + g_strPdfPath.toStdString() +
                           "\nInstall a PDF viewer, then try Play again.",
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
    CAboutDlg dlg(m_shell, this);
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
    QAction* about = menu.addAction(FromUtf8(res::kStringAboutBox));
    if (menu.exec(event->globalPos()) == about)
        OnSysCommand(res::IDM_ABOUTBOX, 0);
}

}  // namespace quirelle
