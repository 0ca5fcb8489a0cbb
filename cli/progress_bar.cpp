#include "cli/progress_bar.h"

#include <QCoreApplication>

#include <ostream>

namespace quirelle {
namespace {

constexpr int kBarWidth = 30;

}  // namespace

ProgressBar::ProgressBar(std::ostream& terminal) : m_terminal(terminal) {}

ProgressBar::~ProgressBar() {
    Clear();
}

const char* ProgressBar::Label(ProgressPass pass) {
    switch (pass) {
        case ProgressPass::Staging:
            return QT_TRANSLATE_NOOP("ProgressBar", "converting");
        case ProgressPass::Pages:
            return QT_TRANSLATE_NOOP("ProgressBar", "adding pages");
        case ProgressPass::Writing:
            return QT_TRANSLATE_NOOP("ProgressBar", "writing");
        case ProgressPass::Recognising:
            return QT_TRANSLATE_NOOP("ProgressBar", "recognising text, page");
    }
    return QT_TRANSLATE_NOOP("ProgressBar", "working");
}

void ProgressBar::Update(ProgressPass pass, int position, int range) {
    if (range <= 0 || !m_terminal)
        return;
    // The passes run together, picture by picture: the line shows the
    // pictures converted until the first page is in, then the pages; both
    // counts at once would only make it flicker.
    if (pass == ProgressPass::Pages || pass == ProgressPass::Recognising) {
        if (position == 0 && !m_addingPages)
            return;
        m_addingPages = true;
    } else if (pass == ProgressPass::Staging && m_addingPages) {
        return;
    }
    if (position < 0)
        position = 0;
    if (position > range)
        position = range;
    const int filled = static_cast<int>(static_cast<long long>(position) * kBarWidth / range);
    std::string text = QCoreApplication::translate("ProgressBar", Label(pass)).toStdString() +
                       " [" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') +
                       "] ";
    // The writing pass is one step; a count would say nothing.
    if (pass != ProgressPass::Writing)
        text += std::to_string(position) + '/' + std::to_string(range);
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
