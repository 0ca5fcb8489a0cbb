// The order in which a folder's pictures are listed, shared by the dialog
// and quirelle-cli. Which names count as pictures is the table of formats'
// (platform/readable_formats.h).
#pragma once

#include <string>

namespace quirelle {

// Natural, case-insensitive order of names: "2.png" before "10.png".
bool NaturalNameLess(const std::string& a, const std::string& b);

}  // namespace quirelle
