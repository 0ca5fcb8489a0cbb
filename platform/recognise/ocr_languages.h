// The OCR languages: Tesseract's trained data files in one folder, one
// file NAME.traineddata per language, each brought by a Debian package
// tesseract-ocr-NAME ("chi_sim" by tesseract-ocr-chi-sim).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/message.h"

namespace quirelle {

// The language of orientation and script detection, which recognises
// nothing itself.
inline constexpr const char* kOrientationLanguage = "osd";

// $TESSDATA_PREFIX when it is set (as Tesseract reads it), else the folder
// Debian's packages install into.
std::filesystem::path TessdataFolder();

// The languages installed in `folder`, sorted, the orientation data left out.
std::vector<std::string> InstalledLanguages(const std::filesystem::path& folder = TessdataFolder());

// Whether the orientation data is installed.
bool OrientationDataInstalled(const std::filesystem::path& folder = TessdataFolder());

// The Debian package that brings `language`.
std::string LanguagePackage(std::string_view language);

// "deu+eng" into its languages. False, with what is accepted in `error`
// (a clause: "it takes ..."),
// for an empty list, an empty name or a name that is not letters, digits
// and underscores (so that a name never reaches outside the folder).
bool ParseLanguages(std::string_view text, std::vector<std::string>& languages, std::string& error);

// An empty message when every language is installed in `folder`;
// otherwise OcrLanguageMissing for the first missing one.
Message MissingLanguage(const std::vector<std::string>& languages,
                        const std::filesystem::path& folder = TessdataFolder());

}  // namespace quirelle
