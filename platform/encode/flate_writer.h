// Encoding decoded pixels losslessly as the PDF writer embeds them: zlib
// data of PNG-predicted rows (/Predictor 15), 8 bits a component.
#pragma once

#include <filesystem>

#include "platform/image_converter.h"

class QImage;

namespace quirelle {

struct FlateSettings {
    int level = 6;  // zlib's compression level, 1..9
};

// Writes `image` as one component when it is greyscale, as an /Indexed
// image when it is a palette picture of at most 256 opaque colours, else
// as RGB; 16-bit samples are reduced to 8. Each row is preceded by the PNG
// filter that makes it smallest by the sum of absolute differences. Alpha
// must already have been laid over a background: it is ignored here. The
// stream goes to `target` as a staged file; when ok, `image` of the result
// declares it (Flate, predictor 15, components, palette, length).
// The bytes a pixel of the copy WriteFlateFile makes of an image of
// `format` (a QImage::Format) before writing its rows: 0 when it reads
// them as they are.
int FlateCopyBytesPerPixel(int format);

ConversionResult WriteFlateFile(const QImage& image, const FileAt& target,
                                const FlateSettings& settings = {});

}  // namespace quirelle
