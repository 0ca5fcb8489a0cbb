// The main dialog: a view of the ordered picture list (the model holds the
// rows), the page orientation, and every command of its menus, buttons and
// keys, each a QAction made from the one command table. The help window
// asks for commands by id and they run without the enabling rules, so each
// handler is sound in any state. Pictures also arrive by drag and drop and
// from the command line; rows are reordered by dragging them, with
// Ctrl+Up and Ctrl+Down, or sorted; every change of the list can be undone.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "job/create_pdf.h"
#include "job/picture_sources.h"
#include "platform/image_converter.h"
#include "platform/prompts.h"
#include "platform/shell.h"
#include "ui/command_map.h"
#include "ui/page_settings.h"

class QAction;
class QMenuBar;
class QProgressBar;
class QSettings;
class QPushButton;
class QRadioButton;

namespace Ui {
class QuirelleDlg;
}

namespace quirelle {

class CDlgHelp;
class CreatePdfRun;
class PictureList;
class PictureListModel;
class PicturePreview;
class ThumbnailLoader;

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
inline constexpr const char* kKeyThumbnails = "window/thumbnails";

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
    // Stops a run still going and waits for it.
    ~CQuirelleDlg() override;

    // Commands (menus, buttons, keys, help window).
    void OnAppendImages();
    void OnInsertImages();
    void OnDeleteImage();
    void OnClearAll();
    // Asks where to save, then starts the job on its worker and returns;
    // CreatePdfFinished tells when it has ended.
    void OnCreatePdf();
    void OnPlay();
    void OnAppAbout();
    void OnShowHelp();
    void OnPortrait();
    void OnLandscape();
    void OnOK();
    // Move the selected rows (or the current one) one place.
    void OnMoveUp();
    void OnMoveDown();
    // Shows or hides the preview pane beside the list.
    void OnShowPreview();
    // Page Setup: the page and conversion choices, remembered.
    void OnPageSetup();
    void OnUndo();
    void OnRedo();
    // A quarter turn clockwise (right) or anticlockwise (left) of the
    // selected pictures (or the current one).
    void OnTurnRight();
    void OnTurnLeft();
    void OnSortByName();
    void OnSortByDateTaken();
    void OnSortByFileTime();
    void OnReverse();
    // Thumbnails in a grid, or names (remembered).
    void OnViewThumbnails();

    // A window-menu command: 0x0010 to 0x001F open the About box. The rest
    // are the window manager's and never reach the dialog; they are taken
    // here so that a caller with a system command in hand gets its usual
    // effect (close, minimise, restore).
    void OnSysCommand(unsigned nID, long lParam);

    // Enabling rules of the menu commands and keys.
    void OnUpdateCreatePdf(CCmdUI& cmdUi) const;
    void OnUpdateNeedsCurrentItem(CCmdUI& cmdUi) const;
    void OnUpdateClearAll(CCmdUI& cmdUi) const;
    void OnUpdatePlay(CCmdUI& cmdUi) const;
    void OnUpdateMove(CCmdUI& cmdUi) const;
    void OnUpdateShowPreview(CCmdUI& cmdUi) const;
    void OnUpdateUndo(CCmdUI& cmdUi) const;
    void OnUpdateRedo(CCmdUI& cmdUi) const;
    // Selected rows or a current one.
    void OnUpdateNeedsPicked(CCmdUI& cmdUi) const;
    void OnUpdateSort(CCmdUI& cmdUi) const;
    void OnUpdateViewThumbnails(CCmdUI& cmdUi) const;

    // The message map: menu items and keys route through it.
    const CommandMap& Commands() const { return m_commands; }
    // The action of a command of the table; null for an unknown id.
    QAction* Action(int id) const;
    // Runs a command without its enabling rule, as the help window does.
    void RunCommand(int id);

    // The pictures, in page order.
    PictureListModel& Pictures() const { return *m_pictures; }
    // The list's current item (the focused row), -1 when there is none.
    int CurrentItem() const;
    // The selected rows in list order.
    QList<int> SelectedRows() const;
    // Where the open dialog starts: the folder of the pictures picked last
    // (or the one picture's own path); never empty once started.
    const QString& ImageFolder() const { return m_strImageFolder; }

    // Whether the list was changed since the dialog started (and not all
    // undone again).
    bool ListEdited() const;

    // While Create PDF runs, Cancel and Esc stop the job (soon, between
    // pictures) and the dialog stays. Otherwise, with a list the user
    // edited, asks before the list is lost.
    void reject() override;
    // Stops a running Create PDF; nothing when none runs.
    void CancelCreatePdf();
    bool CreatingPdf() const { return m_run != nullptr; }
    PicturePreview& Preview() const { return *m_preview; }

    // The page choices Create PDF uses; Page Setup and the orientation
    // buttons change them and they are remembered.
    const PageSettings& Page() const { return m_page; }
    void SetPage(const PageSettings& page);
    // Remembers the window's place and size.
    void done(int result) override;

signals:
    // A Create PDF started by OnCreatePdf has ended, its messages shown.
    void CreatePdfFinished(CreatePdfStatus status);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    // The close box during Create PDF asks whether to stop it; the window
    // closes once it has stopped.
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnInitDialog(const QStringList& startPictures);
    void BuildCommands();
    void LayOutForm();
    void UpdateOkButton();
    // The actions' enabled and checked states from the rules.
    void UpdateCommands();
    void SetRadioChecks();
    // m_nPortrait and the buttons from the page settings.
    void ShowOrientation();
    // Shared by Append and Insert: the picked paths in natural name order,
    // nothing when the dialog was cancelled.
    std::optional<QStringList> PickPictures();
    void RememberFolder(const QStringList& picked);
    // The selected rows, else the current one.
    QList<int> PickedRows() const;
    void MoveByOne(int step);
    void ListChanged();
    void SelectAfterStep(const QList<int>& rows);
    // The pictures that files and folders (named on the command line,
    // picked in the open dialog) stand for under `policy`; one message
    // names what gave none.
    QStringList TakeSources(const QStringList& sources, const SourcePolicy& policy);
    void TellRefused(const std::vector<std::string>& refused);
    void RunAboutBox();
    void CreatePdfEnded(const CreatePdfResult& result);

    std::unique_ptr<Ui::QuirelleDlg> m_ui;
    Prompts& m_prompts;
    ImageConverter& m_converter;
    Shell& m_shell;
    CommandMap m_commands;
    std::map<int, QAction*> m_actions;
    QMenuBar* m_menuBar = nullptr;

    // The Part's members: the list (a view now, over m_pictures, which
    // holds every path once), where the open dialog starts, the
    // orientation shown by the buttons, the help window, OK, the icon.
    PictureList* m_listImages = nullptr;
    PictureListModel* m_pictures = nullptr;  // a child of the dialog
    QString m_strImageFolder;
    int m_nPortrait = 1;             // 1 portrait, 0 landscape, -1 automatic (Page Setup)
    CDlgHelp* m_pHelpDlg = nullptr;  // owned by this window
    QPushButton* m_btnOk = nullptr;
    QIcon m_hIcon;

    bool m_bPdfChosen = false;  // a Save As was answered in this run
    std::unique_ptr<CreatePdfRun> m_run;
    std::unique_ptr<QObject> m_busy;  // the controls disabled during the run
    bool m_closeWhenStopped = false;
    PageSettings m_page;
    // The remembered folders, window geometry and page settings; declared
    // first so that it outlives the preview, which keeps a reference.
    std::unique_ptr<QSettings> m_settings;
    // The rows' status marks and the preview pane.
    std::unique_ptr<PicturePreview> m_preview;
    std::unique_ptr<ThumbnailLoader> m_thumbnailLoader;  // the grid's
    QProgressBar* m_progress = nullptr;
    // Geometry of the laid-out form, from which resizing moves the controls.
    QSize m_formSize;
    std::map<QWidget*, QRect> m_formGeometry;
};

}  // namespace quirelle
