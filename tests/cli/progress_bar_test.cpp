/*
 * Runs a progress bar through its passes into a string stream, lets it go out of scope, then
 * checks the collected text for the labels, the fill, the counts and the closing blanks.
 */
#include "cli/progress_bar.h"

#include <gtest/gtest.h>

#include <sstream>

namespace quirelle {
namespace {

TEST(ProgressBar, ShowsEachPassUnderItsLabelOnOneLineAndLeavesItBlank) {
    std::ostringstream terminal;
    {
        ProgressBar bar(terminal);
        for (ProgressPass pass : {ProgressPass::Staging, ProgressPass::Pages})
            for (int position = 0; position <= 4; ++position)
                bar.Update(pass, position, 4);
        bar.Update(ProgressPass::Writing, 0, 1);
    }
    const std::string text = terminal.str();
    EXPECT_EQ(text.find('\n'), std::string::npos);
    // At 2 of 4, half of the cells are filled.
    EXPECT_NE(text.find("converting [###############...............] 2/4"), std::string::npos);
    EXPECT_NE(text.find("adding pages [##############################] 4/4"), std::string::npos);
    EXPECT_NE(text.find("writing [..............................]"), std::string::npos);
    // Ends by blanking what it drew, so the shell prompt starts clean.
    const size_t last = text.rfind('\r', text.size() - 2);
    // The search starts before the final return, so it finds the one that opens the last blanking.
    ASSERT_NE(last, std::string::npos);
    EXPECT_EQ(text.back(), '\r');
    EXPECT_EQ(text.substr(last + 1, text.size() - last - 2).find_first_not_of(' '),
              std::string::npos);
}

}  // namespace
}  // namespace quirelle
