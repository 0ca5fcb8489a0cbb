/*
 * Holds the constant table of the dialog's commands and gives it out whole or entry by entry. The
 * texts are stored untranslated, only marked for translation, so whoever shows one has to
 * translate it in the context "CQuirelleDlg", as HelpRows does for the help columns. The key shown
 * in a menu text and the keys that run the command are separate strings: Exit shows Alt+F4 but
 * lists no keys, while Delete Image lists "Del" and shows none. A change of shortcut therefore
 * means editing both, and for later commands the key named in helpControl too.
 */
#include "ui/dialog_commands.h"

#include <QtGlobal>

#include "res/resource_ids.h"
#include "ui/quirelle_dlg.h"

namespace quirelle {

namespace {

using D = CQuirelleDlg;
using namespace res;

// The menu texts of the first commands are the program's own since its
// first version and stay as they are; the help rows of the commands that
// came later follow the first eleven in this order.
const DialogCommand kCommands[] = {
    {ID_FILE_APPEND_IMAGES, QT_TRANSLATE_NOOP("CQuirelleDlg", "&Append  Image(s)..."), "",
     &D::OnAppendImages, nullptr, nullptr, nullptr},
    {ID_FILE_INSERT_IMAGES, QT_TRANSLATE_NOOP("CQuirelleDlg", "&Insert Image(s)..."), "",
     &D::OnInsertImages, &D::OnUpdateNeedsCurrentItem, nullptr, nullptr},
    {ID_FILE_DELETE_IMAGE, QT_TRANSLATE_NOOP("CQuirelleDlg", "&Delete Image"), "Del",
     &D::OnDeleteImage, &D::OnUpdateNeedsCurrentItem, nullptr, nullptr},
    {ID_FILE_CLEAR_ALL, QT_TRANSLATE_NOOP("CQuirelleDlg", "&Clear All"), "", &D::OnClearAll,
     &D::OnUpdateClearAll, nullptr, nullptr},
    {ID_FILE_CREATE_PDF, QT_TRANSLATE_NOOP("CQuirelleDlg", "Create Pd&f\tOK Button "), "",
     &D::OnCreatePdf, &D::OnUpdateCreatePdf, nullptr, nullptr},
    {ID_FILE_PLAY, QT_TRANSLATE_NOOP("CQuirelleDlg", "&Play"), "", &D::OnPlay, &D::OnUpdatePlay,
     nullptr, nullptr},
    {ID_APP_EXIT, QT_TRANSLATE_NOOP("CQuirelleDlg", "E&xit\tAlt+F4"), "", nullptr, nullptr, nullptr,
     nullptr},
    {ID_HELP, QT_TRANSLATE_NOOP("CQuirelleDlg", "Help\tF1"), "F1", &D::OnShowHelp, nullptr, nullptr,
     nullptr},
    {ID_APP_ABOUT, QT_TRANSLATE_NOOP("CQuirelleDlg", "&About Quirelle..."), "", &D::OnAppAbout,
     nullptr, nullptr, nullptr},
    {IDC_RADIO_PORTRAIT, nullptr, "", &D::OnPortrait, nullptr, nullptr, nullptr},
    {IDC_RADIO_LANDSCAPE, nullptr, "", &D::OnLandscape, nullptr, nullptr, nullptr},
    {IDOK, nullptr, "", &D::OnOK, nullptr, nullptr, nullptr},

    {ID_FILE_PAGE_SETUP, QT_TRANSLATE_NOOP("CQuirelleDlg", "Pa&ge Setup..."), "", &D::OnPageSetup,
     nullptr, QT_TRANSLATE_NOOP("CQuirelleDlg", "File->Page Setup..."),
     QT_TRANSLATE_NOOP("CQuirelleDlg", "Paper, Fit, Margin, Quality, Title and Author")},
    {ID_EDIT_UNDO, QT_TRANSLATE_NOOP("CQuirelleDlg", "&Undo\tCtrl+Z"), "Ctrl+Z", &D::OnUndo,
     &D::OnUpdateUndo, QT_TRANSLATE_NOOP("CQuirelleDlg", "Edit->Undo  (Ctrl+Z)"),
     QT_TRANSLATE_NOOP("CQuirelleDlg", "Undo the Last Change of the List")},
    {ID_EDIT_REDO, QT_TRANSLATE_NOOP("CQuirelleDlg", "&Redo\tCtrl+Shift+Z"), "Ctrl+Shift+Z; Ctrl+Y",
     &D::OnRedo, &D::OnUpdateRedo,
     QT_TRANSLATE_NOOP("CQuirelleDlg", "Edit->Redo  (Ctrl+Shift+Z, Ctrl+Y)"),
     QT_TRANSLATE_NOOP("CQuirelleDlg", "Redo the Change Undone")},
    {ID_EDIT_TURN_RIGHT, QT_TRANSLATE_NOOP("CQuirelleDlg", "Turn &Right\tCtrl+R"), "Ctrl+R",
     &D::OnTurnRight, &D::OnUpdateNeedsPicked,
     QT_TRANSLATE_NOOP("CQuirelleDlg", "Edit->Turn Right  (Ctrl+R)"),
     QT_TRANSLATE_NOOP("CQuirelleDlg", "Turn Selected Images a Quarter Clockwise")},
    {ID_EDIT_TURN_LEFT, QT_TRANSLATE_NOOP("CQuirelleDlg", "Turn &Left\tCtrl+Shift+R"),
     "Ctrl+Shift+R", &D::OnTurnLeft, &D::OnUpdateNeedsPicked,
     QT_TRANSLATE_NOOP("CQuirelleDlg", "Edit->Turn Left  (Ctrl+Shift+R)"),
     QT_TRANSLATE_NOOP("CQuirelleDlg", "Turn Selected Images a Quarter Anticlockwise")},
    {ID_FILE_MOVE_UP, QT_TRANSLATE_NOOP("CQuirelleDlg", "Move &Up\tCtrl+Up"), "Ctrl+Up",
     &D::OnMoveUp, &D::OnUpdateMove, QT_TRANSLATE_NOOP("CQuirelleDlg", "Edit->Move Up  (Ctrl+Up)"),
     QT_TRANSLATE_NOOP("CQuirelleDlg", "Move Selected Images One Place Up")},
    {ID_FILE_MOVE_DOWN, QT_TRANSLATE_NOOP("CQuirelleDlg", "Move Do&wn\tCtrl+Down"), "Ctrl+Down",
     &D::OnMoveDown, &D::OnUpdateMove,
     QT_TRANSLATE_NOOP("CQuirelleDlg", "Edit->Move Down  (Ctrl+Down)"),
     QT_TRANSLATE_NOOP("CQuirelleDlg", "Move Selected Images One Place Down")},
    {ID_EDIT_SORT_NAME, QT_TRANSLATE_NOOP("CQuirelleDlg", "Sort by &Name"), "", &D::OnSortByName,
     &D::OnUpdateSort, QT_TRANSLATE_NOOP("CQuirelleDlg", "Edit->Sort by Name"),
     QT_TRANSLATE_NOOP("CQuirelleDlg", "Sort Images by File Name, 2 before 10")},
    {ID_EDIT_SORT_DATE_TAKEN, QT_TRANSLATE_NOOP("CQuirelleDlg", "Sort by &Date Taken"), "",
     &D::OnSortByDateTaken, &D::OnUpdateSort,
     QT_TRANSLATE_NOOP("CQuirelleDlg", "Edit->Sort by Date Taken"),
     QT_TRANSLATE_NOOP("CQuirelleDlg", "Sort Images by When the Photo Was Taken")},
    {ID_EDIT_SORT_FILE_TIME, QT_TRANSLATE_NOOP("CQuirelleDlg", "Sort by File &Time"), "",
     &D::OnSortByFileTime, &D::OnUpdateSort,
     QT_TRANSLATE_NOOP("CQuirelleDlg", "Edit->Sort by File Time"),
     QT_TRANSLATE_NOOP("CQuirelleDlg", "Sort Images by When Their Files Were Saved")},
    {ID_EDIT_REVERSE, QT_TRANSLATE_NOOP("CQuirelleDlg", "Re&verse Order"), "", &D::OnReverse,
     &D::OnUpdateSort, QT_TRANSLATE_NOOP("CQuirelleDlg", "Edit->Reverse Order"),
     QT_TRANSLATE_NOOP("CQuirelleDlg", "Put the Images in the Opposite Order")},
    {ID_VIEW_THUMBNAILS, QT_TRANSLATE_NOOP("CQuirelleDlg", "&Thumbnails"), "", &D::OnViewThumbnails,
     &D::OnUpdateViewThumbnails, QT_TRANSLATE_NOOP("CQuirelleDlg", "View->Thumbnails"),
     QT_TRANSLATE_NOOP("CQuirelleDlg", "Show Images as Thumbnails or as Names")},
    {ID_FILE_SHOW_PREVIEW, QT_TRANSLATE_NOOP("CQuirelleDlg", "Show Pre&view"), "",
     &D::OnShowPreview, &D::OnUpdateShowPreview,
     QT_TRANSLATE_NOOP("CQuirelleDlg", "View->Show Preview"),
     QT_TRANSLATE_NOOP("CQuirelleDlg", "Show or Hide the Page as It Will Look")},
};

}  // namespace

// The span views the static array itself, so nothing is copied and pointers to its entries stay
// valid after the call. The order of the entries matters to HelpRows, which adds a row for each
// one whose helpControl is set: 13 rows, from Page Setup to Show Preview, after the 11 of
// g_helpEntries, 24 in all. It tests helpControl alone before reading helpAction, so the two are
// set or left null together. The IDOK entry has neither help texts nor a keyword in
// HelpKeywordCommand, and so gets no row.
std::span<const DialogCommand> DialogCommands() {
    return kCommands;
}

// Scans the table from the top and returns the first entry with this id; ID_EDIT_UNDO, for
// instance, is met at the fourteenth entry. Ids have to be unique, since a second entry with the
// same id would never be found here, though DialogCommands would still list it. An entry that is
// found can have null members: ID_APP_EXIT has no run, and IDC_RADIO_PORTRAIT has no text and no
// rule, so test each before using it.
const DialogCommand* FindDialogCommand(int id) {
    // Taken by reference because the address of the entry is returned; a copy made by the loop
    // would be gone by then.
    for (const DialogCommand& command : kCommands)
        if (command.id == id)
            return &command;
    // An unknown id is no error here, so the caller has to test for null.
    return nullptr;
}

}  // namespace quirelle
