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
         "2 left out: a.png: missing; b.png: unreadable; Fix them."},
        {"\nleading", "leading"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OneLine(c.text), c.line) << c.text;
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
