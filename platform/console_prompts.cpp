#include "platform/console_prompts.h"

#include <cstdio>
#include <ostream>

namespace quirelle {
namespace {

bool EndsPunctuated(const std::string& line) {
    const char last = line.back();
    return last == ':' || last == '.' || last == ';' || last == ',' || last == '!' || last == '?';
}

// The length of the UTF-8 sequence at `at`, or 0 when the bytes there are
// not one (overlong forms, surrogates and values past U+10FFFF included).
std::size_t Utf8Length(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    unsigned value = 0;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        value = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        value = lead & 0x0f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        value = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80)
            return 0;
        value = (value << 6) | (byte(at + i) & 0x3f);
    }
    const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
    if (overlong || (value >= 0xd800 && value <= 0xdfff) || value > 0x10ffff)
        return 0;
    return length;
}

void AppendHex(std::string& out, unsigned char byte) {
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02x", byte);
    out += hex;
}

}  // namespace

std::string EscapeControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c == '\n')
                out += "\\n";
            else if (c == '\t')
                out += "\\t";
            else if (c == '\r')
                out += "\\r";
            else if (c < 0x20 || c == 0x7f)
                AppendHex(out, c);
            else
                out += static_cast<char>(c);
            ++i;
            continue;
        }
        const std::size_t length = Utf8Length(text, i);
        // U+0080..U+009F are controls too (CSI among them).
        const bool c1 = length == 2 && c == 0xc2 && static_cast<unsigned char>(text[i + 1]) < 0xa0;
        if (length == 0 || c1) {
            for (std::size_t k = 0; k < (c1 ? 2 : 1); ++k)
                AppendHex(out, static_cast<unsigned char>(text[i + k]));
            i += c1 ? 2 : 1;
            continue;
        }
        out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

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
            // The first line is usually a heading for what follows; a later
            // one that starts with a capital is a sentence of its own, any
            // other an item of a list.
            if (EndsPunctuated(line))
                line += " ";
            else if (!joined)
                line += ": ";
            else if (c >= 'A' && c <= 'Z')
                line += ". ";
            else
                line += "; ";
            pendingBreak = false;
            joined = true;
        }
        line += c;
    }
    return line;
}

ConsolePrompts::ConsolePrompts(std::ostream& out, std::ostream& err, std::string program)
    : m_out(out), m_err(err), m_program(std::move(program)) {}

void ConsolePrompts::Line(MessageKind kind, const std::string& text) {
    if (m_beforeLine)
        m_beforeLine();
    const std::string shown = EscapeControls(OneLine(text));
    switch (kind) {
        case MessageKind::Information:
            if (m_out)
                m_out << shown << '\n' << std::flush;
            break;
        case MessageKind::Warning:
            ++m_warnings;
            if (m_err)
                m_err << m_program << ": warning: " << shown << '\n' << std::flush;
            break;
        case MessageKind::Error:
            ++m_errors;
            if (m_err)
                m_err << m_program << ": error: " << shown << '\n' << std::flush;
            break;
    }
}

void ConsolePrompts::Message(const std::string& text, MessageKind kind, const std::string&) {
    if (kind == MessageKind::Information && m_quiet)
        return;
    Line(kind, text);
}

void ConsolePrompts::ListMessage(const std::string& heading, const std::vector<std::string>& items,
                                 MessageKind kind, const std::string&) {
    if (kind == MessageKind::Information && m_quiet)
        return;
    if (!heading.empty())
        Line(kind, heading);
    // An item is one picture: a line break in its name must not start a
    // line of its own.
    for (const auto& item : items) {
        std::string line = EscapeControls(item);
        if (!line.empty() && !EndsPunctuated(line))
            line += '.';
        Line(kind, line);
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
