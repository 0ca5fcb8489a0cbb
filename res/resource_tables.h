// The menu bar, string table and accelerator table of the main dialog, kept
// as data beside the forms so that texts and ids are defined once. The
// texts are English (or as they have always been) and marked for
// translation; the dialog shows them in the user's language.
#pragma once

#include <QtGlobal>

#include <array>
#include <string_view>

#include "res/resource_ids.h"

namespace quirelle::res {

// One line of a menu: a popup title (command 0, not a separator) starts a
// new popup; command 0 with empty text is a separator; any other line is
// the command of that id, with the text of its entry in the command table.
struct MenuLine {
    bool popup;
    int command;
    std::string_view text;  // popup titles only; '&' marks the mnemonic
};

inline constexpr MenuLine kMenuMain[] = {
    {true, 0, QT_TRANSLATE_NOOP("CQuirelleDlg", "&File")},
    {false, ID_FILE_APPEND_IMAGES, {}},
    {false, ID_FILE_INSERT_IMAGES, {}},
    {false, 0, {}},
    {false, ID_FILE_DELETE_IMAGE, {}},
    {false, ID_FILE_CLEAR_ALL, {}},
    {false, 0, {}},
    {false, ID_FILE_CREATE_PDF, {}},
    {false, ID_FILE_PAGE_SETUP, {}},
    {false, ID_FILE_PLAY, {}},
    {false, 0, {}},
    {false, ID_APP_EXIT, {}},
    {true, 0, QT_TRANSLATE_NOOP("CQuirelleDlg", "&Edit")},
    {false, ID_EDIT_UNDO, {}},
    {false, ID_EDIT_REDO, {}},
    {false, 0, {}},
    {false, ID_EDIT_TURN_RIGHT, {}},
    {false, ID_EDIT_TURN_LEFT, {}},
    {false, 0, {}},
    {false, ID_FILE_MOVE_UP, {}},
    {false, ID_FILE_MOVE_DOWN, {}},
    {false, 0, {}},
    {false, ID_EDIT_SORT_NAME, {}},
    {false, ID_EDIT_SORT_DATE_TAKEN, {}},
    {false, ID_EDIT_SORT_FILE_TIME, {}},
    {false, ID_EDIT_REVERSE, {}},
    {true, 0, QT_TRANSLATE_NOOP("CQuirelleDlg", "&View")},
    {false, ID_VIEW_THUMBNAILS, {}},
    {false, ID_FILE_SHOW_PREVIEW, {}},
    {true, 0, QT_TRANSLATE_NOOP("CQuirelleDlg", "&Help")},
    {false, ID_HELP, {}},
    {false, ID_APP_ABOUT, {}},
};

// The system menu's entry for the About box (translated in context
// "CQuirelleDlg", as the menus are).
inline constexpr const char* kStringAboutBox =
    QT_TRANSLATE_NOOP("CQuirelleDlg", "&О проекте QuirelleDlg...");

}  // namespace quirelle::res
