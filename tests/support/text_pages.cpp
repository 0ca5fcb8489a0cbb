/*
 * Makes pictures of known text and measures how much of it a reader recovers. KnownLines can
 * supply the lines that MakeTextPage draws through one shell command, and WordsOf splits text into
 * the lists that Recall compares. The calls share nothing but the constant lines.
 */
#include "tests/support/text_pages.h"

#include <map>
#include <sstream>

#include "tests/support/pdf_tools.h"

namespace quirelle::testing {

const std::vector<std::string>& KnownLines() {
    static const std::vector<std::string> lines = {
        "Seven quiet wizards judge boxing matches",  "near the old river bank every morning",
        "while people gather fresh bread from",      "small bakery shops under bright skies",
        "the quick brown fox jumps over a lazy dog", "and twelve rivers flow north through",
    };
    return lines;
}

bool MakeTextPage(const std::filesystem::path& out, const std::vector<std::string>& lines,
                  int width, int height, int dpi, double points, const std::string& finish) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    std::ostringstream command;
    // The offset after -annotate is the baseline of the first line, so the text height in pixels
    // is added to the margin: width 2480 at 300 dpi and 12 points gives +206+256. `finish` stays
    // unquoted so that the shell splits it into separate options.
    command << "convert -size " << width << "x" << height << " xc:white -font DejaVu-Sans"
            << " -density " << dpi << " -pointsize " << points << " -fill black -annotate +"
            << width / 12 << "+" << width / 12 + static_cast<int>(points * dpi / 72) << " "
            << ShellQuote(text) << " -units PixelsPerInch " << finish << " " << ShellQuote(out);
    return RunCommand(command.str()).status == 0;
}

std::vector<std::string> WordsOf(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

double Recall(const std::vector<std::string>& expected, const std::vector<std::string>& got) {
    // Nothing expected counts as all found, which also avoids dividing by zero.
    if (expected.empty())
        return 1;
    // Counts, not a set: expecting "the the" and getting one "the" scores 0.5. Order and surplus
    // words do not matter, but case and punctuation must match.
    std::map<std::string, int> left;
    for (const std::string& word : got)
        ++left[word];
    std::size_t found = 0;
    for (const std::string& word : expected) {
        auto it = left.find(word);
        if (it != left.end() && it->second > 0) {
            --it->second;
            ++found;
        }
    }
    return static_cast<double>(found) / static_cast<double>(expected.size());
}

}  // namespace quirelle::testing
