#include "cli/progress_bar.h"

#include <ostream>

namespace quirelle {
namespace {

constexpr int kBarWidth = 30;

}  // namespace

ProgressBar::ProgressBar(std::ostream& terminal) : m_terminal(terminal) {}

ProgressBar::~ProgressBar() {
    Clear();
}

void ProgressBar::Update(int position, int range) {
    // The job starts each pass at 0; the first pass stages the pictures,
    // the second makes the pages.
    if (position == 0 && m_last > 0)
        ++m_pass;
    m_last = position;
    if (range <= 0 || m_pass > 2)
        return;
    if (position < 0)
        position = 0;
    if (position > range)
        position = range;
    const int filled = static_cast<int>(static_cast<long long>(position) * kBarWidth / range);
    std::string text = m_pass == 1 ? "converting " : "adding pages ";
    text += '[' + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "] " +
            std::to_string(position) + '/' + std::to_string(range);
    if (text == m_shown)
        return;
    std::string padding(m_shown.size() > text.size() ? m_shown.size() - text.size() : 0, ' ');
    m_terminal << '\r' << text << padding << std::flush;
    m_shown = std::move(text);
}

void ProgressBar::Clear() {
    if (m_shown.empty())
        return;
    m_terminal << '\r' << std::string(m_shown.size(), ' ') << '\r' << std::flush;
    m_shown.clear();
}

}  // namespace quirelle
