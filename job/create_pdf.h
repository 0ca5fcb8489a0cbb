// The Create-PDF job without any widget: stages every picture as a numbered
// JPEG in a private scratch folder, feeds the staged files to the PDF writer
// in list order and writes the document over the output path atomically.
// The dialog's OnCreatePdf and quirelle-cli both run it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/image_converter.h"
#include "platform/prompts.h"

namespace quirelle {

enum class Orientation { Portrait, Landscape };

struct CreatePdfRequest {
    std::vector<std::filesystem::path> pictures;  // page order
    Orientation orientation = Orientation::Portrait;
    std::filesystem::path output;  // replaced only when the whole document was written
    // Where the private scratch folder is made; empty: the system's
    // temporary-files folder.
    std::filesystem::path tempRoot;
    // Conversions run on up to this many threads; 0: one per core.
    unsigned threads = 0;
};

// What became of one listed picture.
struct PictureOutcome {
    std::filesystem::path source;
    bool hasPage = false;
    std::string reason;  // why it has no page, for the user
};

enum class CreatePdfStatus {
    Written,        // the output holds the document; see pictures for any left out
    NoPage,         // no picture could be made a page; nothing was written
    ScratchFailed,  // the scratch folder could not be made; nothing was staged
    OutputFailed,   // the document could not be written; the output is untouched
    OutOfMemory,    // the document could not be built; nothing was written
};

struct CreatePdfResult {
    CreatePdfStatus status = CreatePdfStatus::NoPage;
    std::vector<PictureOutcome> pictures;  // one per request.pictures, same order
    std::uint32_t pageCount = 0;
    std::uint64_t bytesWritten = 0;
    std::string error;  // the message shown for a status other than Written
};

// Progress of both passes: position within 0..range. Called on the calling
// thread only.
using ProgressFn = std::function<void(int position, int range)>;

// Runs the job. Every message (the writer's warnings, the left-out pictures,
// errors and the "PDF Saved in File:\n" confirmation) goes through `prompts`.
CreatePdfResult CreatePdf(const CreatePdfRequest& request, Prompts& prompts,
                          ImageConverter& converter, const ProgressFn& progress = {});

}  // namespace quirelle
