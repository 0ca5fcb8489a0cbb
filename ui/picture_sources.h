// What a file or folder named on the command line or dropped on the list
// stands for: a picture itself, or a folder's readable pictures in natural
// name order (not its sub-folders). Pictures are judged by name, with the
// one list of readable formats.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quirelle {

struct PictureSources {
    std::vector<std::filesystem::path> pictures;  // in the order the sources were given
    // One line per source that gave nothing: its name and why.
    std::vector<std::string> refused;
};

// Relative sources are taken from `base`.
PictureSources ExpandPictureSources(const std::vector<std::filesystem::path>& sources,
                                    const std::filesystem::path& base);

}  // namespace quirelle
