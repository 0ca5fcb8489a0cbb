#include "cli/cli_options.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/decode/picture_formats.h"
#include "platform/message_texts.h"
#include "platform/recognise/ocr_languages.h"

namespace quirelle {
namespace {

constexpr unsigned kMaxThreads = 256;
constexpr std::uint64_t kMaxMemoryMb = std::uint64_t{1} << 30;  // a petabyte: surely a typo

// The sentence `text` with the pointer to the help before its full stop.
CliParse Usage(std::string text) {
    CliParse parse;
    parse.action = CliParse::Action::BadUsage;
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    parse.text = std::move(text) + " (see quirelle-cli --help).";
    return parse;
}

// A whole number in [low, high], and nothing else.
bool ParseWhole(const std::string& text, std::uint64_t low, std::uint64_t high,
                std::uint64_t& value) {
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && stop == end && value >= low && value <= high;
}

// `text` in lines of at most 78 columns, each starting with `indent`.
std::string Wrapped(const std::string& text, const std::string& indent) {
    constexpr std::size_t kWidth = 78;
    std::string out;
    std::string line = indent;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(start, end - start);
        if (line.size() > indent.size() && line.size() + 1 + word.size() > kWidth) {
            out += line + "\n";
            line = indent;
        }
        if (line.size() > indent.size())
            line += ' ';
        line += word;
        start = end + 1;
    }
    return out + line + "\n";
}

struct Option {
    const char* longName;
    char shortName;     // 0: none
    const char* value;  // the value's name in the help; null: a switch
    const char* help;
    // Stores the value (or the switch); returns what is wrong, or empty.
    std::function<std::string(const std::string& value, CliOptions& options)> apply;
};

// The option, the value given and what the option accepts, in one
// sentence; `accepted` is a clause ("it takes ...", a layout's reason).
std::string Refused(const char* option, const std::string& value, const std::string& accepted) {
    return std::string("--") + option + " does not take '" + value + "': " + accepted + ".";
}

// Options in the order given, with their values.
using GivenOptions = std::vector<std::pair<const Option*, std::string>>;

// A layout the options make together that cannot be used: refused as a
// value of the option it comes from, its figures in the unit that option
// was given in.
std::string LayoutRefused(const LayoutProblem& problem, const GivenOptions& given) {
    const char* option = problem.kind == LayoutProblem::Kind::PaperSide ? "page-size" : "margin";
    std::string value;
    for (const auto& [known, text] : given) {
        if (std::string_view(known->longName) == option)
            value = text;
    }
    LengthUnit unit = LengthUnit::Pt;
    PageLayout scratch;
    double points = 0;
    if (problem.kind == LayoutProblem::Kind::PaperSide)
        ParsePaper(value, scratch, &unit);
    else
        ParseLength(value, points, &unit);
    return Refused(option, value, ReasonText(LayoutReason(problem, unit), MessageLayout::Line));
}

const std::vector<Option>& Options() {
    static const std::vector<Option> options = {
        {"output", 'o', "file",
         "Write the PDF to this file, replaced only once the document is complete. A dash "
         "(-o -) writes it to standard output, which then carries nothing else.",
         [](const std::string& value, CliOptions& o) -> std::string {
             if (value.empty())
                 return "-o was given an empty name: name the PDF to write.";
             if (!o.output.empty() || o.toStandardOutput)
                 return "-o was given more than once: name one PDF.";
             if (value == "-")
                 o.toStandardOutput = true;
             else
                 o.output = value;
             return {};
         }},
        {"page-size", 0, "classic|a3|a4|a5|letter|legal|tabloid|picture|WxH",
         "Paper: classic (8.6 x 11.3 in), a3, a4, a5, letter, legal, tabloid, picture (each "
         "page the size of its picture), or a size WxH such as 210x297mm (units pt, mm, cm, "
         "in; no unit: pt). Default: classic.",
         [](const std::string& value, CliOptions& o) -> std::string {
             return ParsePaper(value, o.layout)
                        ? std::string()
                        : Refused("page-size", value,
                                  "use classic, a3, a4, a5, letter, legal, tabloid, picture, or "
                                  "WIDTHxHEIGHT with a unit pt, mm, cm or in (for example "
                                  "210x297mm)");
         }},
        {"orientation", 0, "portrait|landscape|auto",
         "Page orientation; auto turns each page to suit its picture. Default: portrait.",
         [](const std::string& value, CliOptions& o) -> std::string {
             return ParseOrientation(value, o.layout.orientation)
                        ? std::string()
                        : Refused("orientation", value, "use portrait, landscape or auto");
         }},
        {"landscape", 'l', nullptr, "Landscape pages: the same as --orientation landscape.",
         [](const std::string&, CliOptions& o) -> std::string {
             o.layout.orientation = PageOrientation::Landscape;
             return {};
         }},
        {"fit", 0, "stretch|fit|fill|none",
         "How a picture meets its page: stretched over the whole page, fitted inside it, "
         "filling it (cut at the edges), or at its own size. Default: stretch.",
         [](const std::string& value, CliOptions& o) -> std::string {
             return ParseFit(value, o.layout.fit)
                        ? std::string()
                        : Refused("fit", value, "use stretch, fit, fill or none");
         }},
        {"margin", 0, "length",
         "Blank border on every side for fit, fill and none, such as 10mm or 0.5in (no unit: "
         "pt). Default: 0.",
         [](const std::string& value, CliOptions& o) -> std::string {
             return ParseLength(value, o.layout.marginPt)
                        ? std::string()
                        : Refused("margin", value,
                                  "use a number of 0 or more with an optional unit pt, mm, cm or "
                                  "in (for example 10mm or 0.5in; no unit means points)");
         }},
        {"rotate", 0, "90|180|270",
         "Turn every page clockwise by this many degrees, on top of the turn a photo's own "
         "orientation asks for. A JPEG kept as it is keeps its bytes. Default: 0.",
         [](const std::string& value, CliOptions& o) -> std::string {
             for (int turns = 0; turns < 4; ++turns) {
                 if (value == std::to_string(turns * 90)) {
                     o.quarterTurns = turns;
                     return {};
                 }
             }
             return Refused("rotate", value, "it takes 90, 180 or 270 (degrees clockwise)");
         }},
        {"compression", 0, "auto|jpeg|lossless",
         "How pictures that are not kept as they are get stored: auto by what they hold "
         "(two colours as 1-bit Group 4, a palette's worth of colours or a picture under 64 "
         "pixels a side without loss, photographs as JPEG), jpeg every one as JPEG (no "
         "Group 4 TIFF kept either), lossless nothing lost (two colours as 1-bit Group 4, the "
         "rest with Flate). JPEGs and Group 4 TIFF pages a PDF holds go in as they are. "
         "Default: auto.",
         [](const std::string& value, CliOptions& o) -> std::string {
             const std::pair<const char*, Compression> words[] = {
                 {"auto", Compression::Auto},
                 {"jpeg", Compression::Jpeg},
                 {"lossless", Compression::Lossless}};
             for (const auto& [word, compression] : words) {
                 if (value == word) {
                     o.compression = compression;
                     return {};
                 }
             }
             return Refused("compression", value, "it takes auto, jpeg or lossless");
         }},
        {"lossless", 0, nullptr, "The same as --compression lossless.",
         [](const std::string&, CliOptions& o) -> std::string {
             o.compression = Compression::Lossless;
             return {};
         }},
        {"quality", 0, "1-100", "JPEG quality of converted pictures, 1 to 100. Default: 75.",
         [](const std::string& value, CliOptions& o) -> std::string {
             std::uint64_t quality = 0;
             if (!ParseWhole(value, 1, 100, quality))
                 return Refused("quality", value, "it takes a whole number from 1 to 100");
             o.quality = static_cast<int>(quality);
             return {};
         }},
        {"all-frames", 0, nullptr,
         "Every page of a multi-page TIFF and every frame of an animated GIF or WebP gets its "
         "own page. Default: the first only.",
         [](const std::string&, CliOptions& o) -> std::string {
             o.allFrames = true;
             return {};
         }},
        {"ocr", 0, "lang[+lang...]",
         "Make the text searchable: recognise the text of every page (OCR) in these Tesseract "
         "languages, such as eng or deu+eng, and lay it invisibly over the picture, which stays "
         "as it is. Each language comes with its Debian package tesseract-ocr-LANG "
         "(tesseract-ocr-eng, tesseract-ocr-deu, ...). Default: no OCR.",
         [](const std::string& value, CliOptions& o) -> std::string {
             std::string error;
             if (!ParseLanguages(value, o.ocrLanguages, error))
                 return Refused("ocr", value, error);
             return {};
         }},
        {"no-upright", 0, nullptr,
         "With --ocr, leave a page whose text lies sideways or upside down as it is. Default: "
         "such a page is turned upright by its text (with the orientation data of "
         "tesseract-ocr-osd), losslessly, its text with it.",
         [](const std::string&, CliOptions& o) -> std::string {
             o.turnUpright = false;
             return {};
         }},
        {"title", 0, "text", "The document's title. Default: none.",
         [](const std::string& value, CliOptions& o) -> std::string {
             o.info.title = value;
             return {};
         }},
        {"author", 0, "text", "The document's author. Default: none.",
         [](const std::string& value, CliOptions& o) -> std::string {
             o.info.author = value;
             return {};
         }},
        {"subject", 0, "text", "The document's subject. Default: none.",
         [](const std::string& value, CliOptions& o) -> std::string {
             o.info.subject = value;
             return {};
         }},
        {"keywords", 0, "text", "The document's keywords. Default: none.",
         [](const std::string& value, CliOptions& o) -> std::string {
             o.info.keywords = value;
             return {};
         }},
        {"date", 0, "when",
         "The document's creation date, in UTC: now, YYYY-MM-DD, YYYY-MM-DDTHH:MM or "
         "YYYY-MM-DDTHH:MM:SS. Default: none, so that the same pictures give the same PDF.",
         [](const std::string& value, CliOptions& o) -> std::string {
             return ParseDocumentDate(value, o.info.date)
                        ? std::string()
                        : Refused("date", value,
                                  "it takes now, YYYY-MM-DD, YYYY-MM-DDTHH:MM or "
                                  "YYYY-MM-DDTHH:MM:SS");
         }},
        {"threads", 'j', "n",
         "Convert pictures on this many threads; 0 is one per core. Default: 0.",
         [](const std::string& value, CliOptions& o) -> std::string {
             std::uint64_t count = 0;
             if (!ParseWhole(value, 0, kMaxThreads, count)) {
                 return Refused("threads", value,
                                "it takes a whole number from 0 to " + std::to_string(kMaxThreads));
             }
             o.threads = static_cast<unsigned>(count);
             return {};
         }},
        {"memory", 0, "megabytes",
         "Memory the conversions may hold at once, in megabytes; 0 is half of the memory "
         "available, within 256 to 1024. A picture that needs more than the budget is "
         "converted alone. Default: 0.",
         [](const std::string& value, CliOptions& o) -> std::string {
             std::uint64_t megabytes = 0;
             if (!ParseWhole(value, 0, kMaxMemoryMb, megabytes))
                 return Refused("memory", value, "it takes a whole number of megabytes");
             o.memoryBudget = megabytes << 20;
             return {};
         }},
        {"quiet", 'q', nullptr, "No confirmation and no progress bar; only problems are told.",
         [](const std::string&, CliOptions& o) -> std::string {
             o.quiet = true;
             return {};
         }},
        {"verbose", 0, nullptr,
         "Also name the files of a folder that were skipped as not pictures.",
         [](const std::string&, CliOptions& o) -> std::string {
             o.verbose = true;
             return {};
         }},
        {"help", 'h', nullptr, "Show this help.", nullptr},
        {"version", 'v', nullptr, "Show the version.", nullptr},
    };
    return options;
}

const Option* FindLong(std::string_view name) {
    for (const Option& option : Options()) {
        if (name == option.longName)
            return &option;
    }
    return nullptr;
}

const Option* FindShort(char name) {
    for (const Option& option : Options()) {
        if (option.shortName != 0 && option.shortName == name)
            return &option;
    }
    return nullptr;
}

// Help and version win over any mistake elsewhere, as users expect.
CliParse Special(const Option& option) {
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

bool ParseDocumentDate(const std::string& text, std::string& pdfDate) {
    std::tm when{};
    if (text == "now") {
        const std::time_t now = std::time(nullptr);
        if (!gmtime_r(&now, &when))
            return false;
    } else {
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
        int used = 0;
        const int fields = std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &year, &month, &day, &used);
        if (fields != 3 || used != 10)
            return false;
        if (text.size() > 10) {
            int more = 0;
            if (text.size() == 16) {
                if (std::sscanf(text.c_str() + 10, "T%2d:%2d%n", &hour, &minute, &more) != 2)
                    return false;
            } else if (std::sscanf(text.c_str() + 10, "T%2d:%2d:%2d%n", &hour, &minute, &second,
                                   &more) != 3) {
                return false;
            }
            if (10 + static_cast<std::size_t>(more) != text.size())
                return false;
        }
        static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        if (year < 1 || month < 1 || month > 12 || day < 1 || day > kDays[month - 1] ||
            (month == 2 && day == 29 && !leap) || hour > 23 || minute > 59 || second > 59 ||
            hour < 0 || minute < 0 || second < 0) {
            return false;
        }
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
    std::string text =
        "Usage: quirelle-cli [options] -o OUTPUT.pdf PICTURE|FOLDER...\n"
        "Makes one PDF of the given pictures, one picture per page, in the order given.\n"
        "A folder stands for the pictures in it, in natural name order (2.png before\n"
        "10.png).\n"
        "\n"
        "Options:\n";
    for (const Option& option : Options()) {
        std::string head = "  ";
        head += option.shortName != 0 ? std::string("-") + option.shortName + ", " : "    ";
        head += std::string("--") + option.longName;
        if (option.value)
            head += std::string(" <") + option.value + ">";
        text += head + "\n" + Wrapped(option.help, "        ");
    }
    // The table of formats, a row a line: its name, then its extensions.
    text +=
        "\nPictures a folder is searched for (by extension, any case); a picture\n"
        "named on its own is read by its content, whatever its name:\n";
    std::size_t widest = 0;
    for (const PictureFormat& format : PictureFormats())
        widest = std::max(widest, format.name.size());
    for (const PictureFormat& format : PictureFormats()) {
        std::string line = "  " + std::string(format.name);
        line.append(widest + 2 - format.name.size(), ' ');
        for (std::string_view extension : format.extensions)
            line += std::string(extension) + " ";
        line.pop_back();
        text += line + "\n";
    }
    text +=
        "\nEvery picture left out or damaged is named on standard error, one line each.\n"
        "Exit status:\n"
        "  0    the PDF was written and every picture has its page\n"
        "  1    the PDF was written, but some pictures were left out or are damaged\n"
        "  2    bad usage, or no PDF was written (an existing OUTPUT is kept)\n"
        "  129, 130, 143  stopped by SIGHUP, SIGINT or SIGTERM; nothing was written\n";
    return text;
}

CliParse ParseCliArguments(const std::vector<std::string>& arguments) {
    CliParse parse;
    CliOptions& options = parse.options;
    GivenOptions given;
    bool onlyNames = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (onlyNames || argument.size() < 2 || argument[0] != '-') {
            if (argument.empty())
                return Usage("An empty picture name was given.");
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
            if (hasAttached)
                return attached;
            if (i + 1 >= arguments.size()) {
                parse.text = "Missing value after '" + spelled + "'.";
                return std::nullopt;
            }
            return arguments[++i];
        };
        if (argument[1] == '-') {
            const std::size_t equals = argument.find('=');
            const std::string name =
                argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            const Option* option = FindLong(name);
            if (!option)
                return Usage("Unknown option '--" + name + "'.");
            if (!option->apply)
                return Special(*option);
            if (!option->value) {
                if (equals != std::string::npos)
                    return Usage("--" + name + " takes no value.");
                given.emplace_back(option, std::string());
                continue;
            }
            auto value = takeValue(equals == std::string::npos ? "" : argument.substr(equals + 1),
                                   equals != std::string::npos, "--" + name);
            if (!value)
                return Usage(parse.text);
            given.emplace_back(option, *value);
            continue;
        }
        // Short switches may be joined ("-lq"); one that takes a value
        // takes the rest of the argument, or the next one.
        for (std::size_t at = 1; at < argument.size(); ++at) {
            const Option* option = FindShort(argument[at]);
            if (!option)
                return Usage(std::string("Unknown option '-") + argument[at] + "'.");
            if (!option->apply)
                return Special(*option);
            if (!option->value) {
                given.emplace_back(option, std::string());
                continue;
            }
            auto value = takeValue(argument.substr(at + 1), at + 1 < argument.size(),
                                   std::string("-") + argument[at]);
            if (!value)
                return Usage(parse.text);
            given.emplace_back(option, *value);
            break;
        }
    }
    for (const auto& [option, value] : given) {
        if (std::string problem = option->apply(value, options); !problem.empty())
            return Usage(problem);
    }
    if (const LayoutProblem problem = CheckLayout(options.layout); !problem.ok())
        return Usage(LayoutRefused(problem, given));
    if (options.output.empty() && !options.toStandardOutput)
        return Usage("No output given: name the PDF to write with -o OUTPUT.pdf.");
    if (options.inputs.empty())
        return Usage("No pictures given: name pictures or folders after -o OUTPUT.pdf.");
    parse.action = CliParse::Action::Run;
    return parse;
}

}  // namespace quirelle
