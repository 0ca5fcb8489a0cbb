/*
 * Checks how a command line becomes a CliParse, which holds an action, the options gathered for it
 * and the text to show. The tests pass their words through Parse, which adds a program name and
 * calls ParseCliArguments, then compare fields of the result or look for pieces of its message.
 * Tables of cases cover equivalent spellings, refused values and refused command lines, and the
 * last test examines the help text itself. The tests create none of the files they name and share
 * no state, so they can run in any order.
 */
#include "cli/cli_options.h"

#include <gtest/gtest.h>

#include "platform/readable_formats.h"

namespace quirelle {
namespace {

// Puts a program name in first place, as in argv, so that the tests list just the words a user
// would type. The list is taken by value, so the insertion leaves the caller's own list alone.
CliParse Parse(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "quirelle-cli");
    return ParseCliArguments(arguments);
}

TEST(CliOptions, EveryOptionReachesTheRequestFields) {
    // One line mixes the ways of giving a value: as the next word, after "=", and after a group of
    // short options. In "-qo out.pdf" the q is a flag and the o takes the following word. The "--"
    // near the end makes "-b.png" a picture name although it starts with a dash.
    const CliParse parse = Parse({"--page-size",
                                  "a4",
                                  "--orientation=auto",
                                  "--fit",
                                  "fit",
                                  "--margin",
                                  "10mm",
                                  "--lossless",
                                  "--quality",
                                  "90",
                                  "--all-frames",
                                  "--rotate",
                                  "270",
                                  "--memory",
                                  "64",
                                  "-j",
                                  "3",
                                  "--title",
                                  "T",
                                  "--author",
                                  "A",
                                  "--subject",
                                  "S",
                                  "--keywords",
                                  "K",
                                  "--date",
                                  "2024-02-29T13:14:15",
                                  "--verbose",
                                  "-qo",
                                  "out.pdf",
                                  "a.png",
                                  "--",
                                  "-b.png"});
    // ASSERT rather than EXPECT, because the option fields are worth comparing only when the line
    // was accepted. The parser's message is printed if it was not.
    ASSERT_EQ(parse.action, CliParse::Action::Run) << parse.text;
    const CliOptions& o = parse.options;
    EXPECT_EQ(o.layout.paper, Paper::A4);
    EXPECT_EQ(o.layout.orientation, PageOrientation::Auto);
    EXPECT_EQ(o.layout.fit, Fit::Fit);
    // Margins are held in points, 72 to the inch: 10 mm / 25.4 * 72 = 28.346, so the comparison
    // allows 0.01.
    EXPECT_NEAR(o.layout.marginPt, 28.35, 0.01);
    EXPECT_EQ(o.compression, Compression::Lossless);
    EXPECT_EQ(o.quality, 90);
    EXPECT_TRUE(o.allFrames);
    // The angle is stored as a count of quarter turns: 270 / 90 = 3.
    EXPECT_EQ(o.quarterTurns, 3);
    // The option is given in megabytes and the field holds bytes: 64 << 20 = 67108864.
    EXPECT_EQ(o.memoryBudget, 64u << 20);
    EXPECT_EQ(o.threads, 3u);
    EXPECT_EQ(o.info.title, "T");
    EXPECT_EQ(o.info.author, "A");
    EXPECT_EQ(o.info.subject, "S");
    EXPECT_EQ(o.info.keywords, "K");
    // The date is stored in PDF form, with the separators dropped and a Z added because none of
    // the words names a time zone. 29 February is accepted here since 2024 is a leap year.
    EXPECT_EQ(o.info.date, "D:20240229131415Z");
    EXPECT_TRUE(o.verbose);
    EXPECT_TRUE(o.quiet);
    EXPECT_EQ(o.output, "out.pdf");
    EXPECT_EQ(o.inputs, (std::vector<std::filesystem::path>{"a.png", "-b.png"}));
}

TEST(CliOptions, DefaultsAreTheClassicLayoutAndNoDocumentInfo) {
    const CliParse parse = Parse({"-o", "out.pdf", "a.png"});
    ASSERT_EQ(parse.action, CliParse::Action::Run) << parse.text;
    // Compares the whole layout with a default-constructed PageLayout, so a parser that set a
    // different default for some layout field would fail here without that field being named.
    EXPECT_EQ(parse.options.layout, PageLayout{});
    EXPECT_EQ(parse.options.quality, 75);
    EXPECT_EQ(parse.options.compression, Compression::Auto);
    EXPECT_FALSE(parse.options.allFrames || parse.options.quiet);
    EXPECT_EQ(parse.options.memoryBudget, 0u);
    EXPECT_EQ(parse.options.quarterTurns, 0);
    EXPECT_EQ(parse.options.info.date, "");
    // The short form -l is tried on a line of its own, so that it cannot disturb the defaults
    // checked above.
    const CliParse landscape = Parse({"-l", "-o", "out.pdf", "a.png"});
    EXPECT_EQ(landscape.options.layout.orientation, PageOrientation::Landscape);
}

TEST(CliOptions, CompressionByNameAndLosslessAsItsShortForm) {
    // --lossless and --compression write the same field and the later one wins. The last two rows
    // give both options in opposite orders to show this: "--lossless --compression auto" ends as
    // Auto, "--compression jpeg --lossless" as Lossless.
    const std::pair<std::vector<std::string>, Compression> cases[] = {
        {{"--compression", "jpeg"}, Compression::Jpeg},
        {{"--compression=lossless"}, Compression::Lossless},
        {{"--lossless", "--compression", "auto"}, Compression::Auto},
        {{"--compression", "jpeg", "--lossless"}, Compression::Lossless},
    };
    for (const auto& [arguments, compression] : cases) {
        // The table is const, so the words every row needs to be a complete command line are added
        // to a copy.
        std::vector<std::string> line = arguments;
        line.insert(line.end(), {"-o", "out.pdf", "a.png"});
        const CliParse parse = Parse(line);
        ASSERT_EQ(parse.action, CliParse::Action::Run) << parse.text;
        EXPECT_EQ(parse.options.compression, compression) << arguments[0];
    }
}

TEST(CliOptions, ColourInBothSpellings) {
    // Both spellings of the option and both of grey lead to the same field. The empty row checks
    // the default, and the last row shows that the two option spellings override each other, the
    // later one winning.
    const std::pair<std::vector<std::string>, ColourMode> cases[] = {
        {{}, ColourMode::Keep},
        {{"--colour", "grey"}, ColourMode::Grey},
        {{"--color=gray"}, ColourMode::Grey},
        {{"--colour", "bw"}, ColourMode::BlackAndWhite},
        {{"--color", "bw", "--colour", "keep"}, ColourMode::Keep},
    };
    for (const auto& [arguments, colour] : cases) {
        std::vector<std::string> line = arguments;
        line.insert(line.end(), {"-o", "out.pdf", "a.png"});
        const CliParse parse = Parse(line);
        ASSERT_EQ(parse.action, CliParse::Action::Run) << parse.text;
        // The message does not quote arguments[0] as the compression test does, because the first
        // row has no arguments to index.
        EXPECT_EQ(parse.options.colour, colour);
    }
}

TEST(CliOptions, NamesAreKeptAsTheBytesGiven) {
    // A file name on Linux is a string of bytes that need not be valid text. Any conversion to or
    // from UTF-8 on the way would change or reject these bytes, and the program could then no
    // longer find the file.
    const std::string picture = "caf\xe9\xff.png";  // Latin-1, not UTF-8
    const CliParse parse = Parse({"-o", "out\xff.pdf", picture, "line\nbreak.png"});
    ASSERT_EQ(parse.action, CliParse::Action::Run) << parse.text;
    // native() gives the stored bytes themselves, so the comparison involves no conversion that
    // could hide a change.
    EXPECT_EQ(parse.options.output.native(), "out\xff.pdf");
    ASSERT_EQ(parse.options.inputs.size(), 2u);
    EXPECT_EQ(parse.options.inputs[0].native(), picture);
    EXPECT_EQ(parse.options.inputs[1].native(), "line\nbreak.png");
}

TEST(CliOptions, ADashOutputIsStandardOutput) {
    const CliParse parse = Parse({"-o", "-", "a.png"});
    ASSERT_EQ(parse.action, CliParse::Action::Run) << parse.text;
    // The dash is turned into a flag and the output path stays empty. Code that uses the options
    // has to look at the flag before the path, or it would take the empty path for a file name.
    EXPECT_TRUE(parse.options.toStandardOutput);
    EXPECT_TRUE(parse.options.output.empty());
}

TEST(CliOptions, ABadValueNamesTheOptionAndWhatItAccepts) {
    // Each row holds one bad setting and the pieces its message must contain. The pieces are
    // searched for separately, so the wording between them may change. Several rows rest on
    // arithmetic or on reading rules: "0x10" is a width of 0 and a height of 10, not a hexadecimal
    // number; 1 mm is 2.83 pt and so under the 3 pt minimum; 2023 has no 29 February. "-90" and
    // "-5" are taken as values, not as options, despite the dash.
    struct Case {
        std::vector<std::string> arguments;
        std::vector<const char*> said;
    } cases[] = {
        {{"--page-size", "b9"}, {"--page-size does not take 'b9': ", "a4", "letter", "mm"}},
        {{"--page-size", "0x10"},
         {"--page-size does not take '0x10': the paper 0 x 10 pt cannot be used: each side must "
          "be 3 to 14400 pt"}},
        {{"--page-size", "1x1pt"}, {"--page-size does not take '1x1pt'"}},
        {{"--page-size", "1x20mm"}, {"the paper 1 x 20 mm", "each side must be 1.1 to 5080 mm"}},
        // The figures in the unit the margin was given in, not 850.39... points.
        {{"--page-size", "a4", "--fit", "fit", "--margin", "300mm"},
         {"--margin does not take '300mm': the margin 300 mm leaves no room for the picture on a "
          "page of 209.9 x 297 mm"}},
        {{"--orientation", "sideways"}, {"--orientation", "portrait", "landscape", "auto"}},
        {{"--fit", "squash"}, {"--fit", "stretch", "fill", "none"}},
        {{"--margin", "wide"}, {"--margin", "'wide'"}},
        {{"--quality", "0"}, {"--quality", "1 to 100"}},
        {{"--quality", "101"}, {"--quality", "1 to 100"}},
        {{"--quality", "7x"}, {"--quality", "1 to 100"}},
        {{"--rotate", "45"}, {"--rotate", "90, 180 or 270"}},
        {{"--compression", "zip"}, {"--compression does not take 'zip'", "auto, jpeg or lossless"}},
        {{"--colour", "sepia"}, {"--colour does not take 'sepia'", "keep", "grey", "bw"}},
        {{"--color", "red"}, {"--color does not take 'red'", "keep", "grey", "bw"}},
        {{"--rotate", "-90"}, {"--rotate", "90, 180 or 270"}},
        {{"-j", "many"}, {"--threads", "0 to 256"}},
        {{"--memory", "-5"}, {"--memory", "megabytes"}},
        {{"--date", "2023-02-29"}, {"--date", "YYYY-MM-DD"}},
        {{"--date", "yesterday"}, {"--date", "now"}},
    };
    // A valid output and picture are added to each row, so the bad value is the one thing left to
    // refuse. Without them a row could fail for the missing output instead.
    for (const auto& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"-o", "out.pdf", "a.png"});
        const CliParse parse = Parse(arguments);
        // Names the option and its value in the report of any failure below, since all rows share
        // the same EXPECT lines.
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments.back());
        EXPECT_EQ(parse.action, CliParse::Action::BadUsage);
        // Messages use the long name even when the short one was typed, so "-j many" is reported
        // under --threads. The two colour spellings, however, are reported as typed.
        for (const char* text : c.said)
            EXPECT_NE(parse.text.find(text), std::string::npos) << text << " in " << parse.text;
    }
}

TEST(CliOptions, UsageMistakes) {
    // These rows are passed to Parse unchanged, because several of them test that the output or
    // the pictures are missing. With an empty line both are missing, and the output is the one
    // reported. The margin row names no paper, so its message shows the default page, in inches
    // because the margin was given in inches.
    struct Case {
        std::vector<std::string> arguments;
        const char* said;
    } cases[] = {
        {{}, "No output given"},
        {{"a.png"}, "No output given"},
        {{"-o", "out.pdf"}, "No pictures given"},
        {{"--frobnicate", "-o", "out.pdf", "a.png"}, "Unknown option '--frobnicate'"},
        {{"-x", "-o", "out.pdf", "a.png"}, "Unknown option '-x'"},
        {{"-o"}, "Missing value after '-o'"},
        {{"-o", "a.pdf", "--title"}, "Missing value after '--title'"},
        {{"--lossless=yes", "-o", "a.pdf", "a.png"}, "--lossless takes no value"},
        {{"-o", "a.pdf", "-o", "b.pdf", "a.png"}, "-o was given more than once"},
        {{"-o", "", "a.png"}, "empty name"},
        {{"-o", "a.pdf", ""}, "empty picture name"},
        {{"--fit", "fit", "--margin", "400in", "-o", "a.pdf", "a.png"},
         "--margin does not take '400in': the margin 400 in leaves no room for the picture on a "
         "page of 8.6 x 11.29 in"},
    };
    for (const auto& c : cases) {
        const CliParse parse = Parse(c.arguments);
        EXPECT_EQ(parse.action, CliParse::Action::BadUsage) << c.said;
        EXPECT_NE(parse.text.find(c.said), std::string::npos) << parse.text;
        // A refusal also points to the help, whatever the mistake was.
        EXPECT_NE(parse.text.find(" (see quirelle-cli --help)."), std::string::npos) << parse.text;
    }
}

TEST(CliOptions, HelpAndVersionWinOverTheRest) {
    // No picture is given here, which would otherwise be refused. A request for help has to
    // succeed on an incomplete line.
    EXPECT_EQ(Parse({"-o", "a.pdf", "--help"}).action, CliParse::Action::ShowHelp);
    EXPECT_EQ(Parse({"-h"}).action, CliParse::Action::ShowHelp);
    // The bad quality after --version must not turn the result into BadUsage. The reverse order is
    // tried below, so the parser cannot simply stop at the first mistake it meets.
    const CliParse version = Parse({"--version", "--quality", "0"});
    EXPECT_EQ(version.action, CliParse::Action::ShowVersion);
    // QUIRELLE_VERSION is joined to its neighbours as adjacent string literals, so it must be
    // defined as a quoted string.
    EXPECT_EQ(version.text, "quirelle-cli " QUIRELLE_VERSION "\n");
    // Also after a mistake, and as -V.
    EXPECT_EQ(Parse({"--quality", "0", "-V"}).action, CliParse::Action::ShowVersion);
    // Lower-case -v means version, not verbose; --verbose is tested here by its long name.
    EXPECT_EQ(Parse({"--frobnicate", "-v"}).action, CliParse::Action::ShowVersion);
}

TEST(CliOptions, LongOptionsMayBeShortenedWhileOnlyOneFits) {
    // Each shortened name fits one option only. "--verb" is long enough to tell --verbose from
    // --version, whereas "--ver" in the table below is not. A shortened name can also carry its
    // value after "=", as "--page=a4" does.
    const CliParse parse =
        Parse({"--out=a.pdf", "--qual", "90", "--land", "--all", "--verb", "--page=a4", "a.png"});
    ASSERT_EQ(parse.action, CliParse::Action::Run) << parse.text;
    EXPECT_EQ(parse.options.output, "a.pdf");
    EXPECT_EQ(parse.options.quality, 90);
    EXPECT_EQ(parse.options.layout.orientation, PageOrientation::Landscape);
    EXPECT_TRUE(parse.options.allFrames);
    EXPECT_TRUE(parse.options.verbose);
    EXPECT_EQ(parse.options.layout.paper, Paper::A4);
    EXPECT_EQ(Parse({"--he"}).action, CliParse::Action::ShowHelp);
    // A whole name is never taken for the start of a longer one.
    EXPECT_EQ(Parse({"--fit", "fill", "-o", "a.pdf", "a.png"}).options.layout.fit, Fit::Fill);

    // Names that must be refused, either because several options start with them or because none
    // does. For "--=3" the name before "=" is empty; it is reported as unknown, not as a start
    // shared by all options.
    struct Case {
        const char* given;
        const char* said;
    } cases[] = {
        {"--l", "The option '--l' is ambiguous: it could be --landscape or --lossless"},
        {"--ver", "The option '--ver' is ambiguous: it could be --verbose or --version"},
        {"--", nullptr},  // not an option: the names that follow
        {"--t", "it could be --title or --threads"},
        {"--qualityx", "Unknown option '--qualityx'"},
        {"--=3", "Unknown option '--'"},
    };
    for (const Case& c : cases) {
        // The "--" row has no message to look for: it would turn "-o" and the words after it into
        // picture names, so the line would be refused for another reason.
        if (!c.said)
            continue;
        const CliParse refused = Parse({c.given, "-o", "a.pdf", "a.png"});
        EXPECT_EQ(refused.action, CliParse::Action::BadUsage) << c.given;
        EXPECT_NE(refused.text.find(c.said), std::string::npos) << refused.text;
    }
    // Refusals name the option in full, however it was shortened.
    EXPECT_NE(Parse({"--qual", "0", "-o", "a.pdf", "a.png"}).text.find("--quality does not take"),
              std::string::npos);
    EXPECT_NE(Parse({"--loss=yes", "-o", "a.pdf", "a.png"}).text.find("--lossless takes no value"),
              std::string::npos);
}

// Lists of names keep their place among the names given; "-" is no name.
TEST(CliOptions, ListsOfNamesKeepTheirPlace) {
    const CliParse parse =
        Parse({"a.png", "--files-from", "one.txt", "b.png", "--files-f=-", "-o", "x.pdf"});
    ASSERT_EQ(parse.action, CliParse::Action::Run) << parse.text;
    // The list names are kept apart from the inputs, so the pictures alone appear here, in the
    // order given.
    EXPECT_EQ(parse.options.inputs, (std::vector<std::filesystem::path>{"a.png", "b.png"}));
    // The number with each list is how many pictures were named before it: one.txt follows a.png,
    // so 1, and "-" follows b.png as well, so 2. A caller can use it to insert the list's names at
    // the right place.
    EXPECT_EQ(parse.options.lists, (std::vector<CliOptions::NameList>{{"one.txt", 1}, {"-", 2}}));
    // A list alone is enough to run.
    EXPECT_EQ(Parse({"--files-from", "-", "-o", "x.pdf"}).action, CliParse::Action::Run);

    // A lone dash as a picture is refused, and the message points to the option that does take
    // one.
    const CliParse dash = Parse({"-o", "x.pdf", "-"});
    EXPECT_EQ(dash.action, CliParse::Action::BadUsage);
    EXPECT_NE(dash.text.find("--files-from -"), std::string::npos) << dash.text;
    // After "--" every word is a name, a lone dash too.
    const CliParse named = Parse({"-o", "x.pdf", "--", "-"});
    ASSERT_EQ(named.action, CliParse::Action::Run) << named.text;
    EXPECT_EQ(named.options.inputs, (std::vector<std::filesystem::path>{"-"}));
    EXPECT_EQ(Parse({"--files-from", "", "-o", "x.pdf"}).action, CliParse::Action::BadUsage);
}

TEST(CliOptions, HelpShowsEveryOptionWithItsDefaultAndTheFormatsList) {
    // The option strings below include their value placeholders, so a change to the accepted
    // names, such as a new paper size, must be made here too.
    const std::string help = CliHelpText();
    for (const char* option : {"-o, --output <file>",
                               "--page-size <classic|a3|a4|a5|letter|legal|tabloid|picture|WxH>",
                               "--orientation <portrait|landscape|auto>",
                               "-l, --landscape",
                               "--fit <stretch|fit|fill|none>",
                               "--margin <length>",
                               "--lossless",
                               "--quality <1-100>",
                               "--all-frames",
                               "--title <text>",
                               "--author <text>",
                               "--subject <text>",
                               "--keywords <text>",
                               "--date <when>",
                               "-j, --threads <n>",
                               "--memory <megabytes>",
                               "-q, --quiet",
                               "--verbose",
                               "-h, --help",
                               "-v, -V, --version",
                               "--files-from <file>"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
    // An option's text may wrap onto the next line.
    std::string flowing;
    // Turns each run of spaces and newlines into one space, so "Default:" at the end of a line and
    // an indented "classic." on the next become "Default: classic." and can be found as one
    // phrase.
    for (char c : help) {
        if (c == '\n' || c == ' ') {
            if (!flowing.empty() && flowing.back() != ' ')
                flowing += ' ';
        } else {
            flowing += c;
        }
    }
    for (const char* defaults : {"Default: classic.", "Default: portrait.", "Default: stretch.",
                                 "Default: 75.", "Default: 0.", "Default: none"}) {
        EXPECT_NE(flowing.find(defaults), std::string::npos) << defaults;
    }
    // The searches for extensions start at this heading, so one mentioned earlier in the help does
    // not count as listed.
    const std::size_t list = help.find("Pictures a folder is searched for");
    ASSERT_NE(list, std::string::npos);
    // The extensions come from the program's own list, so a newly readable format must show up in
    // the help as well. The leading space keeps a match from starting in the middle of a word.
    for (const std::string& extension : ReadableExtensions())
        EXPECT_NE(help.find(" " + extension, list), std::string::npos) << extension;
    // Measures each line up to its newline, which is not counted. 79 characters leave a column
    // free on a terminal 80 wide.
    for (std::size_t start = 0, end; (end = help.find('\n', start)) != std::string::npos;
         start = end + 1) {
        EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
    }
}

}  // namespace
}  // namespace quirelle
