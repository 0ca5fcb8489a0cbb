// Everything the program tells or asks the user goes through Prompts: the
// dialog installs one on Qt widgets, quirelle-cli one on the console, tests a
// scripted one that answers dialogs and records every text.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quirelle {

enum class MessageKind {
    Information,  // a confirmation (information icon)
    Warning,      // something was left out; the job went on
    Error,        // the job or command could not do its work
};

struct FileFilter {
    std::string description;            // "pdf Files"
    std::vector<std::string> patterns;  // {"*.pdf"}
};

struct SaveDialogOptions {
    std::filesystem::path initialPath;  // full path: the dialog opens in its folder
    std::string defaultSuffix;          // added when the typed name has none
    std::vector<FileFilter> filters;    // the first one is preselected
};

struct OpenDialogOptions {
    std::vector<FileFilter> filters;  // the first one is preselected
    std::filesystem::path folder;     // where the dialog opens; empty: the current directory
};

class Prompts {
public:
    virtual ~Prompts() = default;

    // A modal message box with an OK button. An empty caption means the
    // program's name.
    virtual void Message(const std::string& text, MessageKind kind,
                         const std::string& caption = {}) = 0;

    // A message about several items (pictures and what became of them):
    // `heading` says what happened, each item is one line. The dialog may
    // show the first few and the rest on request; the console prints one
    // line per item. By default: one Message of the heading and the items.
    virtual void ListMessage(const std::string& heading, const std::vector<std::string>& items,
                             MessageKind kind, const std::string& caption = {}) {
        std::string text = heading;
        for (const auto& item : items)
            text += "\n" + item;
        Message(text, kind, caption);
    }

    // Save As with overwrite confirmation. Nothing when cancelled.
    virtual std::optional<std::filesystem::path> AskSavePath(const SaveDialogOptions& options) = 0;

    // Open of one or several existing files: full paths in the order the
    // dialog shows them. Nothing when cancelled.
    virtual std::optional<std::vector<std::filesystem::path>> AskOpenPaths(
        const OpenDialogOptions& options) = 0;

    // A question with Yes and No (No preselected); true for Yes. Where no
    // one can be asked, the action goes ahead.
    virtual bool Confirm(const std::string& question, const std::string& caption = {}) {
        (void)question;
        (void)caption;
        return true;
    }
};

}  // namespace quirelle
