// Everything the program tells or asks the user goes through Prompts: the
// dialog installs one on Qt widgets, quirelle-cli one on the console, tests a
// scripted one that answers dialogs and records every text.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/message.h"

namespace quirelle {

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

    // A message of the job or a front end (an id with its fields), laid
    // out in the Prompts' own form and language: a modal box with an OK
    // button, a line on the console. A box shows no MessageKind::Detail.
    virtual void Report(const Message& message) = 0;

    // A text the caller has put in words itself (already translated), in
    // a box with an OK button. An empty caption means the program's name.
    virtual void Tell(const std::string& text, MessageKind kind,
                      const std::string& caption = {}) = 0;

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
