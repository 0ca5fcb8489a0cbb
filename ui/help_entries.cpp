#include "ui/help_entries.h"

namespace quirelle {

namespace {

QString WithoutTrailingBlanks(std::string_view text) {
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}  // namespace

HelpRow SplitHelpEntry(std::string_view entry) {
    const auto colon = entry.find(':');
    if (colon == std::string_view::npos)
        return {WithoutTrailingBlanks(entry), QString()};
    return {WithoutTrailingBlanks(entry.substr(0, colon)),
            WithoutTrailingBlanks(entry.substr(colon + 1))};
}

}  // namespace quirelle
