// What the job will do with a picture, found from its header alone: for
// the dialog's status marks and preview, before Create PDF runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "job/create_pdf.h"
#include "platform/image_converter.h"

namespace quirelle {

struct PictureClass {
    PictureHandling handling = PictureHandling::None;  // None: cannot be read
    Reason reason;                                     // why it cannot be read
    std::uint32_t width = 0;                           // as stored; 0 when the header does not tell
    std::uint32_t height = 0;
    int orientation = 1;  // EXIF 1..8 of a JPEG kept as it is
    double dpiX = 0;
    double dpiY = 0;
};

// Safe to call from several threads at once (as far as the converter is).
PictureClass ClassifyPicture(const std::filesystem::path& picture, bool lossless,
                             ImageConverter& converter);

}  // namespace quirelle
