// The staging pass of the Create-PDF job: every listed picture is looked
// at once. A JPEG a PDF holds as it is needs nothing staged; every other
// picture is converted into the scratch folder, on several threads within
// a shared memory budget.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "job/create_pdf.h"
#include "platform/image_converter.h"
#include "platform/scratch_folder.h"

namespace quirelle {

// One converted frame waiting in the scratch folder.
struct StagedFrame {
    FileAt file;  // in the scratch folder
    PdfImage image;  // its declaration; image.length is the file's size
    double dpiX = 0;
    double dpiY = 0;
};

struct PreparedPicture {
    enum class Kind { LeftOut, Jpeg, Staged };
    Kind kind = Kind::LeftOut;
    PictureHandling handling = PictureHandling::None;
    std::vector<StagedFrame> frames;  // Kind::Staged, in page order
    std::string reason;               // Kind::LeftOut: why, for the user
};

struct StagingResult {
    std::vector<PreparedPicture> pictures;  // one per request picture
    bool cancelled = false;
    // The run cannot go on: the environment failed (disk full, ...) or
    // memory ran out even for one picture alone.
    bool failed = false;
    CreatePdfStatus failure = CreatePdfStatus::Environment;
    std::string failureText;  // for the user
};

// The staged file name of the picture at 1-based `position` ("001.jpg",
// ..., "1000.jpg"); later frames of the same picture get "-2", "-3", ...
std::string StagedFileName(int position, int frame = 0);

// Stages the request's pictures in `folder`, which outlives the result. `progress` gets (Staging,
// i + 1, count) after the i-th picture, in order, on the calling thread.
StagingResult StagePictures(const CreatePdfRequest& request, const ScratchFolder& folder,
                            ImageConverter& converter, const ProgressFn& progress);

}  // namespace quirelle
