// What an output path names, decided before anything is written: a file
// to replace atomically, or a node (device, named pipe, socket, terminal,
// an open descriptor) to write the finished document through.
#pragma once

#include <filesystem>
#include <string>

#include "platform/message.h"

namespace quirelle {

struct OutputTarget {
    enum class Kind {
        File,     // a regular file, or none yet: replaced by rename
        Stream,   // written through, in one stream, once the document is complete
        Refused,  // see `reason`
    };
    Kind kind = Kind::Refused;
    // File: the file to replace, a link at the output resolved (the link
    // stays). Stream: the node to open for writing, when `descriptor` < 0.
    std::filesystem::path path;
    // Stream: an open descriptor the path names (/dev/stdout, /dev/fd/N).
    int descriptor = -1;
    Reason reason;  // Refused: why, naming the path given; reason.error is its errno
};

// A symbolic link that loops, or that points into a folder that does not
// exist, is refused (the link is never replaced); so is a descriptor name
// whose descriptor is not open.
OutputTarget ResolveOutput(const std::filesystem::path& output);

}  // namespace quirelle
