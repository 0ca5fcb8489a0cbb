// PageReader on libtesseract: each thread that reads gets an engine of its
// own (a recognition engine for the languages and, once a page needs it,
// one for orientation), kept for the next picture. This is what the OCR
// module (quirelle-tesseract.so) carries; tests and tools may link it
// directly.
//
// Tesseract's own parallel loops (OpenMP, in Debian's build) are turned
// off: pages are read side by side instead, one engine per thread, which
// keeps every core busy without oversubscribing them.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/recognise/page_reader.h"

namespace quirelle {

// A reader for `languages`, whose data is looked for in `tessdata`; with
// `orientation`, pages may be asked how their text lies (OcrModule::open).
std::unique_ptr<PageReader> OpenTesseractReader(const std::vector<std::string>& languages,
                                                const std::filesystem::path& tessdata,
                                                bool orientation);

}  // namespace quirelle
