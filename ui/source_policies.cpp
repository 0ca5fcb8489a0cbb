/*
 * Feeds the dialog's sources to the folder expander under the caller's policy, puts each refusal
 * into words through RefusalLine, and hands back the pictures found.
 */
#include "ui/source_policies.h"

namespace quirelle {

std::string RefusalLine(const RefusedSource& refusal) {
    const std::filesystem::path& source = refusal.path;
    // A path ending in a separator has no filename, so photos/ takes its name from the parent
    // path, photos. A root such as / gives an empty name both ways and is shown whole.
    const std::filesystem::path shown =
        source.has_filename() ? source.filename() : source.parent_path().filename();
    const std::string name = shown.empty() ? source.string() : shown.string();
    switch (refusal.problem) {
        case SourceProblem::Missing:
            return name + ": does not exist";
        case SourceProblem::NotAFile:
            return name + ": is not a file";
        case SourceProblem::NotPictureName:
            return name + ": is not a picture format this program reads";
        case SourceProblem::FolderUnreadable:
            return name + ": the folder cannot be read";
        case SourceProblem::FolderEmpty:
            return name + ": the folder holds no picture this program reads";
    }
    return name;
}

std::vector<std::filesystem::path> ExpandWithRefusals(
    const std::vector<std::filesystem::path>& sources, const SourcePolicy& policy,
    const std::filesystem::path& base, std::vector<std::string>& refused) {
    PictureSources found = ExpandPictureSources(sources, policy, base);
    for (const RefusedSource& refusal : found.refused)
        refused.push_back(RefusalLine(refusal));
    // A member of a local is not moved implicitly; a plain return would copy the vector.
    return std::move(found.pictures);
}

}  // namespace quirelle
