// The Prompts of quirelle-cli: every message becomes one line on the
// console, so that scripts can read the output line by line.
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/prompts.h"

namespace quirelle {

class ConsolePrompts : public Prompts {
public:
    // Warnings and errors go to `err` as "<program>: warning: ..." and
    // "<program>: error: ..."; information goes to `out` unless quiet.
    ConsolePrompts(std::ostream& out, std::ostream& err, std::string program = "quirelle-cli");

    void SetQuiet(bool quiet) { m_quiet = quiet; }
    // The answer of every Save As: the path given on the command line.
    void SetSavePath(std::filesystem::path path) { m_savePath = std::move(path); }
    // Called before any line is written, e.g. to clear a progress bar.
    void SetBeforeLine(std::function<void()> hook) { m_beforeLine = std::move(hook); }

    void Message(const std::string& text, MessageKind kind,
                 const std::string& caption = {}) override;
    // The heading, then one line per item, each with the kind's prefix,
    // so that a script sees every picture named on its own line.
    void ListMessage(const std::string& heading, const std::vector<std::string>& items,
                     MessageKind kind, const std::string& caption = {}) override;
    std::optional<std::filesystem::path> AskSavePath(const SaveDialogOptions& options) override;
    // A console has no picture browser: always nothing.
    std::optional<std::vector<std::filesystem::path>> AskOpenPaths(
        const OpenDialogOptions& options) override;

    int warningCount() const { return m_warnings; }
    int errorCount() const { return m_errors; }

private:
    // Writes one line; a stream that failed (a closed pipe: EPIPE) is not
    // written to again, and the run goes on.
    void Line(MessageKind kind, const std::string& text);

    std::ostream& m_out;
    std::ostream& m_err;
    std::string m_program;
    bool m_quiet = false;
    std::optional<std::filesystem::path> m_savePath;
    std::function<void()> m_beforeLine;
    int m_warnings = 0;
    int m_errors = 0;
};

// The text with every byte a terminal could act on made visible: control
// characters as \n, \t, \r or \xHH (ESC is \x1b), C1 controls and bytes
// that are not UTF-8 as \xHH. Printable text, UTF-8 included, is kept.
std::string EscapeControls(std::string_view text);

// A message text as one line: the first line break inside it becomes ": ",
// later ones "; ", and any break after punctuation a space; breaks at the
// start and end are dropped.
std::string OneLine(const std::string& text);

}  // namespace quirelle
