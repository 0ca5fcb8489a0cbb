// Opening a picture file for the decoders: by its bytes' name, whatever
// their encoding, and only when it is a regular file (a named pipe or a
// device would hold the reader up or never end).
#pragma once

#include <QFile>

#include <filesystem>
#include <memory>

#include "platform/image_converter.h"

namespace quirelle {

// The file open for reading, or why it cannot be (a picture, memory or
// environment failure, as a conversion would report it).
struct OpenedPicture {
    std::unique_ptr<QFile> file;
    std::uint64_t size = 0;     // when it was opened
    std::int64_t modified = 0;  // its st_mtim then, in nanoseconds
    ConversionResult failure;
};

OpenedPicture OpenPicture(const std::filesystem::path& source);

}  // namespace quirelle
