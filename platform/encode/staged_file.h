// The results an encoder hands back, and the one way a staged image stream
// reaches its file.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "platform/image_converter.h"

namespace quirelle {

// The picture itself is at fault: unreadable, damaged, too large, ...
ConversionResult PictureFailure(std::string reason);
// Memory ran out: the picture may well be good.
ConversionResult MemoryFailure();
// The scratch folder refused the file; `error` is the errno.
ConversionResult EnvironmentFailure(std::string reason, int error);

// Writes `count` bytes to `target` through a temporary file in the same
// folder that is renamed over it once complete, so a failure leaves
// nothing at `target`. On success `ok` is set and nothing else is touched;
// on failure the result is an EnvironmentFailure.
ConversionResult WriteStagedFile(const unsigned char* bytes, std::size_t count,
                                 const std::filesystem::path& target);

}  // namespace quirelle
