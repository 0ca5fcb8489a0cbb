// quirelle-cli as other command-line tools are used: names read from a
// list or a pipe, shortened options, -V, details on standard error.
#include <cstdlib>

#include "tests/cli/cli_fixture.h"

namespace quirelle {
namespace {

TEST_F(CliTest, NamesFromAListKeepTheirPlaceAmongTheOthers) {
    // Each picture has its own width, so the sizes read back from the PDF tell which picture is on
    // which page.
    const auto a = Png("a.png", 10, 10), b = Png("b.png", 20, 10), c = Png("c.png", 30, 10),
               d = Png("d.png", 40, 10);
    // One name a line; a blank line is no name.
    const std::string list = S(b) + "\n\n" + S(c) + "\n";
    testing::WriteFileBytes(dir / "list.txt", Bytes(list.begin(), list.end()));
    // The list stands between a and d on the command line, so its names b and c must become pages
    // two and three. Were listed names put before or after the others, the sizes would come in
    // another order.
    const CliOutcome run =
        Cli({"-q", S(a), "--files-from", S(dir / "list.txt"), S(d), "-o", S(pdf)});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(ImageSizes(pdf), (std::vector<std::string>{"10x10", "20x10", "30x10", "40x10"}));
}

// What find -print0 sends: NUL after every name, and a name may hold a line
// break; a name that is a folder stands for its pictures as on the line.
TEST_F(CliTest, NulSeparatedNamesFromStandardInput) {
    // The line break inside the name shows that a list with NULs is not split at line ends as
    // well: this must stay one picture, 20x10.
    const auto odd = Png("line\nbreak.png", 20, 10);
    Folder("shots");
    Png("shots/2.png", 30, 10);
    // Plain text order would put 10.png before 2.png. The expected 30x10 before 40x10 holds only
    // when numbers in names are compared as numbers.
    Png("shots/10.png", 40, 10);
    CliSetup setup;
    // The NUL is built as a string of length one, because a "\0" literal would be taken as a C
    // string that ends at once and would add nothing.
    setup.input = S(odd) + std::string(1, '\0') + S(dir / "shots") + std::string(1, '\0');
    const CliOutcome run = Cli({"-q", "--files-from", "-", "-o", S(pdf)}, setup);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(ImageSizes(pdf), (std::vector<std::string>{"20x10", "30x10", "40x10"}));
}

TEST_F(CliTest, AFindPipelineFeedsIt) {
    Folder("scans");
    Png("scans/p1.png", 11, 10);
    Png("scans/p2.png", 12, 10);
    // Not a picture: find must leave it out by its pattern, or the program would be handed a name
    // it cannot use.
    Text("scans/readme.txt");
    // find promises no order, so sort -z fixes the page order while keeping the NUL separators.
    // The quotes hold for folder names with spaces.
    const std::string command = "find '" + S(dir / "scans") +
                                "' -name '*.png' -print0 | sort -z | '" QUIRELLE_CLI
                                "' -q --files-from - -o '" +
                                S(pdf) + "'";
    // The shell returns the status of the last command in the pipeline, which is quirelle-cli, so
    // 0 speaks for the program and not for find.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(ImageSizes(pdf), (std::vector<std::string>{"11x10", "12x10"}));
}

TEST_F(CliTest, AListThatCannotBeReadEndsTheRunBeforeAnythingIsWritten) {
    const auto a = Png("a.png", 10, 10);
    // The picture a.png is a good one, so only the unreadable list can end this run, and the good
    // picture must not lead to a PDF without the listed ones.
    const CliOutcome run = Cli({S(a), "--files-from", S(dir / "nowhere.txt"), "-o", S(pdf)});
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.err, "quirelle-cli: error: The list of names " + S(dir / "nowhere.txt") +
                           " cannot be read: No such file or directory, so nothing was written. "
                           "Name a file that holds one name a line, or - for standard input.\n");
    EXPECT_FALSE(std::filesystem::exists(pdf));
    // An empty list gives no pictures, and says so.
    CliSetup nothing;
    nothing.input = "";
    const CliOutcome empty = Cli({"--files-from", "-", "-o", S(pdf)}, nothing);
    EXPECT_EQ(empty.code, 2);
    EXPECT_NE(empty.err.find("There are no pictures to put in the PDF"), std::string::npos)
        << empty.err;
}

TEST_F(CliTest, ShortenedOptionsVersionAndALoneDash) {
    const auto a = Png("a.png", 30, 20);
    // Each shortened form fits one option only. "--l" further down fits both --landscape and
    // --lossless and must be refused, not settled by whichever comes first.
    const CliOutcome run = Cli({"--land", "--qui", "--out", S(pdf), S(a)});
    EXPECT_EQ(run.code, 0) << run.err;
    // A page wider than it is high shows that --land was taken as --landscape.
    EXPECT_EQ(PdfInfo(pdf, "Page size"), "813 x 619 pts");

    const CliOutcome ambiguous = Cli({"--l", "-o", S(pdf), S(a)});
    EXPECT_EQ(ambiguous.code, 2);
    EXPECT_EQ(ambiguous.err,
              "quirelle-cli: error: The option '--l' is ambiguous: it could be --landscape or "
              "--lossless (see quirelle-cli --help).\n");

    const CliOutcome version = Cli({"-V"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, "quirelle-cli " QUIRELLE_VERSION "\n");

    // A dash means standard input only as the value of --files-from; in the place of a picture it
    // is refused.
    const CliOutcome dash = Cli({"-o", S(pdf), "-"});
    EXPECT_EQ(dash.code, 2);
    EXPECT_NE(dash.err.find("A lone '-' names no picture"), std::string::npos) << dash.err;
}

// The language follows the locale: the messages, the refusals and --help
// in German under de_DE.UTF-8, the names and options as they are.
TEST_F(CliTest, SpeaksGermanUnderAGermanLocale) {
    CliSetup german;
    german.environment = {"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8", "LANGUAGE="};
    const auto a = Png("a.png", 30, 20);
    // One file with a picture's name but text inside and one that is never made: two different
    // refusals, which the summary counts together as 2.
    const auto bad = Text("bad.png");
    const CliOutcome run = Cli({"-o", S(pdf), S(a), S(bad), S(dir / "missing.png")}, german);
    // Code 1 means that the PDF was written with pictures left out, against 0 for a full run and 2
    // for the refused runs.
    EXPECT_EQ(run.code, 1) << run.err;
    EXPECT_EQ(run.out, "PDF gespeichert in der Datei: " + S(pdf) + "\n");
    EXPECT_EQ(run.err,
              "quirelle-cli: Warnung: 2 Bilder wurden im PDF ausgelassen. Die übrigen Seiten "
              "behalten ihre Reihenfolge.\n"
              "quirelle-cli: Warnung: " + S(bad) + " ist in keinem Bildformat, das dieses Programm "
              "lesen kann.\n"
              "quirelle-cli: Warnung: " + S(dir / "missing.png") + " kann nicht gelesen werden: "
              "die Datei fehlt.\n");

    // An edge of 1 pt is below the smallest of 3 pt, so the option is refused before any PDF work
    // counts.
    const CliOutcome refused = Cli({"--page-size", "1x1pt", "-o", S(pdf), S(a)}, german);
    EXPECT_EQ(refused.code, 2);
    EXPECT_EQ(refused.err,
              "quirelle-cli: Fehler: --page-size nimmt '1x1pt' nicht: das Papier 1 x 1 pt ist "
              "nicht verwendbar: jede Kante muss 3 bis 14400 pt lang sein (siehe quirelle-cli "
              "--help).\n");

    const CliOutcome help = Cli({"--help"}, german);
    EXPECT_EQ(help.code, 0);
    // rfind with position 0 can match only at the very start, so the usage line must come first in
    // the output.
    EXPECT_EQ(help.out.rfind("Aufruf: quirelle-cli [Optionen] -o AUSGABE.pdf BILD|ORDNER...\n", 0),
              0u)
        << help.out;
    for (const char* line : {"  -o, --output <file>", "      --files-from <file>",
                             "  -v, -V, --version", "Optionen:", "Rückgabewert:"})
        EXPECT_TRUE(HasLine(help.out, line)) << line;
    // An option's text may wrap onto the next line.
    std::string flowing;
    for (const std::string& line : Lines(help.out))
        flowing += line.substr(std::min(line.find_first_not_of(' '), line.size())) + " ";
    EXPECT_NE(flowing.find("ohne Einheit: pt). Standard: classic."), std::string::npos)
        << flowing;
    // Still within 79 columns, counted in characters.
    for (const std::string& line : Lines(help.out)) {
        // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so "ü", two bytes long,
        // counts as one column.
        const auto columns = std::count_if(line.begin(), line.end(),
                                           [](char c) { return (c & 0xc0) != 0x80; });
        EXPECT_LE(columns, 79) << line;
    }
}

}  // namespace
}  // namespace quirelle
