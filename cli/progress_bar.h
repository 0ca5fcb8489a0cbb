// A progress bar on one terminal line, redrawn in place with '\r'.
#pragma once

#include <iosfwd>
#include <string>

namespace quirelle {

class ProgressBar {
public:
    explicit ProgressBar(std::ostream& terminal);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // One position of the job's two passes (each runs 0..range).
    void Update(int position, int range);
    // Blanks the line, so the next text starts on a clean one.
    void Clear();

private:
    std::ostream& m_terminal;
    std::string m_shown;  // the text on the line now, empty when none
    int m_pass = 1;
    int m_last = 0;
};

}  // namespace quirelle
