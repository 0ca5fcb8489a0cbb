// The names of the pictures the program reads, from the one table of
// formats (platform/decode/picture_formats.h), for every place that picks
// pictures by name: a folder given to quirelle-cli, dropped on the dialog
// or listed at start-up, and the open dialog's "All Images".
#pragma once

#include <string>
#include <vector>

#include "platform/prompts.h"

namespace quirelle {

// Every extension of every row of the table: lower case, without the dot,
// sorted, each once.
const std::vector<std::string>& ReadableExtensions();

// The picture-name test: false when `name` (a file name without folder)
// starts with '.' (which rejects "." and ".." too) or has no '.'; else true
// exactly when the text after its last '.' is one of ReadableExtensions(),
// compared without regard to case, so that an empty extension matches
// nothing.
bool IsImageFileName(const std::string& name);

// The open dialog's filters (ImageConverter::ReadableFormats): "All
// Images" with every row's patterns first, then one entry per row in the
// table's order.
std::vector<FileFilter> ReadableFormatFilters();

}  // namespace quirelle
