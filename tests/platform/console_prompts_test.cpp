/*
 * Holds the console's reporting to its exact text. The ConsolePrompts tests hand it two string
 * streams in place of standard output and standard error, feed it messages or plain text, and
 * compare what arrived on both. A message's kind decides the stream, the prefix and which count
 * goes up, while the quiet and verbose settings decide whether a line appears. EscapeControls is
 * tested by itself first, since the later expectations rely on names and texts being escaped to
 * stay on one line.
 */
#include "platform/console_prompts.h"

#include <gtest/gtest.h>

#include <sstream>

namespace quirelle {
namespace {

Message Saved(const char* path) {
    Message saved(MessageId::Saved, MessageKind::Information);
    saved.file = path;
    return saved;
}

TEST(EscapeControls, ShowsWhatATerminalWouldActOn) {
    // Held as std::string with a stated length so that the NUL case keeps its five bytes; a C
    // string would end at "nul". The csi literal is split because "\x9b2" would be read as one
    // longer hex escape.
    struct Case {
        std::string text;
        std::string shown;
    } cases[] = {
        {"plain /tmp/a b.png", "plain /tmp/a b.png"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xb7", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xb7"},
        {"a\nb\tc\rd", "a\\nb\\tc\\rd"},
        {"\x1b[31mred\x07\x7f", "\\x1b[31mred\\x07\\x7f"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"latin1 caf\xe9.png", "latin1 caf\\xe9.png"},
        {"cut \xe2\x82", "cut \\xe2\\x82"},
        {"overlong \xc0\xaf \xe0\x80\xaf", "overlong \\xc0\\xaf \\xe0\\x80\\xaf"},
        {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
        {"csi \xc2\x9b"
         "2J nbsp \xc2\xa0",
         "csi \\xc2\\x9b2J nbsp \xc2\xa0"},
    };
    // The second check holds because a backslash passes through unescaped: "a\nb" becomes a
    // backslash and an "n", both printable, and stays so on a second pass.
    for (const auto& c : cases) {
        EXPECT_EQ(EscapeControls(c.text), c.shown);
        // Escaping what is shown changes nothing more.
        EXPECT_EQ(EscapeControls(c.shown), c.shown);
    }
}

TEST(ConsolePrompts, ListsEveryItemOnItsOwnLineWithNamesEscaped) {
    std::ostringstream out, err;
    ConsolePrompts prompts(out, err);
    Message leftOut(MessageId::LeftOut, MessageKind::Warning);
    // The headline takes its number from counts, and the lines below it come from items, so both
    // are set here.
    leftOut.counts[0] = 2;
    leftOut.items = {{"dir/a.png", ReasonId::Missing},
                     {"dir/new\nline\x1b.png", ReasonId::Damaged}};
    prompts.Report(leftOut);
    EXPECT_EQ(err.str(),
              "quirelle-cli: warning: 2 pictures were left out of the PDF. The other pages keep "
              "their order.\n"
              "quirelle-cli: warning: dir/a.png cannot be read: the file is missing.\n"
              "quirelle-cli: warning: dir/new\\nline\\x1b.png cannot be decoded: the picture is "
              "damaged or incomplete.\n");
    EXPECT_EQ(out.str(), "");
}

TEST(ConsolePrompts, AStreamThatFailedIsLeftAlone) {
    std::ostringstream out, err;
    // A stream marked bad drops what is inserted, so err stays empty, yet the error is still
    // counted and out still gets its own line.
    err.setstate(std::ios::badbit);
    ConsolePrompts prompts(out, err);
    prompts.Report(Message(MessageId::NotWritten, MessageKind::Error));
    prompts.Report(Saved("/tmp/a.pdf"));
    EXPECT_EQ(prompts.errorCount(), 1);
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(out.str(), "PDF Saved in File: /tmp/a.pdf\n");
}

TEST(ConsolePrompts, SendsProblemsToStandardErrorAndConfirmationsToStandardOutput) {
    std::ostringstream out, err;
    ConsolePrompts prompts(out, err);
    prompts.Report(Saved("/tmp/a.pdf"));
    Message empty(MessageId::FolderEmpty, MessageKind::Warning);
    empty.file = "shots";
    prompts.Report(empty);
    // The caller's text is escaped like a file name: its break shows as a backslash and an "n", so
    // the error stays one prefixed line.
    prompts.Tell("a text of the caller's own\nwith a break", MessageKind::Error);
    EXPECT_EQ(out.str(), "PDF Saved in File: /tmp/a.pdf\n");
    EXPECT_EQ(err.str(),
              "quirelle-cli: warning: The folder shots holds no pictures this program reads, so "
              "nothing was taken from it.\n"
              "quirelle-cli: error: a text of the caller's own\\nwith a break\n");
    EXPECT_EQ(prompts.warningCount(), 1);
    EXPECT_EQ(prompts.errorCount(), 1);
}

TEST(ConsolePrompts, QuietKeepsOnlyProblemsAndClearsTheLineFirst) {
    std::ostringstream out, err;
    ConsolePrompts prompts(out, err);
    prompts.SetQuiet(true);
    int cleared = 0;
    // Runs before a line that is written, not before one that quiet holds back: two messages go in
    // below and the count ends at 1.
    prompts.SetBeforeLine([&] { ++cleared; });
    prompts.Report(Saved("/tmp/a.pdf"));
    prompts.Tell("careful", MessageKind::Warning);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "quirelle-cli: warning: careful\n");
    EXPECT_EQ(cleared, 1);
}

// Details are for --verbose, and go to standard error beside the
// warnings, named by the program, so that the output stays the PDF's.
TEST(ConsolePrompts, DetailsOnlyWhenVerboseOnStandardError) {
    Message skipped(MessageId::FileSkipped, MessageKind::Detail);
    skipped.file = "shots/notes.txt";
    for (bool verbose : {false, true}) {
        std::ostringstream out, err;
        ConsolePrompts prompts(out, err);
        prompts.SetVerbose(verbose);
        prompts.SetQuiet(true);  // quiet silences confirmations, not what was asked for
        prompts.Report(skipped);
        EXPECT_EQ(out.str(), "");
        EXPECT_EQ(err.str(), verbose ? "quirelle-cli: Skipped shots/notes.txt: its name is not "
                                       "that of a picture this program reads.\n"
                                     : "");
        // A detail counts as neither warning nor error, whether it was shown or not.
        EXPECT_EQ(prompts.warningCount() + prompts.errorCount(), 0);
    }
}

TEST(ConsolePrompts, AnswersDialogsFromTheCommandLine) {
    std::ostringstream out, err;
    ConsolePrompts prompts(out, err);
    EXPECT_FALSE(prompts.AskSavePath({}).has_value());
    prompts.SetSavePath("/tmp/out.pdf");
    // The path set beforehand wins over the suggested one in the request.
    EXPECT_EQ(prompts.AskSavePath({"/tmp/MyPdfDemo.pdf", "pdf", {}}),
              std::filesystem::path("/tmp/out.pdf"));
    // A save path answers the save dialog alone; the open dialog still gets no answer.
    EXPECT_FALSE(prompts.AskOpenPaths({}).has_value());
    EXPECT_EQ(out.str() + err.str(), "");
}

}  // namespace
}  // namespace quirelle
