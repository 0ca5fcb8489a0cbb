// The dialog's ways to pictures, each a policy of the one folder expander
// (job/picture_sources.h) over the one picture-name test.
#pragma once

#include "job/picture_sources.h"
#include "platform/readable_formats.h"

namespace quirelle {

// The start-up list of PdfImages: entries judged by name alone, so that a
// sub-folder named k.gif is listed like a picture.
inline constexpr SourcePolicy kStartUpListing{&IsImageFileName, false, true};
// Files and folders the dialog is opened with or that are dropped on it:
// each must be a picture this program reads, or a folder holding some.
inline constexpr SourcePolicy kNamedSources{&IsImageFileName, true, true};
// What the open dialog gives: files as they were picked, a folder for the
// pictures in it.
inline constexpr SourcePolicy kPickedSources{&IsImageFileName, true, false};

}  // namespace quirelle
