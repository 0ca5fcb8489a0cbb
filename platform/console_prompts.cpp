#include "platform/console_prompts.h"

#include <ostream>

namespace quirelle {

std::string OneLine(const std::string& text) {
    std::string line;
    line.reserve(text.size());
    bool pendingBreak = false;
    bool joined = false;
    for (char c : text) {
        if (c == '\n' || c == '\r') {
            pendingBreak = !line.empty();
            continue;
        }
        if (pendingBreak) {
            const char last = line.back();
            const bool punctuated = last == ':' || last == '.' || last == ';' || last == ',' ||
                                    last == '!' || last == '?';
            // The first line is usually a heading for what follows; later
            // ones are items of a list.
            line += punctuated ? " " : joined ? "; " : ": ";
            pendingBreak = false;
            joined = true;
        }
        line += c;
    }
    return line;
}

ConsolePrompts::ConsolePrompts(std::ostream& out, std::ostream& err, std::string program)
    : m_out(out), m_err(err), m_program(std::move(program)) {}

void ConsolePrompts::Message(const std::string& text, MessageKind kind, const std::string&) {
    if (kind == MessageKind::Information && m_quiet)
        return;
    if (m_beforeLine)
        m_beforeLine();
    switch (kind) {
        case MessageKind::Information:
            m_out << OneLine(text) << '\n' << std::flush;
            break;
        case MessageKind::Warning:
            ++m_warnings;
            m_err << m_program << ": warning: " << OneLine(text) << '\n' << std::flush;
            break;
        case MessageKind::Error:
            ++m_errors;
            m_err << m_program << ": error: " << OneLine(text) << '\n' << std::flush;
            break;
    }
}

std::optional<std::filesystem::path> ConsolePrompts::AskSavePath(const SaveDialogOptions&) {
    return m_savePath;
}

std::optional<std::vector<std::filesystem::path>> ConsolePrompts::AskOpenPaths(
    const OpenDialogOptions&) {
    return std::nullopt;
}

}  // namespace quirelle
