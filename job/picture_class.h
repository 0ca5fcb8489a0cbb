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
    int orientation = 1;  // 1..8 of a picture kept as it is (EXIF, a TIFF's Orientation tag)
    double dpiX = 0;
    double dpiY = 0;
    // A JPEG kept as it is whose end marker is missing (a file cut short):
    // it gets its page, but only part of it may show, as Create PDF will
    // say; `reason` tells it.
    bool damaged = false;
};

// Safe to call from several threads at once (as far as the converter is).
// What a converted picture becomes is foreseen from its header (one bit a
// pixel, a palette, its size); its pixels may still decide otherwise.
PictureClass ClassifyPicture(const std::filesystem::path& picture, Compression compression,
                             ImageConverter& converter, ColourMode colour = ColourMode::Keep);

// The handling the header foresees for a picture that is converted.
PictureHandling ForeseenConversion(const PictureProbe& probe, Compression compression,
                                   ColourMode colour = ColourMode::Keep);

}  // namespace quirelle
