/*
 * Turns the command line into a CliParse, which holds either the options of a run or a text to
 * show and the action that goes with it. One walk over the arguments looks each option up in the
 * option table and lets its apply function fill in CliOptions, while the first mistake is kept
 * until the end. Checks that need the whole line, such as paper against margin, an output and some
 * input, follow only when no option was refused. The help is built from the same option table, so
 * the two agree on names and values.
 */
#include "cli/cli_options.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string_view>

#include "cli/option_table.h"
#include "platform/decode/picture_formats.h"
#include "platform/message_texts.h"

namespace quirelle {
namespace {

// What is wrong, with the pointer to the help.
CliParse Usage(const std::string& problem) {
    CliParse parse;
    parse.action = CliParse::Action::BadUsage;
    // The bracket and the full stop come from this sentence, so problem texts are written without
    // a stop of their own.
    parse.text =
        FillFields(CliText(QT_TRANSLATE_NOOP("CliOptions", "{problem} (see quirelle-cli --help).")),
                   {{"problem", problem}});
    return parse;
}

// The columns UTF-8 text takes on a terminal: one a character.
std::size_t Columns(const std::string& text) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are left out of the count: "é" is the
    // two bytes C3 A9 and counts as one.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xc0) != 0x80; }));
}

// `text` in lines of at most 78 columns, each starting with `indent`.
std::string Wrapped(const std::string& text, const std::string& indent) {
    // Lines break at spaces only, so a word too wide for a line stands uncut on one of its own.
    constexpr std::size_t kWidth = 78;
    std::string out;
    std::string line = indent;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(start, end - start);
        // A line longer than its indent already holds a word. The 1 is the space before the next:
        // with 70 columns used, a word of 7 still fits (78) and one of 8 starts a new line.
        if (line.size() > indent.size() && Columns(line) + 1 + Columns(word) > kWidth) {
            out += line + "\n";
            line = indent;
        }
        if (line.size() > indent.size())
            line += ' ';
        line += word;
        // After the last word this is one past the end of the text, which ends the loop.
        start = end + 1;
    }
    // The loop puts out a line only when the next word overflows it, so the last one is still
    // waiting here.
    return out + line + "\n";
}

// Options in the order given, with their values.
using GivenOptions = std::vector<std::pair<const Option*, std::string>>;

// A layout the options make together that cannot be used: refused as a
// value of the option it comes from, its figures in the unit that option
// was given in.
std::string LayoutRefused(const LayoutProblem& problem, const GivenOptions& given) {
    // Every kind other than PaperSide is blamed on the margin.
    const char* option = problem.kind == LayoutProblem::Kind::PaperSide ? "page-size" : "margin";
    // The loop has no break, so an option given twice is quoted with its last value.
    std::string value;
    for (const auto& [known, text] : given) {
        if (std::string_view(known->longName) == option)
            value = text;
    }
    // The value is parsed a second time only to learn its unit; the layout and the points that
    // come with it are dropped. It was accepted once already, as the layout is checked only when
    // no option was refused.
    LengthUnit unit = LengthUnit::Pt;
    PageLayout scratch;
    double points = 0;
    if (problem.kind == LayoutProblem::Kind::PaperSide)
        ParsePaper(value, scratch, &unit);
    else
        ParseLength(value, points, &unit);
    return Refused(option, value, ReasonText(LayoutReason(problem, unit), MessageLayout::Line));
}

// The option a long name stands for: its own, or the one option whose
// name it starts; `problem` says why there is none.
const Option* FindLong(std::string_view name, std::string& problem) {
    // The result points into the table behind Options() and is kept for the whole parse, so that
    // table has to stay in place.
    std::vector<const Option*> starting;
    for (const Option& option : Options()) {
        // An exact name wins at once, even if it is also the start of a longer one; otherwise such
        // an option could never be reached.
        if (name == option.longName)
            return &option;
        // "--=x" leaves an empty name, which would be the start of every option; it is reported as
        // unknown instead.
        if (!name.empty() && std::string_view(option.longName).starts_with(name))
            starting.push_back(&option);
    }
    if (starting.size() == 1)
        return starting.front();
    const std::string spelled = "--" + std::string(name);
    if (starting.empty()) {
        problem = FillFields(CliText(QT_TRANSLATE_NOOP("CliOptions", "Unknown option '{option}'")),
                             {{"option", spelled}});
        return nullptr;
    }
    std::vector<std::string> names;
    for (const Option* option : starting)
        names.push_back(std::string("--") + option->longName);
    const std::string candidates = Alternatives(names);
    problem =
        FillFields(CliText(QT_TRANSLATE_NOOP("CliOptions",
                                             "The option '{option}' is ambiguous: it could be "
                                             "{candidates}")),
                   {{"option", spelled}, {"candidates", candidates}});
    return nullptr;
}

// Each character of shortNames is a name by itself, so one option can have several. Short names
// are not shortened further, and the first match in the table counts.
const Option* FindShort(char name) {
    for (const Option& option : Options()) {
        if (name != 0 && std::string_view(option.shortNames).find(name) != std::string_view::npos)
            return &option;
    }
    return nullptr;
}

// Help and version win over any mistake elsewhere, as users expect.
CliParse Special(const Option& option) {
    // Reached for options without an apply function. Any of them not called "help" is answered
    // with the version, so a third such option needs a branch here.
    CliParse parse;
    if (std::string_view(option.longName) == "help") {
        parse.action = CliParse::Action::ShowHelp;
        parse.text = CliHelpText();
    } else {
        parse.action = CliParse::Action::ShowVersion;
        parse.text = "quirelle-cli " QUIRELLE_VERSION "\n";
    }
    return parse;
}

}  // namespace

// Takes "now", a date, or a date with THH:MM or THH:MM:SS, and reads the time as UTC:
// "2024-02-29T08:05" becomes "D:20240229080500Z". On failure pdfDate is left as it was.
bool ParseDocumentDate(const std::string& text, std::string& pdfDate) {
    std::tm when{};
    if (text == "now") {
        const std::time_t now = std::time(nullptr);
        // UTC rather than local time, to agree with the Z written at the end.
        if (!gmtime_r(&now, &when))
            return false;
    } else {
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
        int used = 0;
        // %n stores how many characters were read and is not counted among the fields. "2024-2-9"
        // gives three fields but only 8 characters, so it is refused.
        const int fields = std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &year, &month, &day, &used);
        if (fields != 3 || used != 10)
            return false;
        if (text.size() > 10) {
            int more = 0;
            // 16 characters are the date's 10 and "THH:MM"; the seconds then stay 0. Any other
            // length must bring seconds.
            if (text.size() == 16) {
                if (std::sscanf(text.c_str() + 10, "T%2d:%2d%n", &hour, &minute, &more) != 2)
                    return false;
            } else if (std::sscanf(text.c_str() + 10, "T%2d:%2d:%2d%n", &hour, &minute, &second,
                                   &more) != 3) {
                return false;
            }
            // Refuses text left over after the time: in "2024-02-29T08:05:09Z" the scan ends at 10
            // + 9 = 19 of 20 characters.
            if (10 + static_cast<std::size_t>(more) != text.size())
                return false;
        }
        // February has 29 here, and the leap test below takes the day back in other years: 2000
        // has it, 1900 does not.
        static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        // The month's range is tested before the day's, which keeps the index into kDays between 0
        // and 11.
        if (year < 1 || month < 1 || month > 12 || day < 1 || day > kDays[month - 1] ||
            (month == 2 && day == 29 && !leap) || hour > 23 || minute > 59 || second > 59 ||
            hour < 0 || minute < 0 || second < 0) {
            return false;
        }
        // std::tm counts years from 1900 and months from 0. The print below undoes both, so that
        // "now" and a given date share it.
        when.tm_year = year - 1900;
        when.tm_mon = month - 1;
        when.tm_mday = day;
        when.tm_hour = hour;
        when.tm_min = minute;
        when.tm_sec = second;
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "D:%04d%02d%02d%02d%02d%02dZ", when.tm_year + 1900,
                  when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
    pdfDate = buffer;
    return true;
}

std::string CliHelpText() {
    std::string text = CliText(
        QT_TRANSLATE_NOOP("CliOptions",
                          "Usage: quirelle-cli [options] -o OUTPUT.pdf PICTURE|FOLDER...\n"
                          "Makes one PDF of the given pictures, one picture per page, in the order "
                          "given.\nA folder stands for the pictures in it, in natural name order "
                          "(2.png before\n10.png). Long options may be shortened to any start no "
                          "other option shares.\n"));
    text += "\n" + CliText(QT_TRANSLATE_NOOP("CliOptions", "Options:")) + "\n";
    for (const Option& option : Options()) {
        std::string head = "  ";
        for (const char* name = option.shortNames; *name; ++name)
            head += std::string("-") + *name + ", ";
        // Four blanks take the place of "-x, ", so long names line up with those of options that
        // have one short name.
        if (!*option.shortNames)
            head += "    ";
        head += std::string("--") + option.longName;
        if (option.value)
            head += std::string(" <") + option.value + ">";
        text += head + "\n" + Wrapped(CliText(option.help), "        ");
    }
    // The table of formats, a row a line: its name, then its extensions.
    text += "\n" + CliText(QT_TRANSLATE_NOOP(
                       "CliOptions",
                       "Pictures a folder is searched for (by extension, any case); a "
                       "picture\nnamed on its own is read by its content, whatever its "
                       "name:\n"));
    std::size_t widest = 0;
    for (const PictureFormat& format : PictureFormats())
        widest = std::max(widest, format.name.size());
    for (const PictureFormat& format : PictureFormats()) {
        std::string line = "  " + std::string(format.name);
        // The subtraction is unsigned, so widest must already cover every format; the gap is then
        // at least 2 blanks.
        line.append(widest + 2 - format.name.size(), ' ');
        for (std::string_view extension : format.extensions)
            line += std::string(extension) + " ";
        // Drops the blank after the last extension.
        line.pop_back();
        text += line + "\n";
    }
    text += "\n" + CliText(QT_TRANSLATE_NOOP(
                       "CliOptions",
                       "Every picture left out or damaged is named on standard error, one line "
                       "each.\nExit status:\n"
                       "  0    the PDF was written and every picture has its page\n"
                       "  1    the PDF was written, but some pictures were left out or are "
                       "damaged\n"
                       "  2    bad usage, or no PDF was written (an existing OUTPUT is kept)\n"
                       "  129, 130, 143  stopped by SIGHUP, SIGINT or SIGTERM; nothing was "
                       "written\n"));
    return text;
}

// Mistakes do not stop the walk, but help and version return from within it and drop whatever was
// noted before.
CliParse ParseCliArguments(const std::vector<std::string>& arguments) {
    CliParse parse;
    CliOptions& options = parse.options;
    GivenOptions given;
    // The first mistake, told once the whole line is read: --help and
    // --version anywhere win over it.
    std::string problem;
    // An empty text means no mistake, so the result of every apply can be passed in unchecked.
    const auto note = [&](std::string text) {
        if (problem.empty())
            problem = std::move(text);
    };
    // Values are recorded along with their options because a layout problem, found only at the
    // end, has to quote them.
    const auto store = [&](const Option* option, const std::string& value) {
        given.emplace_back(option, value);
        note(option->apply(value, options));
    };
    bool onlyNames = false;
    // Argument 0 is the program's own name.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // The length test sends "" and "-" this way too, and makes argument[1] below valid. After
        // "--" a lone "-" is a picture name like any other, while an empty one is still a mistake.
        if (onlyNames || argument.size() < 2 || argument[0] != '-') {
            if (argument.empty())
                note(CliText(QT_TRANSLATE_NOOP("CliOptions", "An empty picture name was given")));
            else if (argument == "-" && !onlyNames)
                note(CliText(
                    QT_TRANSLATE_NOOP("CliOptions",
                                      "A lone '-' names no picture: read names from standard "
                                      "input with --files-from -, or write ./- for a file "
                                      "named -")));
            else
                options.inputs.emplace_back(argument);
            continue;
        }
        if (argument == "--") {
            onlyNames = true;
            continue;
        }
        // The value of an option that takes one: attached, or the next argument.
        auto takeValue = [&](std::string attached, bool hasAttached,
                             const std::string& spelled) -> std::optional<std::string> {
            // Whether a value is attached is passed apart from its text: "--margin=" has an empty
            // value and must not swallow the next argument.
            if (hasAttached)
                return attached;
            if (i + 1 >= arguments.size()) {
                note(FillFields(
                    CliText(QT_TRANSLATE_NOOP("CliOptions", "Missing value after '{option}'")),
                    {{"option", spelled}}));
                return std::nullopt;
            }
            // Moves the outer walk past the value, which is taken even if it starts with a dash.
            // That makes "--files-from -" work, and "-o --help" names an output instead of asking
            // for help.
            return arguments[++i];
        };
        if (argument[1] == '-') {
            // Only the first "=" divides: "--margin=a=b" has the name "margin" and the value
            // "a=b".
            const std::size_t equals = argument.find('=');
            const std::string name =
                argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            std::string unknown;
            const Option* option = FindLong(name, unknown);
            if (!option) {
                note(unknown);
                continue;
            }
            // Comes before the value checks, so "--help=x" still shows the help.
            if (!option->apply)
                return Special(*option);
            // Messages use the full name, even when a shortened one was typed.
            const std::string spelled = std::string("--") + option->longName;
            if (!option->value) {
                if (equals != std::string::npos)
                    note(FillFields(
                        CliText(QT_TRANSLATE_NOOP("CliOptions", "{option} takes no value")),
                        {{"option", spelled}}));
                else
                    store(option, {});
                continue;
            }
            auto value = takeValue(equals == std::string::npos ? "" : argument.substr(equals + 1),
                                   equals != std::string::npos, spelled);
            if (value)
                store(option, *value);
            continue;
        }
        // Short switches may be joined ("-lq"); one that takes a value
        // takes the rest of the argument, or the next one.
        for (std::size_t at = 1; at < argument.size(); ++at) {
            // With "-ofile.pdf" the value is "file.pdf". An "=" is not split off here, so
            // "-o=x.pdf" gives "=x.pdf".
            const Option* option = FindShort(argument[at]);
            if (!option) {
                note(FillFields(
                    CliText(QT_TRANSLATE_NOOP("CliOptions", "Unknown option '{option}'")),
                    {{"option", std::string("-") + argument[at]}}));
                // Without knowing the option, the rest could be switches or its value, so it is
                // left unread.
                break;
            }
            if (!option->apply)
                return Special(*option);
            if (!option->value) {
                store(option, {});
                continue;
            }
            auto value = takeValue(argument.substr(at + 1), at + 1 < argument.size(),
                                   std::string("-") + argument[at]);
            if (value)
                store(option, *value);
            // The value used up the rest of the argument, so no letters are left to read as
            // switches.
            break;
        }
    }
    if (!problem.empty())
        return Usage(problem);
    // Paper and margins may come in any order, so they can be judged together only after the last
    // argument.
    if (const LayoutProblem layout = CheckLayout(options.layout); !layout.ok())
        return Usage(LayoutRefused(layout, given));
    if (options.output.empty() && !options.toStandardOutput)
        return Usage(CliText(QT_TRANSLATE_NOOP("CliOptions",
                                               "No output given: name the PDF to write with -o "
                                               "OUTPUT.pdf")));
    if (options.inputs.empty() && options.lists.empty())
        return Usage(
            CliText(QT_TRANSLATE_NOOP("CliOptions",
                                      "No pictures given: name pictures or folders after -o "
                                      "OUTPUT.pdf, or a list of them with --files-from")));
    // Set only here, so Run means that every check above has passed.
    parse.action = CliParse::Action::Run;
    return parse;
}

}  // namespace quirelle
