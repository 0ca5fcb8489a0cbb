// Conversions between QString paths (the dialogs and the command line)
// and std::filesystem::path (everything below them), in the
// file system's own encoding so that no name is mangled on the way.
#pragma once

#include <QString>
#include <filesystem>
#include <string>
#include <string_view>

namespace quirelle {

std::filesystem::path ToPath(const QString& path);
QString FromPath(const std::filesystem::path& path);
// UTF-8 text (messages, names) as a QString; the one conversion of the
// program, so that no text is taken as Latin-1 by mistake.
QString FromUtf8(std::string_view text);

}  // namespace quirelle
