/*
 * Derives its answers from the rows of PictureFormats(): a sorted list of extensions, built once
 * on first use, which the name test searches, and the dialog's filters, built afresh on each call.
 * The list must stay sorted, because the test is a binary search.
 */
#include "platform/readable_formats.h"

#include <algorithm>

#include "platform/decode/picture_formats.h"

namespace quirelle {

const std::vector<std::string>& ReadableExtensions() {
    static const std::vector<std::string> extensions = [] {
        std::vector<std::string> list;
        for (const PictureFormat& format : PictureFormats())
            list.insert(list.end(), format.extensions.begin(), format.extensions.end());
        std::sort(list.begin(), list.end());
        // Rows may share an extension; unique drops only equal neighbours, so the sort has to come
        // first.
        list.erase(std::unique(list.begin(), list.end()), list.end());
        return list;
    }();
    return extensions;
}

bool IsImageFileName(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    if (name.empty() || name.front() == '.' || dot == std::string::npos)
        return false;
    // "a.tar.PNG" gives "PNG", lowered below to "png"; "scan." gives an empty string.
    std::string extension = name.substr(dot + 1);
    // Bytes, not characters: a name need not be UTF-8, and only ASCII
    // letters occur in the table.
    std::transform(extension.begin(), extension.end(), extension.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    const auto& known = ReadableExtensions();
    return std::binary_search(known.begin(), known.end(), extension);
}

std::vector<FileFilter> ReadableFormatFilters() {
    std::vector<FileFilter> filters(1, FileFilter{"All Images", {}});
    for (const PictureFormat& format : PictureFormats()) {
        FileFilter filter{std::string(format.name), {}};
        for (std::string_view extension : format.extensions) {
            filter.patterns.push_back("*." + std::string(extension));
            // Reached through front() each time, as the push_back below may move the filters in
            // memory.
            filters.front().patterns.push_back(filter.patterns.back());
        }
        filters.push_back(std::move(filter));
    }
    return filters;
}

}  // namespace quirelle
