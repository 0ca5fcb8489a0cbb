#include "platform/console_prompts.h"

#include <gtest/gtest.h>

#include <sstream>

namespace quirelle {
namespace {

TEST(OneLine, JoinsLinesSoThatScriptsReadOneMessagePerLine) {
    struct Case {
        const char* text;
        const char* line;
    } cases[] = {
        {"PDF Saved in File:\n/tmp/a.pdf", "PDF Saved in File: /tmp/a.pdf"},
        {"Can't Create\nquirelle-x", "Can't Create: quirelle-x"},
        {"Ends with a break\n", "Ends with a break"},
        {"Windows\r\nbreaks", "Windows: breaks"},
        {"Left out.\n\na.png: missing", "Left out. a.png: missing"},
        {"2 left out\na.png: missing\nb.png: unreadable\nFix them.",
         "2 left out: a.png: missing; b.png: unreadable. Fix them."},
        {"Can't Create\nQuirelle-XXXXXX\n\nNo folder.",
         "Can't Create: Quirelle-XXXXXX. No folder."},
        {"\nleading", "leading"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OneLine(c.text), c.line) << c.text;
}

TEST(EscapeControls, ShowsWhatATerminalWouldActOn) {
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
    for (const auto& c : cases) {
        EXPECT_EQ(EscapeControls(c.text), c.shown);
        // Escaping what is shown changes nothing more.
        EXPECT_EQ(EscapeControls(c.shown), c.shown);
    }
}

TEST(ConsolePrompts, ListsEveryItemOnItsOwnLineWithNamesEscaped) {
    std::ostringstream out, err;
    ConsolePrompts prompts(out, err);
    prompts.ListMessage("2 pictures were left out of the PDF.",
                        {"dir/a.png is missing", "dir/new\nline\x1b.png is damaged"},
                        MessageKind::Warning);
    EXPECT_EQ(err.str(),
              "quirelle-cli: warning: 2 pictures were left out of the PDF.\n"
              "quirelle-cli: warning: dir/a.png is missing.\n"
              "quirelle-cli: warning: dir/new\\nline\\x1b.png is damaged.\n");
    EXPECT_EQ(out.str(), "");
}

TEST(ConsolePrompts, AStreamThatFailedIsLeftAlone) {
    std::ostringstream out, err;
    err.setstate(std::ios::badbit);
    ConsolePrompts prompts(out, err);
    prompts.Message("a problem", MessageKind::Error);
    prompts.Message("PDF Saved in File:\n/tmp/a.pdf", MessageKind::Information);
    EXPECT_EQ(prompts.errorCount(), 1);
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(out.str(), "PDF Saved in File: /tmp/a.pdf\n");
}

TEST(ConsolePrompts, SendsProblemsToStandardErrorAndConfirmationsToStandardOutput) {
    std::ostringstream out, err;
    ConsolePrompts prompts(out, err);
    prompts.Message("PDF Saved in File:\n/tmp/a.pdf", MessageKind::Information, "Saved:");
    prompts.Message("1 picture was left out.\nb.png: is missing\n", MessageKind::Warning);
    prompts.Message("No page could be made.\n", MessageKind::Error);
    EXPECT_EQ(out.str(), "PDF Saved in File: /tmp/a.pdf\n");
    EXPECT_EQ(err.str(),
              "quirelle-cli: warning: 1 picture was left out. b.png: is missing\n"
              "quirelle-cli: error: No page could be made.\n");
    EXPECT_EQ(prompts.warningCount(), 1);
    EXPECT_EQ(prompts.errorCount(), 1);
}

TEST(ConsolePrompts, QuietKeepsOnlyProblemsAndClearsTheLineFirst) {
    std::ostringstream out, err;
    ConsolePrompts prompts(out, err);
    prompts.SetQuiet(true);
    int cleared = 0;
    prompts.SetBeforeLine([&] { ++cleared; });
    prompts.Message("PDF Saved in File:\n/tmp/a.pdf", MessageKind::Information);
    prompts.Message("careful", MessageKind::Warning);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "quirelle-cli: warning: careful\n");
    EXPECT_EQ(cleared, 1);
}

TEST(ConsolePrompts, AnswersDialogsFromTheCommandLine) {
    std::ostringstream out, err;
    ConsolePrompts prompts(out, err);
    EXPECT_FALSE(prompts.AskSavePath({}).has_value());
    prompts.SetSavePath("/tmp/out.pdf");
    EXPECT_EQ(prompts.AskSavePath({"/tmp/MyPdfDemo.pdf", "pdf", {}}),
              std::filesystem::path("/tmp/out.pdf"));
    EXPECT_FALSE(prompts.AskOpenPaths({}).has_value());
    EXPECT_EQ(out.str() + err.str(), "");
}

}  // namespace
}  // namespace quirelle
