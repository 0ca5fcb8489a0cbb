// The menu bar, string table and accelerator table of the main dialog, kept
// as data beside the forms so that texts and ids are defined once.
#pragma once

#include <array>
#include <string_view>

#include "res/resource_ids.h"

namespace quirelle::res {

// One line of a menu: a popup title (command 0, not a separator) starts a
// new popup; command 0 with empty text is a separator.
struct MenuLine {
    bool popup;
    int command;
    std::string_view text;  // '&' marks the mnemonic; text after '\t' is the key shown
};

inline constexpr std::array<MenuLine, 20> kMenuMain = {{
    {true, 0, "&File"},
    {false, ID_FILE_APPEND_IMAGES, "&Append  Image(s)..."},
    {false, ID_FILE_INSERT_IMAGES, "&Insert Image(s)..."},
    {false, 0, ""},
    {false, ID_FILE_DELETE_IMAGE, "&Delete Image"},
    {false, ID_FILE_CLEAR_ALL, "&Clear All"},
    {false, 0, ""},
    {false, ID_FILE_CREATE_PDF, "Create Pd&f\tOK Button "},
    {false, ID_FILE_PAGE_SETUP, "Pa&ge Setup..."},
    {false, ID_FILE_PLAY, "&Play"},
    {false, 0, ""},
    {false, ID_APP_EXIT, "E&xit\tAlt+F4"},
    {false, 0, ""},
    {false, ID_FILE_MOVE_UP, "Move &Up\tCtrl+Up"},
    {false, ID_FILE_MOVE_DOWN, "Move Do&wn\tCtrl+Down"},
    {false, ID_FILE_SHOW_PREVIEW, "Show Pre&view"},
    {true, 0, "&Help"},
    {false, ID_HELP, "Help\tF1"},
    {false, ID_APP_ABOUT, "&About Quirelle..."},
}};

inline constexpr std::string_view kStringAboutBox = "&О проекте QuirelleDlg...";

// F1, and the keys of the list: Delete removes, Ctrl+Up and Ctrl+Down move
// the highlighted rows.
struct Accelerator {
    std::string_view key;  // in QKeySequence's portable text form
    int command;
};
inline constexpr std::array<Accelerator, 4> kAcceleratorMain = {{
    {"F1", ID_HELP},
    {"Del", ID_FILE_DELETE_IMAGE},
    {"Ctrl+Up", ID_FILE_MOVE_UP},
    {"Ctrl+Down", ID_FILE_MOVE_DOWN},
}};

}  // namespace quirelle::res
