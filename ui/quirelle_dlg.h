// The main dialog: the ordered picture list (file names shown, full paths
// kept beside them in step), the page orientation, and every command of its
// menu, buttons and context menu. The help window calls the command
// handlers directly, without the enabling rules, so each handler is sound
// in any state. Pictures also arrive by drag and drop and from the command
// line; rows are reordered by dragging them or with Ctrl+Up and Ctrl+Down.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QRect>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>

#include "job/picture_sources.h"
#include "platform/image_converter.h"
#include "platform/prompts.h"
#include "platform/shell.h"
#include "ui/command_map.h"
#include "ui/page_settings.h"
#include "ui/picture_list.h"

class QListWidget;
class QMenuBar;
class QUrl;
class QProgressBar;
class QSettings;
class QPushButton;
class QRadioButton;

namespace Ui {
class QuirelleDlg;
}

namespace quirelle {

class CDlgHelp;
class PicturePreview;

// The PDF to create and to open with Play; never empty once the main dialog
// has started.
extern QString g_strPdfPath;
// The current directory when the main dialog started.
extern QString g_strStartDir;

// The program icon in all its sizes.
QIcon ProgramIcon();

// Where the dialog's choices are remembered (QSettings).
inline constexpr const char* kSettingsOrganisation = "Quirelle";
inline constexpr const char* kSettingsApplication = "Quirelle";
inline constexpr const char* kKeyGeometry = "window/geometry";
inline constexpr const char* kKeyPictureFolder = "folders/pictures";
inline constexpr const char* kKeyPdfFolder = "folders/pdf";
inline constexpr const char* kKeyPreview = "window/preview";

// System commands that the dialog gives their usual effect.
inline constexpr unsigned kScMinimize = 0xF020;
inline constexpr unsigned kScClose = 0xF060;
inline constexpr unsigned kScRestore = 0xF120;

class CQuirelleDlg : public QDialog {
    Q_OBJECT

public:
    // The services stay owned by the caller and must outlive the dialog.
    // `startPictures` (pictures and folders, relative to the current
    // directory) fill the list in place of the PdfImages folder when there
    // are any.
    CQuirelleDlg(Prompts& prompts, ImageConverter& converter, Shell& shell,
                 QWidget* parent = nullptr, const QStringList& startPictures = {});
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
    // Move the highlighted rows (or the current one) one place.
    void OnMoveUp();
    void OnMoveDown();
    // Shows or hides the preview pane beside the list.
    void OnShowPreview();
    // Page Setup: the page and conversion choices, remembered.
    void OnPageSetup();

    // A window-menu command: 0x0010 to 0x001F open the About box. The rest
    // are the window manager's and never reach the dialog; they are taken
    // here so that a caller with a system command in hand gets its usual
    // effect (close, minimise, restore).
    void OnSysCommand(unsigned nID, long lParam);

    // Enabling rules of the menu commands.
    void OnUpdateCreatePdf(CCmdUI& cmdUi) const;
    void OnUpdateNeedsCurrentItem(CCmdUI& cmdUi) const;
    void OnUpdateClearAll(CCmdUI& cmdUi) const;
    void OnUpdatePlay(CCmdUI& cmdUi) const;
    void OnUpdateMove(CCmdUI& cmdUi) const;
    void OnUpdateShowPreview(CCmdUI& cmdUi) const;

    // The message map: menu items and keys route through it.
    const CommandMap& Commands() const { return m_commands; }

    // The list's current item (the focused row), -1 when there is none.
    int CurrentItem() const;
    // The highlighted (selected) rows in list order.
    QList<int> HighlightedRows() const;

    // Drag and drop: local files and folders go before `row` (count(): at
    // the end), a folder as its readable pictures in natural name order;
    // whatever cannot be added is named in one message.
    void DropUrls(int row, const QList<QUrl>& urls);
    // The rows go, in list order, before `row` of the list as it is now
    // (count(): to the end); each keeps its highlight and the first of them
    // becomes current. Gives the rows where they are now.
    QList<int> MoveRows(QList<int> rows, int row);

    // Whether the list was changed since the dialog started.
    bool ListEdited() const { return m_bListEdited; }

    PictureList* m_listImages = nullptr;
    QStringList m_arrImagePaths;  // element i belongs to list item i
    QString m_strImageFolder;
    int m_nPortrait = 1;             // 1 portrait, 0 landscape, -1 automatic (Page Setup)
    CDlgHelp* m_pHelpDlg = nullptr;  // owned by this window
    QPushButton* m_btnOk = nullptr;
    QIcon m_hIcon;

    // While Create PDF runs, Cancel and Esc stop the job (soon, between
    // pictures) and the dialog stays. Otherwise, with a list the user
    // edited, asks before the list is lost.
    void reject() override;
    // Stops a running Create PDF; nothing when none runs.
    void CancelCreatePdf();
    bool CreatingPdf() const { return m_bCreatingPdf; }
    PicturePreview& Preview() const { return *m_preview; }

    // The page choices Create PDF uses; Page Setup and the orientation
    // buttons change them and they are remembered.
    const PageSettings& Page() const { return m_page; }
    void SetPage(const PageSettings& page);
    // Remembers the window's place and size.
    void done(int result) override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    // The close box waits while Create PDF runs.
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnInitDialog(const QStringList& startPictures);
    void BuildCommandMap();
    void LayOutForm();
    void UpdateOkButton();
    void SetRadioChecks();
    // m_nPortrait and the buttons from the page settings.
    void ShowOrientation();
    // Shared by Append and Insert: the picked paths in natural name order,
    // nothing when the dialog was cancelled.
    std::optional<std::vector<std::filesystem::path>> PickPictures();
    void RememberFolder(const std::vector<std::filesystem::path>& picked);
    void InsertPictures(int index, const std::vector<std::filesystem::path>& paths);
    // Removes the rows (in list order) from the list and the path array.
    void RemoveRows(const QList<int>& rows);
    // Ctrl+Up (-1) and Ctrl+Down (+1).
    void MoveByOne(int step);
    // Makes `row` current (-1: none) without touching the highlight.
    void SetCurrent(int row);
    void ListChanged();
    // The pictures that files and folders (named on the command line,
    // dropped, picked in the open dialog) stand for under `policy`; one
    // message names what gave none, with `refused`.
    std::vector<std::filesystem::path> TakeSources(const QStringList& sources,
                                                   const SourcePolicy& policy,
                                                   std::vector<std::string> refused = {});
    void RunAboutBox();

    std::unique_ptr<Ui::QuirelleDlg> m_ui;
    Prompts& m_prompts;
    ImageConverter& m_converter;
    Shell& m_shell;
    CommandMap m_commands;
    QMenuBar* m_menuBar = nullptr;
    bool m_bCreatingPdf = false;
    bool m_bListEdited = false;
    bool m_bPdfChosen = false;        // a Save As was answered in this run
    CancelToken* m_cancel = nullptr;  // of the running job
    PageSettings m_page;
    // The remembered folders, window geometry and page settings; declared
    // first so that it outlives the preview, which keeps a reference.
    std::unique_ptr<QSettings> m_settings;
    // The rows' status marks and the preview pane.
    std::unique_ptr<PicturePreview> m_preview;
    QProgressBar* m_progress = nullptr;
    // Geometry of the laid-out form, from which resizing moves the controls.
    QSize m_formSize;
    std::map<QWidget*, QRect> m_formGeometry;
};

}  // namespace quirelle
