#include "ui/help_entries.h"

#include "platform/qt_paths.h"

namespace quirelle {

namespace {

QString WithoutTrailingBlanks(std::string_view text) {
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return FromUtf8(text);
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
