/*
 * Builds the help window's rows from the fixed g_helpEntries and then from the dialog commands
 * that carry help texts. A fixed entry is translated whole and split at its colon, while its
 * command is looked up in the untranslated text, because the keywords are matched in English. A
 * command of 0 marks a row that runs nothing.
 */
#include "ui/help_entries.h"

#include <QCoreApplication>

#include "platform/qt_paths.h"
#include "res/resource_ids.h"
#include "ui/dialog_commands.h"

namespace quirelle {

namespace {

QString WithoutTrailingBlanks(std::string_view text) {
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return FromUtf8(text);
}

}  // namespace

int HelpKeywordCommand(const QString& control) {
    // "Apout" is tried before "Help": the About row's text holds both.
    static const std::pair<const char*, int> kKeywords[] = {
        {"Append", res::ID_FILE_APPEND_IMAGES},
        {"Insert", res::ID_FILE_INSERT_IMAGES},
        {"Delete", res::ID_FILE_DELETE_IMAGE},
        {"Clear", res::ID_FILE_CLEAR_ALL},
        {"Create", res::ID_FILE_CREATE_PDF},
        {"Play", res::ID_FILE_PLAY},
        {"Exit", res::ID_APP_EXIT},
        {"Apout", res::ID_APP_ABOUT},
        {"Help", res::ID_HELP},
        {"Portrait", res::IDC_RADIO_PORTRAIT},
        {"Landscape", res::IDC_RADIO_LANDSCAPE},
    };
    for (const auto& [keyword, command] : kKeywords)
        if (control.contains(QLatin1String(keyword), Qt::CaseSensitive))
            return command;
    return 0;
}

std::vector<HelpRow> HelpRows() {
    std::vector<HelpRow> rows;
    // The empty last entry is what stops this loop; without it the index would run past the array.
    for (std::size_t i = 0; !g_helpEntries[i].empty(); ++i) {
        const std::string entry(g_helpEntries[i]);
        const QString shown = QCoreApplication::translate("CDlgHelp", entry.c_str());
        HelpRow row = SplitHelpEntry(shown.toStdString());
        // Only column 0 is searched: the action of the 'Portrait' row contains "Create", which
        // comes earlier in the keyword list and would win.
        row.command = HelpKeywordCommand(SplitHelpEntry(entry).control);
        rows.push_back(row);
    }
    for (const DialogCommand& command : DialogCommands())
        if (command.helpControl)
            rows.push_back({QCoreApplication::translate("CQuirelleDlg", command.helpControl),
                            QCoreApplication::translate("CQuirelleDlg", command.helpAction),
                            command.id});
    return rows;
}

HelpRow SplitHelpEntry(std::string_view entry) {
    const auto colon = entry.find(':');
    if (colon == std::string_view::npos)
        return {WithoutTrailingBlanks(entry), QString()};
    // "File->Play     :Start PDF Created" becomes "File->Play" and "Start PDF Created".
    return {WithoutTrailingBlanks(entry.substr(0, colon)),
            WithoutTrailingBlanks(entry.substr(colon + 1))};
}

}  // namespace quirelle
