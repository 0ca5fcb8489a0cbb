// The staging pass of the Create-PDF job: every listed picture becomes a
// numbered JPEG in the scratch folder that the PDF writer embeds as it is.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "job/create_pdf.h"
#include "platform/image_converter.h"

namespace quirelle {

struct StagedPicture {
    std::filesystem::path staged;  // folder / "001.jpg", "002.jpg", ... "1000.jpg"
    bool ok = false;
    std::string reason;  // why nothing was staged, for the user
};

// The staged file name of the picture at 1-based `position`.
std::string StagedFileName(int position);

// Stages pictures[i] as folder / StagedFileName(i + 1). A source whose
// extension is exactly "jpg" is copied byte for byte when the writer can
// embed the copy; it and every other picture are otherwise converted.
// Conversions run on up to `threads` threads (0: one per core); the staged
// names do not depend on it. `progress` gets i + 1 after the i-th picture,
// in order, on the calling thread.
std::vector<StagedPicture> StagePictures(const std::vector<std::filesystem::path>& pictures,
                                         const std::filesystem::path& folder,
                                         ImageConverter& converter, unsigned threads,
                                         const ProgressFn& progress);

}  // namespace quirelle
