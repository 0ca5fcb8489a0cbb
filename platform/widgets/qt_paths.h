// Conversions between QString paths (the widgets' side) and
// std::filesystem::path (everything below the user interface), in the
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
