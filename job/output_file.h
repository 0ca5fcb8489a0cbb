// Writing the finished document over the output path so that the path
// holds either its old content or the whole new document, never a part.
#pragma once

#include <filesystem>
#include <string>

#include "pdf/pdf_builder.h"

namespace quirelle {

struct OutputWriteResult {
    bool ok = false;
    std::string failure;  // what went wrong and the system's reason, for the user
};

// Streams the finalised `doc` into a new temporary file in the target's
// folder, flushes it to the disk and renames it over `target`. The file
// gets the mode of the file it replaces, or that of any new file (0666
// less the umask). On failure the temporary file is removed and `target`
// is as it was. When `target` is a symbolic link, the file it points to is
// replaced and the link stays. `doc` is released in every case.
OutputWriteResult WriteDocumentAtomically(PdfBuilderPtr doc, const std::filesystem::path& target);

}  // namespace quirelle
