// The modeless help window: one row per command, where it is found and what
// it does; OK, Enter or a double-click asks for the command of the row the
// user chose (highlighted or clicked), which its owner runs without the
// menu's enabling rules. Esc and the close box only hide it.
#pragma once

#include <QDialog>
#include <memory>
#include <vector>

#include "ui/help_entries.h"

class QPushButton;
class QTableWidget;

namespace Ui {
class DlgHelp;
}

namespace quirelle {

class CDlgHelp : public QDialog {
    Q_OBJECT

public:
    // Created hidden, as a window owned by `owner` (the main dialog), with
    // one row for each of `rows`.
    CDlgHelp(QWidget* owner, const std::vector<HelpRow>& rows);
    ~CDlgHelp() override;

    // The user chose row iItem (-1: none is highlighted any more).
    void OnLvnItemChangedCommands(int iItem);
    void OnBnClickedOk();
    void OnNmDblclkCommands();
    // The list two row heights taller than its rows, OK 3 px below it, the
    // window's bottom 10 px below OK; on a screen too low for that, the
    // list takes the height there is and scrolls.
    void FitToRows();

    int m_nSelItem = -1;
    QPushButton* m_btnRun = nullptr;
    QTableWidget* m_listCommands = nullptr;

signals:
    // The command of the chosen row (a command id).
    void CommandChosen(int command);

private:
    void OnInitDialog(const std::vector<HelpRow>& rows);

    std::unique_ptr<Ui::DlgHelp> m_ui;
};

}  // namespace quirelle
