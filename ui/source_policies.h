// The dialog's ways to pictures, each a policy of the one folder expander
// (job/picture_sources.h) over the one picture-name test.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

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

// "name: why", for a source that gave no picture, named as the user knows
// it: the file's or the folder's name.
std::string RefusalLine(const RefusedSource& refusal);

// The pictures that `sources` stand for under `policy` (relative ones taken
// from `base`, which is left empty to keep the paths as given), with a
// line for each source that gave none added to `refused`.
std::vector<std::filesystem::path> ExpandWithRefusals(
    const std::vector<std::filesystem::path>& sources, const SourcePolicy& policy,
    const std::filesystem::path& base, std::vector<std::string>& refused);

}  // namespace quirelle
