// Fills the lists of formats into the files made at build time from the
// one table of formats (platform/decode/picture_formats.h): the desktop
// entry's MimeType, the bash completion's picture names, the AppStream and
// the package descriptions.
//
//   quirelle-format-lists [--wrap COLUMNS] TEMPLATE OUTPUT
//
// In TEMPLATE, @QUIRELLE_FORMAT_NAMES@ becomes "JPEG, PNG, ... and XBM",
// @QUIRELLE_MIME_TYPES@ "image/jpeg;image/png;...;" and
// @QUIRELLE_EXTENSIONS@ "jpg|jpeg|...". With --wrap every paragraph (lines
// between blank lines) is flowed again into lines of at most COLUMNS
// characters, as a Debian package description wants them.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/decode/picture_formats.h"

namespace {

using quirelle::PictureFormat;
using quirelle::PictureFormats;

std::string FormatNames() {
    std::vector<std::string> names;
    for (const PictureFormat& format : PictureFormats())
        names.emplace_back(format.name);
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            text += i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text;
}

// Each name once, in the table's order.
std::string Joined(std::span<const std::string_view> PictureFormat::*list, const char* between,
                   const char* after) {
    std::set<std::string_view> seen;
    std::string text;
    for (const PictureFormat& format : PictureFormats()) {
        for (std::string_view name : format.*list) {
            if (!seen.insert(name).second)
                continue;
            if (!text.empty())
                text += between;
            text += name;
            text += after;
        }
    }
    return text;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
        text.replace(at, from.size(), to), at += to.size();
}

std::string Wrapped(const std::string& text, std::size_t columns) {
    std::istringstream lines(text);
    std::string line, result, paragraph;
    const auto flush = [&] {
        std::istringstream words(paragraph);
        std::string word, current;
        while (words >> word) {
            if (!current.empty() && current.size() + 1 + word.size() > columns) {
                result += current + "\n";
                current.clear();
            }
            current += (current.empty() ? "" : " ") + word;
        }
        if (!current.empty())
            result += current + "\n";
        paragraph.clear();
    };
    while (std::getline(lines, line)) {
        if (line.find_first_not_of(" \t") == std::string::npos) {
            flush();
            result += "\n";
        } else {
            paragraph += line + " ";
        }
    }
    flush();
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t wrap = 0;
    int first = 1;
    if (argc == 5 && std::string(argv[1]) == "--wrap") {
        wrap = std::strtoul(argv[2], nullptr, 10);
        first = 3;
    }
    if (argc - first != 2 || (first == 3 && wrap == 0)) {
        std::fprintf(stderr, "usage: %s [--wrap COLUMNS] TEMPLATE OUTPUT\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[first], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[first]);
        return 1;
    }
    std::ostringstream read;
    read << in.rdbuf();
    std::string text = read.str();
    ReplaceAll(text, "@QUIRELLE_FORMAT_NAMES@", FormatNames());
    ReplaceAll(text, "@QUIRELLE_MIME_TYPES@", Joined(&PictureFormat::mimeTypes, "", ";"));
    ReplaceAll(text, "@QUIRELLE_EXTENSIONS@", Joined(&PictureFormat::extensions, "|", ""));
    if (wrap > 0)
        text = Wrapped(text, wrap);
    std::ofstream out(argv[first + 1], std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[first + 1]);
        return 1;
    }
    return 0;
}
