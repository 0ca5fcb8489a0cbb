// The main dialog: the ordered picture list (file names shown, full paths
// kept beside them in step), the page orientation, and every command of its
// menu, buttons and context menu. The help window calls the command
// handlers directly, without the enabling rules, so each handler is sound
// in any state.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QRect>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>

#include "platform/image_converter.h"
#include "platform/prompts.h"
#include "platform/shell.h"
#include "ui/command_map.h"

class QListWidget;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace Ui {
class QuirelleDlg;
}

namespace quirelle {

class CDlgHelp;

// The PDF to create and to open with Play; never empty once the main dialog
// has started.
extern QString g_strPdfPath;
// The current directory when the main dialog started.
extern QString g_strStartDir;

// The program icon in all its sizes.
QIcon ProgramIcon();

// System commands that the dialog gives their usual effect.
inline constexpr unsigned kScMinimize = 0xF020;
inline constexpr unsigned kScClose = 0xF060;
inline constexpr unsigned kScRestore = 0xF120;

class CQuirelleDlg : public QDialog {
    Q_OBJECT

public:
    // The services stay owned by the caller and must outlive the dialog.
    CQuirelleDlg(Prompts& prompts, ImageConverter& converter, Shell& shell,
                 QWidget* parent = nullptr);
    ~CQuirelleDlg() override;

    // Commands (menu, buttons, help window).
    void OnAppendImages();
    void OnInsertImages();
    void OnDeleteImage();
    void OnClearAll();
    void OnCreatePdf();
    void OnPlay();
    void OnAppAbout();
    void OnShowHelp();
    void OnPortrait();
    void OnLandscape();
    void OnOK();

    // A window-menu command: 0x0010 to 0x001F open the About box.
    void OnSysCommand(unsigned nID, long lParam);

    // Enabling rules of the menu commands.
    void OnUpdateCreatePdf(CCmdUI& cmdUi) const;
    void OnUpdateNeedsCurrentItem(CCmdUI& cmdUi) const;
    void OnUpdateClearAll(CCmdUI& cmdUi) const;
    void OnUpdatePlay(CCmdUI& cmdUi) const;

    // The message map: menu items and keys route through it.
    const CommandMap& Commands() const { return m_commands; }

    // The list's current item (the focused row), -1 when there is none.
    int CurrentItem() const;

    QListWidget* m_listImages = nullptr;
    QStringList m_arrImagePaths;  // element i belongs to list item i
    QString m_strImageFolder;
    int m_nPortrait = 1;             // 1 portrait, 0 landscape
    CDlgHelp* m_pHelpDlg = nullptr;  // owned by this window
    QPushButton* m_btnOk = nullptr;
    QIcon m_hIcon;

    // Not while Create PDF runs: the job finishes and reports first.
    void reject() override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnInitDialog();
    void BuildCommandMap();
    void LayOutForm();
    void UpdateOkButton();
    void SetRadioChecks();
    // Shared by Append and Insert: the picked paths in natural name order,
    // nothing when the dialog was cancelled.
    std::optional<std::vector<std::filesystem::path>> PickPictures();
    void RememberFolder(const std::vector<std::filesystem::path>& picked);
    void InsertPictures(int index, const std::vector<std::filesystem::path>& paths);
    void RunAboutBox();

    std::unique_ptr<Ui::QuirelleDlg> m_ui;
    Prompts& m_prompts;
    ImageConverter& m_converter;
    Shell& m_shell;
    CommandMap m_commands;
    QMenuBar* m_menuBar = nullptr;
    bool m_bCreatingPdf = false;
    QProgressBar* m_progress = nullptr;
    // Geometry of the laid-out form, from which resizing moves the controls.
    QSize m_formSize;
    std::map<QWidget*, QRect> m_formGeometry;
};

}  // namespace quirelle
