#include "ui/dlg_help.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableWidget>
#include <cmath>
#include <functional>

#include "ui/dialog_units.h"
#include "ui/help_entries.h"
#include "ui/quirelle_app.h"
#include "ui/quirelle_dlg.h"
#include "ui_dlg_help.h"

namespace quirelle {

namespace {

// Column widths of the form's 8-point font, scaled with the form.
constexpr int kControlColumnWidth = 230;
constexpr int kActionColumnMargin = 235;

}  // namespace

CDlgHelp::CDlgHelp(QWidget* owner) : QDialog(owner), m_ui(std::make_unique<Ui::DlgHelp>()) {
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    m_btnRun = m_ui->IDOK;
    m_listCommands = m_ui->IDC_LIST_COMMANDS;
    connect(m_btnRun, &QPushButton::clicked, this, &CDlgHelp::OnBnClickedOk);
    connect(m_ui->IDCANCEL, &QPushButton::clicked, this, &QDialog::reject);
    OnInitDialog();
}

CDlgHelp::~CDlgHelp() = default;

void CDlgHelp::OnInitDialog() {
    const double scale = ScaleFormToFont(this);
    WidenToFit(m_btnRun);
    m_ui->IDC_STATIC_ICON->setPixmap(ProgramIcon().pixmap(32, 32));
    setWindowIcon(ProgramIcon());

    const int listWidth = m_listCommands->width();
    m_listCommands->setColumnCount(2);
    m_listCommands->setHorizontalHeaderLabels(
        {"Control____________________", "Action performed_____________________________"});
    m_listCommands->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_listCommands->setColumnWidth(0, int(std::lround(kControlColumnWidth * scale)));
    m_listCommands->setColumnWidth(1, listWidth - int(std::lround(kActionColumnMargin * scale)));
    m_listCommands->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);

    int row = 0;
    for (; !g_helpEntries[row].empty(); ++row) {
        const HelpRow split = SplitHelpEntry(g_helpEntries[row]);
        m_listCommands->insertRow(row);
        for (int column = 0; column < 2; ++column) {
            auto* item = new QTableWidgetItem(column == 0 ? split.control : split.action);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            m_listCommands->setItem(row, column, item);
        }
    }

    // The row the user chose, by highlighting or clicking it. The current
    // row alone is no choice: Qt makes row 0 current when the table merely
    // gets the focus.
    connect(m_listCommands->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected) {
                const QModelIndexList rows = m_listCommands->selectionModel()->selectedRows();
                if (rows.isEmpty()) {
                    OnLvnItemChangedCommands(-1);
                } else if (!selected.isEmpty()) {
                    OnLvnItemChangedCommands(selected.indexes().front().row());
                } else if (!m_listCommands->selectionModel()->isRowSelected(m_nSelItem)) {
                    OnLvnItemChangedCommands(rows.front().row());
                }
            });
    connect(m_listCommands, &QTableWidget::clicked, this,
            [this](const QModelIndex& index) { OnLvnItemChangedCommands(index.row()); });
    connect(m_listCommands, &QTableWidget::doubleClicked, this, [this] { OnNmDblclkCommands(); });
    FitToRows();
}

void CDlgHelp::FitToRows() {
    const QRect list = m_listCommands->geometry();
    const int rows = m_listCommands->rowCount();
    const int rowHeight = rows > 0 ? m_listCommands->rowHeight(0) : 0;
    // Two rows more than the table holds: room for the header and frame.
    m_listCommands->setGeometry(list.left(), list.top(), list.width(), rowHeight * (rows + 2));
    const QRect listNow = m_listCommands->geometry();
    m_btnRun->move(m_btnRun->x(), listNow.y() + listNow.height() + 3);
    // A dialog frame: the window keeps the size that fits its rows.
    setFixedSize(width(), m_btnRun->y() + m_btnRun->height() + 10);
}

void CDlgHelp::OnLvnItemChangedCommands(int iItem) {
    m_nSelItem = iItem;
    m_btnRun->setEnabled(iItem >= 0);
}

void CDlgHelp::OnNmDblclkCommands() {
    OnBnClickedOk();
}

void CDlgHelp::OnBnClickedOk() {
    if (m_nSelItem < 0 || !m_pMainDlg)
        return;
    const QTableWidgetItem* item = m_listCommands->item(m_nSelItem, 0);
    if (!item)
        return;
    const QString text = item->text();
    CQuirelleDlg* main = m_pMainDlg;
    // "Apout" is tried before "Help": the About row's text holds both.
    const std::pair<const char*, std::function<void()>> keywords[] = {
        {"Append", [main] { main->OnAppendImages(); }},
        {"Insert", [main] { main->OnInsertImages(); }},
        {"Delete", [main] { main->OnDeleteImage(); }},
        {"Clear", [main] { main->OnClearAll(); }},
        {"Create", [main] { main->OnCreatePdf(); }},
        {"Play", [main] { main->OnPlay(); }},
        {"Exit", [] { AfxGetApp()->OnAppExit(); }},
        {"Apout", [main] { main->OnAppAbout(); }},
        {"Help", [main] { main->OnShowHelp(); }},
        {"Portrait", [main] { main->OnPortrait(); }},
        {"Landscape", [main] { main->OnLandscape(); }},
    };
    for (const auto& [keyword, command] : keywords) {
        if (text.contains(QLatin1String(keyword), Qt::CaseSensitive)) {
            command();
            return;
        }
    }
}

}  // namespace quirelle
