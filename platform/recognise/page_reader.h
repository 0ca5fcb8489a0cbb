// The OCR engine as the programs reach it: a PageReader that finds the
// words on a grey picture. Tesseract's reader lives in a module of its own
// (kOcrModule, see module_loader.h): libtesseract and what it pulls in
// (leptonica's codecs, libcurl, libarchive, OpenMP) take longer to load
// than a whole run of a few JPEGs, so only a run that asks for OCR loads
// them. Neither Qt nor the decoders are needed here: the caller decodes.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/module_loader.h"
#include "platform/recognise/text_recogniser.h"

namespace quirelle {

// Grey pixels, one byte each, 0 black; rows `bytesPerLine` apart.
struct GreyPicture {
    const unsigned char* bits = nullptr;
    int width = 0;
    int height = 0;
    int bytesPerLine = 0;
    int dpi = 0;  // the resolution the file states; 0 lets the engine estimate one
};

class PageReader {
public:
    virtual ~PageReader() = default;

    // The words of `picture`, as Recognition describes them; with
    // `turnUpright`, the quarter turns that show its text upright too.
    // reason and noMemory are the reader's own failures (the engine did
    // not start, gave up, or ran out of memory). Safe from several
    // threads at once: each call takes an engine no other call uses
    // meanwhile, and keeps it for the next.
    virtual Recognition Read(const GreyPicture& picture, bool turnUpright) = 0;

    // Lends the calling thread to the pictures other threads are reading
    // meanwhile (a part of a picture at a time), until `stillNeeded` says
    // no further picture can come: for a thread that has no picture left,
    // while others still read theirs. It holds an engine only while
    // `memory` lets it. Returns how many parts it read.
    virtual std::size_t Help(const std::function<bool()>& stillNeeded,
                             const HelperMemory& memory) = 0;
};

// What the module gives: a reader for `languages` (as ParseLanguages gives
// them), whose data is in `tessdata`, with the orientation data there too
// when `orientation` (OrientationDataInstalled); null when memory runs out.
struct OcrModule {
    std::unique_ptr<PageReader> (*open)(const std::vector<std::string>& languages,
                                        const std::filesystem::path& tessdata, bool orientation);
};

inline constexpr ModuleName kOcrModule{"ocr", "quirelle-tesseract.so", "quirelle_ocr_module"};

}  // namespace quirelle
