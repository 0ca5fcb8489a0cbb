// Which file names count as pictures, and the order in which a folder's
// pictures are listed. Shared by the dialog's start-up and quirelle-cli.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quirelle {

// Extensions compared without regard to case.
inline constexpr std::array<std::string_view, 14> kImageExtensions = {
    "BMP", "DIB", "RLE", "JPG", "JPEG", "JPE", "JFIF",
    "GIF", "EMF", "WMF", "TIF", "TIFF", "PNG", "ICO"};

// True when the name (without folder) does not start with '.' and the text
// after its last '.' is one of kImageExtensions.
bool IsImageFileName(const std::string& name);

// Natural, case-insensitive order of names: "2.png" before "10.png".
bool NaturalNameLess(const std::string& a, const std::string& b);

// The entries of `folder` whose names pass IsImageFileName (judged by name
// alone, so a sub-folder named like a picture counts), in natural name
// order, as full paths. Empty when the folder cannot be listed.
std::vector<std::filesystem::path> ListPictureFolder(const std::filesystem::path& folder);

}  // namespace quirelle
