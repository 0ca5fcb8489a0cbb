// The About box: icon, name and version, rights notice, credit line and
// three links that open through the desktop (a link the desktop cannot
// open is told through the prompts). Modal; OK, Enter, Esc and the close
// box end it.
#pragma once

#include <QDialog>
#include <memory>

#include "platform/prompts.h"
#include "platform/shell.h"

namespace Ui {
class AboutDlg;
}

namespace quirelle {

// The box's name and version line for a build of `version` ("1.0.0"):
// "Quirelle, Version 1.0", the patch level shown once it is not zero
// ("Quirelle, Version 1.0.1").
QString AboutVersionText(const QString& version);

class CAboutDlg : public QDialog {
    Q_OBJECT

public:
    // Both stay owned by the caller.
    CAboutDlg(Shell& shell, Prompts& prompts, QWidget* parent = nullptr);
    ~CAboutDlg() override;

private:
    std::unique_ptr<Ui::AboutDlg> m_ui;
    Shell& m_shell;
    Prompts& m_prompts;
};

}  // namespace quirelle
