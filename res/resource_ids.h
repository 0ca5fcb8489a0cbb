// Numeric ids of the dialogs, controls, commands and resources. The forms
// carry the same names as object names; code looks controls up by name and
// routes commands by these numbers.
#pragma once

namespace quirelle::res {

// Dialog templates, menu, strings, icon, accelerators.
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDS_ABOUTBOX = 101;
inline constexpr int IDD_QUIRELLE_DIALOG = 102;
inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int IDR_MENU_MAIN = 129;
inline constexpr int IDD_DLG_HELP = 133;
inline constexpr int IDR_ACCELERATOR = 134;

// Standard buttons.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// Controls of the main dialog.
inline constexpr int IDC_LIST_IMAGES = 1001;
inline constexpr int IDC_PROGRESS = 1004;
inline constexpr int IDC_RADIO_PORTRAIT = 1018;
inline constexpr int IDC_RADIO_LANDSCAPE = 1019;
inline constexpr int IDC_PREVIEW = 1020;

// Controls of the help window.
inline constexpr int IDC_LIST_COMMANDS = 1001;
inline constexpr int IDC_STATIC_HEADER = 1006;

// Controls of the About box.
inline constexpr int IDC_LINK_ARTICLE = 1000;
inline constexpr int IDC_LINK_WEBSITE = 1003;
inline constexpr int IDC_LINK_LICENCE = 1005;

// Menu commands.
inline constexpr int ID_FILE_APPEND_IMAGES = 32771;
inline constexpr int ID_FILE_PLAY = 32772;
inline constexpr int ID_FILE_INSERT_IMAGES = 32775;
inline constexpr int ID_FILE_CREATE_PDF = 32776;
inline constexpr int ID_FILE_DELETE_IMAGE = 32777;
inline constexpr int ID_FILE_CLEAR_ALL = 32778;
inline constexpr int ID_FILE_PAGE_SETUP = 32779;
inline constexpr int ID_FILE_MOVE_UP = 32780;
inline constexpr int ID_FILE_MOVE_DOWN = 32781;
inline constexpr int ID_FILE_SHOW_PREVIEW = 32782;
inline constexpr int ID_EDIT_UNDO = 32783;
inline constexpr int ID_EDIT_REDO = 32784;
inline constexpr int ID_EDIT_TURN_RIGHT = 32785;
inline constexpr int ID_EDIT_TURN_LEFT = 32786;
inline constexpr int ID_EDIT_SORT_NAME = 32787;
inline constexpr int ID_EDIT_SORT_DATE_TAKEN = 32788;
inline constexpr int ID_EDIT_SORT_FILE_TIME = 32789;
inline constexpr int ID_EDIT_REVERSE = 32790;
inline constexpr int ID_VIEW_THUMBNAILS = 32791;
inline constexpr int ID_APP_ABOUT = 57664;
inline constexpr int ID_APP_EXIT = 57665;
inline constexpr int ID_HELP = 57670;

// The About item of the window's context menu (a system command: only the
// upper twelve bits count).
inline constexpr unsigned IDM_ABOUTBOX = 0x0010;

}  // namespace quirelle::res
