// Handing a file or web address to the desktop's default program.
#pragma once

#include <filesystem>
#include <string>

namespace quirelle {

class Shell {
public:
    virtual ~Shell() = default;
    // Opens the file with its default program; false when the desktop refused.
    virtual bool OpenFile(const std::filesystem::path& file) = 0;
    // Opens a web address in the default browser; false when refused.
    virtual bool OpenUrl(const std::string& url) = 0;
};

}  // namespace quirelle
