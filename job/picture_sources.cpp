/*
 * Sorts what the user named into pictures, refused sources and skipped entries, gathered in one
 * PictureSources. A folder goes to ExpandFolder, which appends to that result; another path is
 * taken or refused by the policy. A refusal does not end the run over the sources, and a source
 * given twice is listed twice.
 */
#include "job/picture_sources.h"

#include <algorithm>
#include <system_error>

#include "job/picture_names.h"

namespace quirelle {
namespace {

namespace fs = std::filesystem;

bool NaturalPathLess(const fs::path& a, const fs::path& b) {
    return NaturalNameLess(a.filename().string(), b.filename().string());
}

// Adds the pictures of `folder` to `found`, or says why it gave none.
void ExpandFolder(const fs::path& folder, const SourcePolicy& policy, PictureSources& found) {
    std::vector<fs::path> pictures;
    std::vector<SkippedEntry> skipped;
    std::error_code error;
    // The error_code forms report a failure instead of throwing. A failure ends the loop just as
    // the last entry does, so `error` must be looked at afterwards.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        // Comes before the name tests, so a sub-folder named .cache is not even reported as
        // hidden.
        if (policy.regularFilesOnly && it->is_directory(typeError))
            continue;
        const fs::path path = folder / name;
        // The first test that fits gives the one reason: .notes.txt is Hidden, not NotPictureName.
        if (name.front() == '.') {
            skipped.push_back({path, SkipReason::Hidden});
        } else if (!policy.isPictureName(name)) {
            skipped.push_back({path, SkipReason::NotPictureName});
        } else if (policy.regularFilesOnly && !it->is_regular_file(typeError)) {
            skipped.push_back({path, SkipReason::NotRegularFile});
        } else {
            pictures.push_back(path);
        }
    }
    // A listing that breaks off halfway gives nothing: the entries read so far are dropped.
    if (error) {
        found.refused.push_back({folder, SourceProblem::FolderUnreadable, error.value()});
        return;
    }
    std::sort(pictures.begin(), pictures.end(), NaturalPathLess);
    std::sort(skipped.begin(), skipped.end(), [](const SkippedEntry& a, const SkippedEntry& b) {
        return NaturalPathLess(a.path, b.path);
    });
    // The skipped entries are still handed on below, so they can tell why the folder gave no
    // picture.
    if (pictures.empty())
        found.refused.push_back({folder, SourceProblem::FolderEmpty});
    found.pictures.insert(found.pictures.end(), pictures.begin(), pictures.end());
    found.skipped.insert(found.skipped.end(), skipped.begin(), skipped.end());
}

}  // namespace

PictureSources ExpandPictureSources(const std::vector<fs::path>& sources,
                                    const SourcePolicy& policy, const fs::path& base) {
    PictureSources found;
    for (const fs::path& given : sources) {
        // With base /home/u, ../a/./b.png becomes /home/a/b.png. This works on the text alone and
        // does not follow links.
        const fs::path source =
            base.empty() ? given : (given.is_absolute() ? given : base / given).lexically_normal();
        std::error_code error;
        // Follows links, so a link to a folder is expanded like the folder.
        const fs::file_status status = fs::status(source, error);
        if (fs::is_directory(status)) {
            ExpandFolder(source, policy, found);
        } else if (!policy.checkNamedFiles) {
            found.pictures.push_back(source);
        } else if (!fs::exists(status)) {
            found.refused.push_back({source, SourceProblem::Missing});
        } else if (!fs::is_regular_file(status)) {
            found.refused.push_back({source, SourceProblem::NotAFile});
        } else if (!policy.isPictureName(source.filename().string())) {
            found.refused.push_back({source, SourceProblem::NotPictureName});
        } else {
            found.pictures.push_back(source);
        }
    }
    return found;
}

}  // namespace quirelle
