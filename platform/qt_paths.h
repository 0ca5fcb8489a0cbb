// Conversions between QString paths (the dialogs and the command line)
// and std::filesystem::path (everything below them), in the
// file system's own encoding so that no name is mangled on the way.
#pragma once

#include <QString>
#include <filesystem>
#include <string>

namespace quirelle {

std::filesystem::path ToPath(const QString& path);
QString FromPath(const std::filesystem::path& path);
QString FromUtf8(const std::string& text);

}  // namespace quirelle
