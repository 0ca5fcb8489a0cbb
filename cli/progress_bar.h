// A progress bar on one terminal line, redrawn in place with '\r'.
#pragma once

#include <iosfwd>
#include <string>

#include "job/create_pdf.h"

namespace quirelle {

class ProgressBar {
public:
    explicit ProgressBar(std::ostream& terminal);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // A position within 0..range of one of the job's passes, each shown
    // under its own label: the staging pass until the first page is added,
    // then the pages.
    void Update(ProgressPass pass, int position, int range);
    // Blanks the line, so the next text starts on a clean one.
    void Clear();

    // The label a pass is shown under, in English; it is shown translated.
    static const char* Label(ProgressPass pass);

private:
    std::ostream& m_terminal;
    std::string m_shown;  // the text on the line now, empty when none
    bool m_addingPages = false;
};

}  // namespace quirelle
