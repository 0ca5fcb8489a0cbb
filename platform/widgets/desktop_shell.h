// Shell on QDesktopServices: the desktop's default program for a file, the
// default browser for an address.
#pragma once

#include "platform/shell.h"

namespace quirelle {

class DesktopShell : public Shell {
public:
    bool OpenFile(const std::filesystem::path& file) override;
    bool OpenUrl(const std::string& url) override;
};

}  // namespace quirelle
