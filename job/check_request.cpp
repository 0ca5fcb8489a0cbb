// The checks every front end gets before a run does anything.
#include "job/create_pdf.h"

#include <system_error>

#include "platform/output_target.h"
#include "platform/system_memory.h"

namespace quirelle {

namespace fs = std::filesystem;

namespace {

Message Refusal(MessageId id) {
    return Message(id, MessageKind::Error);
}

Message FolderRefusal(MessageId id, const fs::path& folder) {
    Message message = Refusal(id);
    message.folder = folder;
    return message;
}

}  // namespace

Message CheckRequest(const CreatePdfRequest& request) {
    // A language that is not installed is known before anything is read.
    if (request.recogniser) {
        if (Message problem = request.recogniser->Problem())
            return problem;
    }
    const fs::path& output = request.output;
    if (output.empty())
        return Refusal(MessageId::NoOutput);
    // A device, a pipe or a descriptor is written through, not made in
    // its folder; a link that cannot lead to a file is refused now rather
    // than after staging.
    const OutputTarget target = ResolveOutput(output);
    if (target.kind == OutputTarget::Kind::Refused) {
        Message message = Refusal(MessageId::OutputRefused);
        message.file = output;
        message.reason = target.reason;
        return message;
    }
    std::error_code error;
    if (fs::is_directory(output, error)) {
        Message message = Refusal(MessageId::OutputIsFolder);
        message.file = output;
        return message;
    }
    if (target.kind == OutputTarget::Kind::File) {
        // The folder the file is made in: a link's, not the link's own.
        fs::path folder = target.path.parent_path();
        if (folder.empty())
            folder = ".";
        const auto status = fs::status(folder, error);
        if (!fs::exists(status))
            return FolderRefusal(MessageId::OutputFolderMissing, folder);
        if (!fs::is_directory(status))
            return FolderRefusal(MessageId::OutputNotInFolder, folder);
        if (!IsWritableFolder(folder))
            return FolderRefusal(MessageId::OutputFolderLocked, folder);
    }
    for (const auto& picture : request.pictures) {
        // equivalent() also sees the same file through a link or a hard link.
        if (fs::equivalent(picture.path, output, error)) {
            Message message = Refusal(MessageId::OutputIsPicture);
            message.picture = picture.path;
            return message;
        }
    }
    if (const LayoutProblem layout = CheckLayout(request.layout); !layout.ok()) {
        Message message = Refusal(MessageId::LayoutRefused);
        message.reason = LayoutReason(layout);
        return message;
    }
    if (request.quality < 1 || request.quality > 100) {
        Message message = Refusal(MessageId::BadQuality);
        message.number = request.quality;
        return message;
    }
    return {};
}

}  // namespace quirelle
