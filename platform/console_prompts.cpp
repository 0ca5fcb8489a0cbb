/*
 * Turns messages into flushed console lines and counts the problems among them. Report and Tell
 * ask Shows whether the kind is wanted, then pass each line to Line, which runs the hook, picks
 * the stream and prefix and updates the counters. Questions are answered without asking anyone:
 * with the save path set beforehand, or with nothing.
 */
#include "platform/console_prompts.h"

#include <QCoreApplication>

#include <ostream>

namespace quirelle {
namespace {

// The words before a problem's line, as other command-line tools put them.
constexpr const char* kWarning = QT_TRANSLATE_NOOP("ConsolePrompts", "warning: ");
constexpr const char* kError = QT_TRANSLATE_NOOP("ConsolePrompts", "error: ");

// The prefixes above are only marked for translation; the lookup happens here, at each use, with
// the translators installed by then.
std::string Translated(const char* text) {
    return QCoreApplication::translate("ConsolePrompts", text).toStdString();
}

}  // namespace

ConsolePrompts::ConsolePrompts(std::ostream& out, std::ostream& err, std::string program)
    : m_out(out), m_err(err), m_program(std::move(program)) {}

bool ConsolePrompts::Shows(MessageKind kind) const {
    if (kind == MessageKind::Information)
        return !m_quiet;
    if (kind == MessageKind::Detail)
        return m_verbose;
    // Warnings and errors ignore both flags, so quiet does not lower the counts kept in Line.
    return true;
}

void ConsolePrompts::Line(MessageKind kind, const std::string& text) {
    if (m_beforeLine)
        m_beforeLine();
    switch (kind) {
        case MessageKind::Information:
            if (m_out)
                m_out << text << '\n' << std::flush;
            break;
        case MessageKind::Detail:
            if (m_err)
                m_err << m_program << ": " << text << '\n' << std::flush;
            break;
        case MessageKind::Warning:
            // Counted per line, even when the stream has failed: a warning with a text and two
            // items adds three.
            ++m_warnings;
            if (m_err)
                m_err << m_program << ": " << Translated(kWarning) << text << '\n' << std::flush;
            break;
        case MessageKind::Error:
            ++m_errors;
            if (m_err)
                m_err << m_program << ": " << Translated(kError) << text << '\n' << std::flush;
            break;
    }
}

void ConsolePrompts::Report(const Message& message) {
    if (!Shows(message.kind))
        return;
    const MessageText laid = LayOutMessage(message, MessageLayout::Line);
    if (!laid.text.empty())
        Line(message.kind, laid.text);
    for (std::string item : laid.items) {
        if (!item.empty() && item.back() != '.')
            item += '.';
        Line(message.kind, item);
    }
}

void ConsolePrompts::Tell(const std::string& text, MessageKind kind, const std::string&) {
    if (Shows(kind))
        Line(kind, EscapeControls(text));
}

std::optional<std::filesystem::path> ConsolePrompts::AskSavePath(const SaveDialogOptions&) {
    // Empty until SetSavePath is called, which the caller sees as no path given.
    return m_savePath;
}

std::optional<std::vector<std::filesystem::path>> ConsolePrompts::AskOpenPaths(
    const OpenDialogOptions&) {
    return std::nullopt;
}

}  // namespace quirelle
