// Picture conversion and OCR decode pictures with Qt's image classes, and
// QtGui with what it pulls in (OpenGL, fonts, X11, D-Bus, ICU) takes half
// the start-up of a short run. For quirelle-cli they live in a module of
// their own, lib/quirelle/converter/ (module_loader.h), loaded the first
// time a picture must be decoded: a run whose pictures all go into their
// pages as they are (JFIF JPEGs, Group 4 TIFFs), and --help or --version,
// never load QtGui. The dialog needs QtGui anyway and links the converter
// itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/image_converter.h"
#include "platform/module_loader.h"
#include "platform/recognise/text_recogniser.h"

namespace quirelle {

// What the module gives: the converter with a pixel limit (as
// QtImageConverter takes it), and the recogniser for `languages` whose
// data is in `tessdata` (as TesseractRecogniser takes them). Both may be
// made once and used from several threads at once.
struct ConverterModule {
    std::unique_ptr<ImageConverter> (*converter)(std::uint64_t pixelLimit);
    std::unique_ptr<TextRecogniser> (*recogniser)(const std::vector<std::string>& languages,
                                                  const std::filesystem::path& tessdata,
                                                  std::uint64_t pixelLimit);
};

inline constexpr ModuleName kConverterModule{"converter", "quirelle-converter.so",
                                             "quirelle_converter_module"};

}  // namespace quirelle
