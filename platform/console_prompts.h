// The Prompts of quirelle-cli: every message becomes one line on the
// console, so that scripts can read the output line by line.
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "platform/message_texts.h"
#include "platform/prompts.h"

namespace quirelle {

class ConsolePrompts : public Prompts {
public:
    // Warnings and errors go to `err` as "<program>: warning: ..." and
    // "<program>: error: ..."; details, when verbose, as "<program>: ...";
    // information goes to `out` unless quiet.
    ConsolePrompts(std::ostream& out, std::ostream& err, std::string program = "quirelle-cli");

    void SetQuiet(bool quiet) { m_quiet = quiet; }
    // Details (MessageKind::Detail) are shown only when verbose.
    void SetVerbose(bool verbose) { m_verbose = verbose; }
    // The answer of every Save As: the path given on the command line.
    void SetSavePath(std::filesystem::path path) { m_savePath = std::move(path); }
    // Called before any line is written, e.g. to clear a progress bar.
    void SetBeforeLine(std::function<void()> hook) { m_beforeLine = std::move(hook); }

    // The message on one line, then one line per item, each with the
    // kind's prefix, so that a script sees every picture on its own line.
    void Report(const Message& message) override;
    // A text of the caller's own, on one line (escaped).
    void Tell(const std::string& text, MessageKind kind, const std::string& caption = {}) override;
    std::optional<std::filesystem::path> AskSavePath(const SaveDialogOptions& options) override;
    // A console has no picture browser: always nothing.
    std::optional<std::vector<std::filesystem::path>> AskOpenPaths(
        const OpenDialogOptions& options) override;

    int warningCount() const { return m_warnings; }
    int errorCount() const { return m_errors; }

private:
    bool Shows(MessageKind kind) const;
    // Writes one line; a stream that failed (a closed pipe: EPIPE) is not
    // written to again, and the run goes on.
    void Line(MessageKind kind, const std::string& text);

    std::ostream& m_out;
    std::ostream& m_err;
    std::string m_program;
    bool m_quiet = false;
    bool m_verbose = false;
    std::optional<std::filesystem::path> m_savePath;
    std::function<void()> m_beforeLine;
    int m_warnings = 0;
    int m_errors = 0;
};

}  // namespace quirelle
