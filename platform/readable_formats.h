// The one list of the formats the converter reads, for every place where the
// program picks pictures by itself (a folder given to quirelle-cli, a folder
// dropped on the dialog, the open dialog's "All Images"). The start-up
// listing keeps its own fixed table (job/picture_names.h).
#pragma once

#include <string>
#include <vector>

namespace quirelle {

// Every extension of a readable format: lower case, without the dot,
// sorted, each once. Worked out on first use from Qt's installed readers
// (so a QCoreApplication must exist by then) and the formats decoded by
// the libraries behind platform/decode/.
const std::vector<std::string>& ReadableExtensions();

// True when `name` (a file name without folder) does not start with '.'
// and the text after its last '.' is one of ReadableExtensions(), compared
// without regard to case.
bool IsReadablePictureName(const std::string& name);

}  // namespace quirelle
