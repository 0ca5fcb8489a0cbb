// The options of quirelle-cli, one row each: its names, the value it takes,
// its help and what it stores. The parser, the --help text, and through it
// the manual page and the bash completion, are all read from this table.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/cli_options.h"

namespace quirelle {

// Stores `value` in the options; returns what is wrong with it as a
// clause for the user ("--quality does not take '0': ..."), or nothing.
using ApplyOption = std::function<std::string(const std::string& value, CliOptions& options)>;

struct Option {
    const char* longName;
    const char* shortNames;  // each letter a short name ("vV"); "" for none
    const char* value;       // the value's name in the help; null: a switch
    const char* help;        // English, marked for translation
    ApplyOption apply;       // null: --help and --version, which end the parse
};

const std::vector<Option>& Options();

// The translation of one of the command line's own texts (context
// "CliOptions"), as UTF-8.
std::string CliText(const char* text);

// "a, b or c", translated.
std::string Alternatives(const std::vector<std::string>& words);

// "--option does not take 'value': accepted", translated.
std::string Refused(const char* option, const std::string& value, const std::string& accepted);

}  // namespace quirelle
