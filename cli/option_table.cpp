/*
 * Builds the rows of the option table and the functions that check and store each value. Binders
 * such as Whole and OneOf return a closure that writes into the CliOptions it is handed and gives
 * back an empty string, or stores nothing and gives back the refusal. Options with rules of their
 * own have a named function or a lambda of the same signature. The closures keep no state between
 * calls: what an earlier option did, such as a first -o, is read from the CliOptions itself. Table
 * texts are only marked for translation, while refusals are translated as they are made.
 */
#include "cli/option_table.h"

#include <QCoreApplication>

#include <charconv>
#include <functional>
#include <string_view>
#include <utility>

#include "platform/message_texts.h"
#include "platform/recognise/ocr_languages.h"

namespace quirelle {
namespace {

constexpr std::uint64_t kMaxThreads = 256;
// Counted in megabytes: 2^30 of them at 2^20 bytes each make 2^50 bytes, so the multiplication in
// Whole stays well inside 64 bits.
constexpr std::uint64_t kMaxMemoryMb = std::uint64_t{1} << 30;  // a petabyte: surely a typo

// A whole number in [low, high], and nothing else.
bool ParseWhole(const std::string& text, std::uint64_t low, std::uint64_t high,
                std::uint64_t& value) {
    const char* end = text.data() + text.size();
    // from_chars skips no spaces and takes no plus sign, nor a minus sign for an unsigned type. A
    // number too large for 64 bits comes back as an error instead of wrapping round, and stop
    // falls short of end when something follows the digits, as in "75x".
    auto [stop, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && stop == end && value >= low && value <= high;
}

// Folds only A to Z, whatever the locale, so "GREY" equals "grey" while bytes outside ASCII have
// to match exactly.
bool SameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// The binders below make most rows of the table one line: each takes the
// place the value goes to, as a member of CliOptions or a function that
// gives it, and refuses a value it cannot store with what it takes.

// A switch: sets the flag.
template <typename Place>
ApplyOption Switch(Place place) {
    // std::invoke takes either kind of place: a pointer to member such as &CliOptions::quiet, or a
    // function that returns a reference into the options. The value argument is ignored, as a
    // switch has none.
    return [place](const std::string&, CliOptions& o) -> std::string {
        std::invoke(place, o) = true;
        return {};
    };
}

// A whole number from `low` to `high`, stored times `scale`; a refusal
// says the range, or `accepted` when given.
template <typename Place>
ApplyOption Whole(const char* option, Place place, std::uint64_t low, std::uint64_t high,
                  std::uint64_t scale = 1, const char* accepted = nullptr) {
    // The closure copies the pointers option and accepted, not their text, so both must live as
    // long as the table. String literals do.
    return [=](const std::string& value, CliOptions& o) -> std::string {
        std::uint64_t number = 0;
        if (!ParseWhole(value, low, high, number)) {
            if (accepted)
                return Refused(option, value, CliText(accepted));
            return Refused(
                option, value,
                FillFields(CliText(QT_TRANSLATE_NOOP("CliOptions",
                                                     "it takes a whole number from {low} "
                                                     "to {high}")),
                           {{"low", std::to_string(low)}, {"high", std::to_string(high)}}));
        }
        // The reference is to the field itself, so the cast below picks the field's own type: int
        // for quality, unsigned for threads, std::uint64_t for memoryBudget. The cast checks
        // nothing, so a row's high times its scale must fit that type. For example, --memory 512
        // stores 512 * 1048576 = 536870912 bytes.
        auto& stored = std::invoke(place, o);
        stored = static_cast<std::remove_reference_t<decltype(stored)>>(number * scale);
        return {};
    };
}

// Shared by --colour and --color, so that both take the same words. Options copies it into its
// rows on the first call, so that call must not come from another file's static initialiser, which
// may run before this vector is filled.
const std::vector<std::pair<std::string_view, ColourMode>> kColourWords = {
    {"keep", ColourMode::Keep},
    {"grey", ColourMode::Grey},
    {"gray", ColourMode::Grey},
    {"bw", ColourMode::BlackAndWhite}};

// One of a few words (in any case), each standing for a value.
template <typename Place, typename Value>
ApplyOption OneOf(const char* option, Place place,
                  std::vector<std::pair<std::string_view, Value>> words) {
    // The list of words is copied into the closure, but each string_view in it still points at the
    // caller's characters, which therefore have to be literals or live as long.
    return [=](const std::string& value, CliOptions& o) -> std::string {
        for (const auto& [word, meaning] : words) {
            if (SameWord(value, word)) {
                std::invoke(place, o) = meaning;
                return {};
            }
        }
        // Built from the same words the loop above accepts, so the refusal cannot fall out of step
        // with them: --rotate 45 is answered in English with "use 0, 90, 180 or 270". Every
        // spelling is listed, grey and gray alike.
        std::vector<std::string> list;
        for (const auto& word : words)
            list.emplace_back(word.first);
        return Refused(option, value,
                       FillFields(CliText(QT_TRANSLATE_NOOP("CliOptions", "use {words}")),
                                  {{"words", Alternatives(list)}}));
    };
}

// Any text.
template <typename Place>
ApplyOption Text(Place place) {
    // Empty text is accepted and simply empties the field. A repeated option replaces the earlier
    // text, so --title A --title B leaves B.
    return [place](const std::string& value, CliOptions& o) -> std::string {
        std::invoke(place, o) = value;
        return {};
    };
}

// C++ has no pointer to a member of a member, so fields inside layout and info are reached through
// small functions like this one. They must return a reference: the binders assign through the
// result.
PageOrientation& Orientation(CliOptions& o) {
    return o.layout.orientation;
}
Fit& FitOf(CliOptions& o) {
    return o.layout.fit;
}
std::string& Title(CliOptions& o) {
    return o.info.title;
}
std::string& Author(CliOptions& o) {
    return o.info.author;
}
std::string& Subject(CliOptions& o) {
    return o.info.subject;
}
std::string& Keywords(CliOptions& o) {
    return o.info.keywords;
}

// The target is either a path or standard output, never both. The empty name has to be refused
// first: stored, it would look like no -o at all, and the test for a second one would miss it.
std::string Output(const std::string& value, CliOptions& o) {
    if (value.empty())
        return CliText(
            QT_TRANSLATE_NOOP("CliOptions", "-o was given an empty name: name the PDF to write"));
    // Both fields are tested because "-o -" leaves output empty; without the second test "-o - -o
    // a.pdf" would set both targets.
    if (!o.output.empty() || o.toStandardOutput)
        return CliText(
            QT_TRANSLATE_NOOP("CliOptions", "-o was given more than once: name one PDF"));
    // Only the bare dash is special, so "./-" still names a file called "-".
    if (value == "-")
        o.toStandardOutput = true;
    else
        o.output = value;
    return {};
}

// Only notes the list; it is not opened here. The option may be repeated. With "a.png --files-from
// list b.png" one input is stored when the list is met, so before is 1 and its names go ahead of
// b.png. Two lists in a row get the same before, and their order in lists is then what tells them
// apart.
std::string FilesFrom(const std::string& value, CliOptions& o) {
    if (value.empty())
        return CliText(
            QT_TRANSLATE_NOOP("CliOptions",
                              "--files-from was given an empty name: name a file, or - for "
                              "standard input"));
    // Options are stored as they come, so the list's names go where the
    // option stood among the names given.
    o.lists.push_back({value, o.inputs.size()});
    return {};
}

// ParsePaper decides what is accepted, while the words in the refusal are written out by hand. A
// paper added there needs adding to this text and to the row's help and value name too.
std::string PageSize(const std::string& value, CliOptions& o) {
    if (ParsePaper(value, o.layout))
        return {};
    return Refused(
        "page-size", value,
        CliText(QT_TRANSLATE_NOOP("CliOptions",
                                  "use classic, a3, a4, a5, letter, legal, tabloid, "
                                  "picture, or WIDTHxHEIGHT with a unit pt, mm, cm or in "
                                  "(for example 210x297mm)")));
}

// The fit is not looked at, so --margin is taken before, after or without --fit.
std::string Margin(const std::string& value, CliOptions& o) {
    if (ParseLength(value, o.layout.marginPt))
        return {};
    return Refused(
        "margin", value,
        CliText(QT_TRANSLATE_NOOP("CliOptions",
                                  "use a number of 0 or more with an optional unit pt, "
                                  "mm, cm or in (for example 10mm or 0.5in; no unit means "
                                  "points)")));
}

// The finished date string is what gets stored, so "now" becomes a fixed moment while the
// arguments are parsed, not when the PDF is written.
std::string Date(const std::string& value, CliOptions& o) {
    if (ParseDocumentDate(value, o.info.date))
        return {};
    return Refused("date", value,
                   CliText(QT_TRANSLATE_NOOP("CliOptions",
                                             "it takes now, YYYY-MM-DD, YYYY-MM-DDTHH:MM or "
                                             "YYYY-MM-DDTHH:MM:SS")));
}

}  // namespace

// Looks the text up on every call, so the translators installed at that moment count. The text
// must be the very literal marked with QT_TRANSLATE_NOOP for this context; Qt gives back one it
// does not find unchanged.
std::string CliText(const char* text) {
    return QCoreApplication::translate("CliOptions", text).toStdString();
}

std::string Alternatives(const std::vector<std::string>& words) {
    std::string list;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // Of three words the second is preceded by ", " and the last by " or "; a single word gets
        // neither, and an empty list gives an empty string. The spaces belong to the translated "
        // or ", so a translation has to keep them.
        if (i > 0)
            list += i + 1 == words.size() ? CliText(QT_TRANSLATE_NOOP("CliOptions", " or ")) : ", ";
        list += words[i];
    }
    return list;
}

// The option comes without its dashes, which the template adds, and accepted has to be translated
// already. Named fields let a translation put the three parts in another order.
std::string Refused(const char* option, const std::string& value, const std::string& accepted) {
    return FillFields(
        CliText(QT_TRANSLATE_NOOP("CliOptions", "--{option} does not take '{value}': {accepted}")),
        {{"option", option}, {"value", value}, {"accepted", accepted}});
}

// The table is built on the first call, which the language makes safe between threads, and later
// calls return the same one, so references to its rows stay good until the program's static
// objects are destroyed.
const std::vector<Option>& Options() {
    using O = CliOptions;
    using P = PageOrientation;
    // Each row gives long name, short names, value name, help and apply, in that order. A name
    // handed to Whole or OneOf repeats the row's long name, because the closure cannot see its
    // row; if one is renamed without the other, refusals name the wrong option.
    static const std::vector<Option> options = {
        {"output", "o", "file",
         QT_TRANSLATE_NOOP(
             "CliOptions",
             "Write the PDF to this file, replaced only once the document is complete. "
             "A dash (-o -) writes it to standard output, which then carries nothing "
             "else."),
         Output},
        {"files-from", "", "file",
         QT_TRANSLATE_NOOP(
             "CliOptions",
             "Read picture and folder names from this file (- for standard input), one "
             "a line, or separated by NUL characters when the list holds one (find "
             "-print0). They go where the option stands among the names given."),
         FilesFrom},
        {"page-size", "", "classic|a3|a4|a5|letter|legal|tabloid|picture|WxH",
         QT_TRANSLATE_NOOP("CliOptions",
                           "Paper: classic (8.6 x 11.3 in), a3, a4, a5, letter, legal, tabloid, "
                           "picture (each page the size of its picture), or a size WxH such as "
                           "210x297mm (units pt, mm, cm, in; no unit: pt). Default: classic."),
         PageSize},
        {"orientation", "", "portrait|landscape|auto",
         QT_TRANSLATE_NOOP("CliOptions",
                           "Page orientation; auto turns each page to suit its picture. Default: "
                           "portrait."),
         OneOf("orientation", Orientation,
               std::vector<std::pair<std::string_view, P>>{
                   {"portrait", P::Portrait}, {"landscape", P::Landscape}, {"auto", P::Auto}})},
        {"landscape", "l", nullptr,
         QT_TRANSLATE_NOOP("CliOptions", "Landscape pages: the same as --orientation landscape."),
         [](const std::string&, CliOptions& o) -> std::string {
             // Writes the same field as --orientation, so the later of the two wins: "--landscape
             // --orientation auto" ends as Auto, with no complaint.
             o.layout.orientation = P::Landscape;
             return {};
         }},
        {"fit", "", "stretch|fit|fill|none",
         QT_TRANSLATE_NOOP("CliOptions",
                           "How a picture meets its page: stretched over the whole page, fitted "
                           "inside it, filling it (cut at the edges), or at its own size. Default: "
                           "stretch."),
         OneOf("fit", FitOf,
               std::vector<std::pair<std::string_view, Fit>>{{"stretch", Fit::Stretch},
                                                             {"fit", Fit::Fit},
                                                             {"fill", Fit::Fill},
                                                             {"none", Fit::None}})},
        {"margin", "", "length",
         QT_TRANSLATE_NOOP(
             "CliOptions",
             "Blank border on every side for fit, fill and none, such as 10mm or 0.5in "
             "(no unit: pt). Default: 0."),
         Margin},
        {"rotate", "", "90|180|270",
         QT_TRANSLATE_NOOP(
             "CliOptions",
             "Turn every page clockwise by this many degrees, on top of the turn a "
             "photo's own orientation asks for. A JPEG kept as it is keeps its bytes. "
             "Default: 0."),
         OneOf("rotate", &O::quarterTurns,
               std::vector<std::pair<std::string_view, int>>{
                   {"0", 0}, {"90", 1}, {"180", 2}, {"270", 3}})},
        {"compression", "", "auto|jpeg|lossless",
         QT_TRANSLATE_NOOP(
             "CliOptions",
             "How pictures that are not kept as they are get stored: auto by what they "
             "hold (two colours as 1-bit Group 4, a palette's worth of colours or a "
             "picture under 64 pixels a side without loss, photographs as JPEG), jpeg "
             "every one as JPEG (no Group 4 TIFF or JPEG 2000 kept either), lossless "
             "nothing lost (two colours as 1-bit Group 4, the rest with Flate). JPEGs, "
             "JPEG 2000 pictures and Group 4 TIFF pages a PDF holds go in as they are. "
             "Default: auto."),
         OneOf("compression", &O::compression,
               std::vector<std::pair<std::string_view, Compression>>{
                   {"auto", Compression::Auto},
                   {"jpeg", Compression::Jpeg},
                   {"lossless", Compression::Lossless}})},
        {"lossless", "", nullptr,
         QT_TRANSLATE_NOOP("CliOptions", "The same as --compression lossless."),
         [](const std::string&, CliOptions& o) -> std::string {
             // Shares its field with --compression in the same way; "--lossless --compression
             // jpeg" stores Jpeg.
             o.compression = Compression::Lossless;
             return {};
         }},
        {"colour", "", "keep|grey|bw",
         QT_TRANSLATE_NOOP("CliOptions",
                           "The colours of the pages: keep those of the pictures, grey every "
                           "page, or bw: every page black and white by a threshold that follows "
                           "the light across the page (for text; photos of pages lose their "
                           "shadows), stored as 1-bit Group 4. With grey or bw JPEGs and "
                           "JPEG 2000 pictures are converted too instead of going in as they "
                           "are. Default: keep."),
         OneOf("colour", &O::colour, kColourWords)},
        {"color", "", "keep|grey|bw", QT_TRANSLATE_NOOP("CliOptions", "The same as --colour."),
         OneOf("color", &O::colour, kColourWords)},
        {"quality", "", "1-100",
         QT_TRANSLATE_NOOP("CliOptions",
                           "JPEG quality of converted pictures, 1 to 100. Default: 75."),
         Whole("quality", &O::quality, 1, 100)},
        {"all-frames", "", nullptr,
         QT_TRANSLATE_NOOP("CliOptions",
                           "Every page of a multi-page TIFF and every frame of an animated GIF or "
                           "WebP gets its own page. Default: the first only."),
         Switch(&O::allFrames)},
        {"ocr", "", "lang[+lang...]",
         QT_TRANSLATE_NOOP(
             "CliOptions",
             "Make the text searchable: recognise the text of every page (OCR) in these "
             "Tesseract languages, such as eng or deu+eng, and lay it invisibly over the "
             "picture, which stays as it is. Each language comes with its Debian package "
             "tesseract-ocr-LANG (tesseract-ocr-eng, tesseract-ocr-deu, ...). Default: no "
             "OCR."),
         [](const std::string& value, CliOptions& o) -> std::string {
             // ParseLanguages supplies the reason itself, and it becomes the last clause of the
             // refusal in place of a fixed text.
             std::string error;
             if (!ParseLanguages(value, o.ocrLanguages, error))
                 return Refused("ocr", value, error);
             return {};
         }},
        {"no-upright", "", nullptr,
         QT_TRANSLATE_NOOP(
             "CliOptions",
             "With --ocr, leave a page whose text lies sideways or upside down as it is. "
             "Default: such a page is turned upright by its text (with the orientation "
             "data of tesseract-ocr-osd), losslessly, its text with it."),
         [](const std::string&, CliOptions& o) -> std::string {
             // Switch can only store true, and this flag starts as true, so the row needs a lambda
             // of its own. Whether --ocr was given is not checked here.
             o.turnUpright = false;
             return {};
         }},
        {"title", "", "text",
         QT_TRANSLATE_NOOP("CliOptions", "The document's title. Default: none."), Text(Title)},
        {"author", "", "text",
         QT_TRANSLATE_NOOP("CliOptions", "The document's author. Default: none."), Text(Author)},
        {"subject", "", "text",
         QT_TRANSLATE_NOOP("CliOptions", "The document's subject. Default: none."), Text(Subject)},
        {"keywords", "", "text",
         QT_TRANSLATE_NOOP("CliOptions", "The document's keywords. Default: none."),
         Text(Keywords)},
        {"date", "", "when",
         QT_TRANSLATE_NOOP(
             "CliOptions",
             "The document's creation date, in UTC: now, YYYY-MM-DD, YYYY-MM-DDTHH:MM "
             "or YYYY-MM-DDTHH:MM:SS. Default: none, so that the same pictures give the "
             "same PDF."),
         Date},
        {"threads", "j", "n",
         QT_TRANSLATE_NOOP("CliOptions",
                           "Convert pictures on this many threads; 0 is one per core. Default: 0."),
         Whole("threads", &O::threads, 0, kMaxThreads)},
        {"memory", "", "megabytes",
         QT_TRANSLATE_NOOP(
             "CliOptions",
             "Memory the conversions may hold at once, in megabytes; 0 is half of the "
             "memory available, within 256 to 1280. A picture that needs more than the "
             "budget is converted alone. Default: 0."),
         Whole("memory", &O::memoryBudget, 0, kMaxMemoryMb, std::uint64_t{1} << 20,
               QT_TRANSLATE_NOOP("CliOptions", "it takes a whole number of megabytes"))},
        {"quiet", "q", nullptr,
         QT_TRANSLATE_NOOP("CliOptions",
                           "No confirmation and no progress bar; only problems are told."),
         Switch(&O::quiet)},
        {"verbose", "", nullptr,
         QT_TRANSLATE_NOOP("CliOptions",
                           "Also tell, on standard error, which files of a folder were skipped and "
                           "why."),
         Switch(&O::verbose)},
        {"help", "h", nullptr, QT_TRANSLATE_NOOP("CliOptions", "Show this help."), nullptr},
        {"version", "vV", nullptr, QT_TRANSLATE_NOOP("CliOptions", "Show the version."), nullptr},
    };
    // The help and version rows hold an empty apply, and calling an empty std::function throws
    // std::bad_function_call, so code that walks the table must test for it first.
    return options;
}

}  // namespace quirelle
