/*
 * Ties language names to data files in one folder, and checks names before they become part of a
 * path. ParseLanguages holds the rule for a valid name; InstalledLanguages puts the stem of each
 * data file through it as well. MissingLanguage does no such check itself, so it expects names
 * that have already been parsed; it looks for their files in turn and stops at the first one
 * absent.
 */
#include "platform/recognise/ocr_languages.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdlib>
#include <system_error>

namespace quirelle {
namespace {

constexpr const char* kSuffix = ".traineddata";

#ifndef QUIRELLE_TESSDATA
#define QUIRELLE_TESSDATA "/usr/share/tesseract-ocr/5/tessdata"
#endif

bool Installed(const std::filesystem::path& folder, const std::string& language) {
    std::error_code ec;
    // With the error code, a folder that cannot be read counts as not installed instead of
    // throwing.
    return std::filesystem::is_regular_file(folder / (language + kSuffix), ec);
}

}  // namespace

std::filesystem::path TessdataFolder() {
    const char* prefix = std::getenv("TESSDATA_PREFIX");
    // A variable that is set but empty counts as unset.
    if (prefix && *prefix)
        return prefix;
    return QUIRELLE_TESSDATA;
}

std::vector<std::string> InstalledLanguages(const std::filesystem::path& folder) {
    std::vector<std::string> languages;
    std::error_code ec;
    // A folder that cannot be opened gives an empty list. The increment sets ec anew, so an error
    // from is_regular_file below skips that entry without ending the loop.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::size_t suffix = std::char_traits<char>::length(kSuffix);
        if (name.size() <= suffix || name.compare(name.size() - suffix, suffix, kSuffix) != 0)
            continue;
        std::string language = name.substr(0, name.size() - suffix);
        std::vector<std::string> one;
        std::string error;
        // A stem "deu+eng" parses into two names and is dropped; "osd" is refused by the parser,
        // which keeps the orientation data out.
        if (ParseLanguages(language, one, error) && one.size() == 1 && it->is_regular_file(ec))
            languages.push_back(std::move(language));
    }
    std::sort(languages.begin(), languages.end());
    return languages;
}

bool OrientationDataInstalled(const std::filesystem::path& folder) {
    return Installed(folder, kOrientationLanguage);
}

std::string LanguagePackage(std::string_view language) {
    std::string package = "tesseract-ocr-";
    // Debian package names allow neither capitals nor underscores.
    for (char c : language)
        package += c == '_' ? '-' : static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return package;
}

bool ParseLanguages(std::string_view text, std::vector<std::string>& languages,
                    std::string& error) {
    languages.clear();
    const auto refuse = [&] {
        // Names accepted before the bad one must not reach the caller.
        languages.clear();
        error = QCoreApplication::translate(
                    "OcrLanguages",
                    "it takes Tesseract's language names joined by +, such as eng or deu+eng")
                    .toStdString();
        return false;
    };
    std::size_t start = 0;
    while (true) {
        // Without a further + the name runs to the end of the text. For "deu+" the second pass
        // starts at the end, finds an empty name and refuses the list.
        const std::size_t end = std::min(text.find('+', start), text.size());
        const std::string_view name = text.substr(start, end - start);
        const bool valid = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '_';
        });
        if (!valid)
            return refuse();
        if (name == kOrientationLanguage) {
            languages.clear();
            error = QCoreApplication::translate(
                        "OcrLanguages",
                        "osd is Tesseract's orientation data, not a language: give the "
                        "languages of the text, such as eng or deu+eng")
                        .toStdString();
            return false;
        }
        // Repeats are dropped and the order of first mention is kept: "eng+deu+eng" gives eng,
        // deu.
        if (std::find(languages.begin(), languages.end(), name) == languages.end())
            languages.emplace_back(name);
        if (end == text.size())
            return true;
        start = end + 1;
    }
}

Message MissingLanguage(const std::vector<std::string>& languages,
                        const std::filesystem::path& folder) {
    for (const std::string& language : languages) {
        if (!Installed(folder, language)) {
            Message message(MessageId::OcrLanguageMissing, MessageKind::Error);
            message.word = language;
            message.folder = folder;
            message.file = LanguagePackage(language);
            return message;
        }
    }
    return {};
}

}  // namespace quirelle
