// quirelle-cli as other command-line tools are used: names read from a
// list or a pipe, shortened options, -V, details on standard error.
#include <cstdlib>

#include "tests/cli/cli_fixture.h"

namespace quirelle {
namespace {

TEST_F(CliTest, NamesFromAListKeepTheirPlaceAmongTheOthers) {
    const auto a = Png("a.png", 10, 10), b = Png("b.png", 20, 10), c = Png("c.png", 30, 10),
               d = Png("d.png", 40, 10);
    // One name a line; a blank line is no name.
    const std::string list = S(b) + "\n\n" + S(c) + "\n";
    testing::WriteFileBytes(dir / "list.txt", Bytes(list.begin(), list.end()));
    const CliOutcome run =
        Cli({"-q", S(a), "--files-from", S(dir / "list.txt"), S(d), "-o", S(pdf)});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(ImageSizes(pdf), (std::vector<std::string>{"10x10", "20x10", "30x10", "40x10"}));
}

// What find -print0 sends: NUL after every name, and a name may hold a line
// break; a name that is a folder stands for its pictures as on the line.
TEST_F(CliTest, NulSeparatedNamesFromStandardInput) {
    const auto odd = Png("line\nbreak.png", 20, 10);
    Folder("shots");
    Png("shots/2.png", 30, 10);
    Png("shots/10.png", 40, 10);
    CliSetup setup;
    setup.input = S(odd) + std::string(1, '\0') + S(dir / "shots") + std::string(1, '\0');
    const CliOutcome run = Cli({"-q", "--files-from", "-", "-o", S(pdf)}, setup);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(ImageSizes(pdf), (std::vector<std::string>{"20x10", "30x10", "40x10"}));
}

TEST_F(CliTest, AFindPipelineFeedsIt) {
    Folder("scans");
    Png("scans/p1.png", 11, 10);
    Png("scans/p2.png", 12, 10);
    Text("scans/readme.txt");
    const std::string command = "find '" + S(dir / "scans") +
                                "' -name '*.png' -print0 | sort -z | '" QUIRELLE_CLI
                                "' -q --files-from - -o '" +
                                S(pdf) + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(ImageSizes(pdf), (std::vector<std::string>{"11x10", "12x10"}));
}

TEST_F(CliTest, AListThatCannotBeReadEndsTheRunBeforeAnythingIsWritten) {
    const auto a = Png("a.png", 10, 10);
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
    const CliOutcome run = Cli({"--land", "--qui", "--out", S(pdf), S(a)});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(PdfInfo(pdf, "Page size"), "813 x 619 pts");

    const CliOutcome ambiguous = Cli({"--l", "-o", S(pdf), S(a)});
    EXPECT_EQ(ambiguous.code, 2);
    EXPECT_EQ(ambiguous.err,
              "quirelle-cli: error: The option '--l' is ambiguous: it could be --landscape or "
              "--lossless (see quirelle-cli --help).\n");

    const CliOutcome version = Cli({"-V"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, "quirelle-cli " QUIRELLE_VERSION "\n");

    const CliOutcome dash = Cli({"-o", S(pdf), "-"});
    EXPECT_EQ(dash.code, 2);
    EXPECT_NE(dash.err.find("A lone '-' names no picture"), std::string::npos) << dash.err;
}

}  // namespace
}  // namespace quirelle
