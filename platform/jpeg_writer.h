// Encoding decoded pixels as the JPEG the PDF writer embeds directly:
// baseline, JFIF header, no metadata.
#pragma once

#include <filesystem>
#include <string>

class QImage;

namespace quirelle {

struct JpegWriteResult {
    bool ok = false;
    std::string reason;  // for the user when !ok
};

// Encodes `image` at quality 75 (4:2:0 for colour; one component when the
// picture is greyscale) and writes it to `target` through a temporary file
// in the same folder that is renamed over it once complete, so a failure
// leaves nothing at `target`. Transparent pixels must already have been
// laid over a background: any alpha channel is ignored here.
JpegWriteResult WriteJpegFile(const QImage& image, const std::filesystem::path& target);

}  // namespace quirelle
