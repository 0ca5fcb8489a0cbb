// Every command of the main dialog in one table: its id, its menu text
// (with the key shown after a tab), the keys that run it, the handler, the
// rule that says when the menus and keys may run it, and, for the commands
// added after the help window's first eleven rows, the row that help shows
// for it. The dialog makes one QAction of each entry; the menus, the keys
// and the help window's rows all run the commands through those.
#pragma once

#include <span>

#include "ui/command_map.h"

namespace quirelle {

class CQuirelleDlg;

struct DialogCommand {
    int id;
    const char* text;  // in the dialog's translation context
    const char* keys;  // QKeySequence's portable text, several divided by "; "; empty: none
    void (CQuirelleDlg::*run)();                // null: the application handles it (Exit)
    void (CQuirelleDlg::*rule)(CCmdUI&) const;  // null: always enabled
    const char* helpControl;  // the help row's two columns; null: one of the first eleven
    const char* helpAction;
};

std::span<const DialogCommand> DialogCommands();
const DialogCommand* FindDialogCommand(int id);

}  // namespace quirelle
