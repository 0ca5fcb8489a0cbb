#include "ui/dlg_help.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <cmath>

#include "ui/dialog_units.h"
#include "ui/help_entries.h"
#include "ui/quirelle_dlg.h"
#include "ui_dlg_help.h"

namespace quirelle {

namespace {

// Column widths of the form's 8-point font, scaled with the form.
constexpr int kControlColumnWidth = 230;
constexpr int kActionColumnMargin = 235;

}  // namespace

CDlgHelp::CDlgHelp(QWidget* owner, const std::vector<HelpRow>& rows)
    : QDialog(owner), m_ui(std::make_unique<Ui::DlgHelp>()) {
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    m_btnRun = m_ui->IDOK;
    m_listCommands = m_ui->IDC_LIST_COMMANDS;
    connect(m_btnRun, &QPushButton::clicked, this, &CDlgHelp::OnBnClickedOk);
    connect(m_ui->IDCANCEL, &QPushButton::clicked, this, &QDialog::reject);
    OnInitDialog(rows);
}

CDlgHelp::~CDlgHelp() = default;

void CDlgHelp::OnInitDialog(const std::vector<HelpRow>& rows) {
    const double scale = ScaleFormToFont(this);
    WidenToFit(m_btnRun);
    m_ui->IDC_STATIC_ICON->setPixmap(ProgramIcon().pixmap(32, 32));
    setWindowIcon(ProgramIcon());

    const int listWidth = m_listCommands->width();
    m_listCommands->setColumnCount(2);
    m_listCommands->setHorizontalHeaderLabels(
        {tr("Control____________________"), tr("Action performed_____________________________")});
    m_listCommands->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_listCommands->setColumnWidth(0, int(std::lround(kControlColumnWidth * scale)));
    m_listCommands->setColumnWidth(1, listWidth - int(std::lround(kActionColumnMargin * scale)));
    m_listCommands->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);

    for (int row = 0; row < int(rows.size()); ++row) {
        const HelpRow& help = rows[std::size_t(row)];
        m_listCommands->insertRow(row);
        for (int column = 0; column < 2; ++column) {
            auto* item = new QTableWidgetItem(column == 0 ? help.control : help.action);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            item->setData(Qt::UserRole, help.command);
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
    int height = rowHeight * (rows + 2);
    // Only as much as the screen holds; the rest scrolls.
    if (const QScreen* screen = this->screen()) {
        const int frame = frameGeometry().height() - geometry().height();
        const int room =
            screen->availableGeometry().height() - frame - list.top() - m_btnRun->height() - 3 - 10;
        height = std::max(rowHeight * 4, std::min(height, room));
    }
    m_listCommands->setGeometry(list.left(), list.top(), list.width(), height);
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
    if (m_nSelItem < 0)
        return;
    const QTableWidgetItem* item = m_listCommands->item(m_nSelItem, 0);
    if (!item)
        return;
    // The first eleven rows found theirs by their words in the table, as
    // always; the rows added since name it.
    const int command = item->data(Qt::UserRole).toInt();
    if (command != 0)
        emit CommandChosen(command);
}

}  // namespace quirelle
