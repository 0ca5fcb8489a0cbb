// The lists of names --files-from reads: one name a line, or, when the
// list holds a NUL character, NUL-separated names (find -print0, xargs -0),
// so that any file name, a line break in it included, can be listed.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace quirelle {

// The names in `bytes`, in order, each as its bytes; empty lines (or empty
// NUL-separated entries) name nothing and are passed over.
std::vector<std::filesystem::path> SplitNameList(std::string_view bytes);

// Reads the list `file` ("-": standard input) whole and splits it; false
// with `error` (an errno) when it cannot be read.
bool ReadNameList(const std::filesystem::path& file, std::vector<std::filesystem::path>& names,
                  int& error);

}  // namespace quirelle
