// The help window's table: each entry is the control's text, blanks, one
// ':' and what the command does. The entries are the source texts of their
// translations (context "CDlgHelp"), which keep that shape.
#pragma once

#include <QString>
#include <QtGlobal>
#include <array>
#include <string_view>
#include <vector>

namespace quirelle {

inline constexpr std::array<std::string_view, 12> g_helpEntries = {
    QT_TRANSLATE_NOOP("CDlgHelp", "File->Append  Image(s)... :Append  Image(s) to List Box"),
    QT_TRANSLATE_NOOP(
        "CDlgHelp",
        "File->Insert  Image(s)...            :Insert  Image(s) into List Box before Selection"),
    QT_TRANSLATE_NOOP("CDlgHelp",
                      "File->Delete  Image                 :Delete  Image Selected from List Box"),
    QT_TRANSLATE_NOOP("CDlgHelp", "File->Clear All    :Clear All Images from List Box"),
    QT_TRANSLATE_NOOP(
        "CDlgHelp", "File->Create PDF file  (OK Button)    :Create PDF from Images from List Box"),
    QT_TRANSLATE_NOOP("CDlgHelp", "File->Play     :Start PDF Created"),
    QT_TRANSLATE_NOOP("CDlgHelp", "File->Exit (Alt + F4)   :Exit Prog"),
    QT_TRANSLATE_NOOP("CDlgHelp", "Help->Help  (F1)          :This Help"),
    QT_TRANSLATE_NOOP("CDlgHelp", "Help->Apout Quirelle        :About Box"),
    QT_TRANSLATE_NOOP("CDlgHelp", "Button 'Portrait'     :PDF Prfomance to Create as Portrait"),
    QT_TRANSLATE_NOOP("CDlgHelp", "Button 'Landscape'     :PDF Prfomance to Create as Landscape"),
    "",  // ends the table
};

// Entries are split in a 256-character buffer.
inline constexpr std::size_t kHelpEntryLimit = 255;
static_assert([] {
    for (auto entry : g_helpEntries)
        if (entry.size() > kHelpEntryLimit)
            return false;
    return true;
}());

struct HelpRow {
    QString control;  // column 0, in the user's language
    QString action;   // column 1
    int command = 0;  // the command the row runs
};

// Column 0 is the text before the first ':', column 1 everything after it
// (a further ':' stays); trailing blanks (U+0020 only) are cut from both.
HelpRow SplitHelpEntry(std::string_view entry);

// The command the text of a row's column 0 names: the first keyword of the
// help table ("Append", ..., "Apout" before "Help", ...) found in it,
// case-sensitive; 0 when none is.
int HelpKeywordCommand(const QString& control);

// Every row of the help window: the eleven entries of the table, then a
// row for each command of the dialog's command table added since, in its
// order. The first eleven run the command their keyword names in the
// table's own text, whatever language the row is shown in.
std::vector<HelpRow> HelpRows();

}  // namespace quirelle
