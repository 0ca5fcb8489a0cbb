// The checks every front end gets before a run does anything.
#include "job/create_pdf.h"

#include <system_error>

#include "platform/output_target.h"
#include "platform/system_memory.h"

namespace quirelle {

namespace fs = std::filesystem;

std::string CheckRequest(const CreatePdfRequest& request) {
    const fs::path& output = request.output;
    if (output.empty())
        return "No output file was given. Name the PDF file to write.";
    // A device, a pipe or a descriptor is written through, not made in
    // its folder; a link that cannot lead to a file is refused now rather
    // than after staging.
    const OutputTarget target = ResolveOutput(output);
    if (target.kind == OutputTarget::Kind::Refused)
        return "The PDF cannot be written: " + target.reason + ". Choose another name for it.";
    std::error_code error;
    if (fs::is_directory(output, error))
        return output.string() + " is a folder. Give the name of the PDF file to write.";
    if (target.kind == OutputTarget::Kind::File) {
        // The folder the file is made in: a link's, not the link's own.
        fs::path folder = target.path.parent_path();
        if (folder.empty())
            folder = ".";
        const auto status = fs::status(folder, error);
        if (!fs::exists(status)) {
            return "The PDF cannot be written in " + folder.string() +
                   ", because that folder does not exist. Make it, or choose another place.";
        }
        if (!fs::is_directory(status)) {
            return "The PDF cannot be written in " + folder.string() +
                   ", because it is not a folder. Choose another place.";
        }
        if (!IsWritableFolder(folder)) {
            return "The PDF cannot be written in " + folder.string() +
                   ", because this user may not make files there. Choose another place.";
        }
    }
    for (const auto& picture : request.pictures) {
        // equivalent() also sees the same file through a link or a hard link.
        if (fs::equivalent(picture.path, output, error)) {
            return "The PDF would be written over the picture " + picture.path.string() +
                   ", so nothing was written. Choose another name for the PDF.";
        }
    }
    if (std::string layout = CheckLayout(request.layout); !layout.empty())
        return layout;
    if (request.quality < 1 || request.quality > 100) {
        return "The JPEG quality must be a whole number from 1 to 100, not " +
               std::to_string(request.quality) + ".";
    }
    return {};
}

}  // namespace quirelle
