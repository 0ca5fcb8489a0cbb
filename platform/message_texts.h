// The words of every message and reason (message.h): one table, in English
// as the source of the translations, laid out by each front end in the
// user's language (Qt's translators, installed by the program):
//
//   Box   the message box: a fixed heading ("PDF Saved in File:\n") and
//         its subject on lines of their own, then the sentences, the
//         advice on a line of its own; the items one a line.
//   Line  the console: the same words on one line, fields with control
//         characters and bytes that are not UTF-8 made visible.
//
// Fields are named in braces in the texts ("{file}", "{reason}"); counts
// are %n, so that each language chooses its own plural forms.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/message.h"

namespace quirelle {

enum class MessageLayout { Box, Line };

struct MessageText {
    std::string caption;             // the box's title; empty: the program's name
    std::string text;                // the message itself
    std::vector<std::string> items;  // one line per item, in order
};

MessageText LayOutMessage(const Message& message, MessageLayout layout);

// "cannot be read: the file is missing": the end of a sentence that starts
// with the file's name.
std::string ReasonText(const Reason& reason, MessageLayout layout = MessageLayout::Box);

// The text with every byte a terminal could act on made visible: control
// characters as \n, \t, \r or \xHH (ESC is \x1b), C1 controls and bytes
// that are not UTF-8 as \xHH. Printable text, UTF-8 included, is kept.
std::string EscapeControls(std::string_view text);

// `text` with each {name} of `fields` replaced by its value; other braces
// stay as they are. For the front ends' own texts, written the same way.
std::string FillFields(const std::string& text,
                       std::initializer_list<std::pair<std::string_view, std::string>> fields);

// Translation of one of the program's own texts that has a count: the
// plural form of the current translation, or the English one (`singular`
// for 1) when there is none. %n becomes the count.
std::string TranslateCount(const char* context, const char* plural, const char* singular,
                           long long count);

}  // namespace quirelle
