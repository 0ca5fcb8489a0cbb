// The modeless help window: one row per command, where it is found and what
// it does; OK, Enter or a double-click runs the command of the row the user
// chose (highlighted or clicked) on the main dialog directly, without the
// menu's enabling rules. Esc and the close box only hide it.
#pragma once

#include <QDialog>
#include <memory>

class QPushButton;
class QTableWidget;

namespace Ui {
class DlgHelp;
}

namespace quirelle {

class CQuirelleDlg;

class CDlgHelp : public QDialog {
    Q_OBJECT

public:
    // Created hidden, as a window owned by `owner` (the main dialog).
    explicit CDlgHelp(QWidget* owner);
    ~CDlgHelp() override;

    // The user chose row iItem (-1: none is highlighted any more).
    void OnLvnItemChangedCommands(int iItem);
    void OnBnClickedOk();
    void OnNmDblclkCommands();
    // The list exactly 13 row heights tall, OK 3 px below it, the window's
    // bottom 10 px below OK.
    void FitToRows();

    int m_nSelItem = -1;
    QPushButton* m_btnRun = nullptr;
    QTableWidget* m_listCommands = nullptr;
    CQuirelleDlg* m_pMainDlg = nullptr;  // not owned

private:
    void OnInitDialog();

    std::unique_ptr<Ui::DlgHelp> m_ui;
};

}  // namespace quirelle
