// Turning any picture into a JPEG that the PDF writer embeds directly.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/prompts.h"

namespace quirelle {

struct ConversionResult {
    bool ok = false;
    std::string reason;  // for the user when !ok: "not a picture this program can read", ...
};

class ImageConverter {
public:
    virtual ~ImageConverter() = default;

    // Decodes `source` (format found by content when the extension says
    // nothing), applies its EXIF orientation, lays transparent pixels over
    // white, and writes a baseline JFIF JPEG (quality 75, no metadata) to
    // `target`. A picture above the pixel limit is refused. On failure no
    // file is left at `target`. Safe to call from several threads at once.
    virtual ConversionResult ConvertToJpeg(const std::filesystem::path& source,
                                           const std::filesystem::path& target) = 0;

    // The open dialog's filters: "All Images" with every installed reader's
    // patterns first, then one entry per format.
    virtual std::vector<FileFilter> ReadableFormats() = 0;
};

}  // namespace quirelle
