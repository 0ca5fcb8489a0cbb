// Pictures of two colours as Group 4 data: black and white as 1-bit grey,
// two other colours (blue ink on yellow paper) as a 1-bit /Indexed image
// of exactly those colours. The rows are coded as they are read, so the
// stream never needs more memory than two rows and what is not yet on disk.
#pragma once

#include "platform/encode/colour_count.h"
#include "platform/file_at.h"
#include "platform/image_converter.h"

class QImage;

namespace quirelle {

// Writes `image`, whose colours `count` (from CountColours) found to be
// BlackAndWhite or TwoColours, to `target` as a staged file. When ok,
// `image` of the result declares it (CcittG4, 1 component, 1 bit, the two
// colours as a palette unless they are black and white).
ConversionResult WriteG4File(const QImage& image, const ColourCount& count, const FileAt& target);

}  // namespace quirelle
