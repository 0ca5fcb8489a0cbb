/*
 * Turns the files and folders a user names into one flat list of pictures, plus a line of text for
 * each refusal. Each source is made absolute, looked up on disk and sorted into folder, picture or
 * refusal; pictures are judged by name and never opened here.
 */
#include "ui/picture_sources.h"

#include <algorithm>
#include <system_error>

#include "job/picture_names.h"
#include "platform/readable_formats.h"

namespace quirelle {

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> ReadablePicturesIn(const fs::path& folder, std::error_code& error) {
    std::vector<fs::path> found;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        // A separate error code, so an entry that cannot be examined is skipped instead of ending
        // the walk as an unreadable folder.
        std::error_code ignored;
        if (it->is_regular_file(ignored) && IsReadablePictureName(it->path().filename().string()))
            found.push_back(it->path());
    }
    // Directory iteration promises no order, so the natural order has to be made here.
    std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
        return NaturalNameLess(a.filename().string(), b.filename().string());
    });
    return found;
}

}  // namespace

PictureSources ExpandPictureSources(const std::vector<fs::path>& sources, const fs::path& base) {
    PictureSources result;
    for (const fs::path& given : sources) {
        const fs::path source = (given.is_absolute() ? given : base / given).lexically_normal();
        // A path ending in a slash has no file name: "/pics/trip/" is shown as "trip". The root
        // has no name at all and is shown as the whole path.
        const fs::path shown =
            source.has_filename() ? source.filename() : source.parent_path().filename();
        const std::string name = shown.empty() ? source.string() : shown.string();
        std::error_code error;
        const fs::file_status status = fs::status(source, error);
        if (error || !fs::exists(status)) {
            result.refused.push_back(name + ": does not exist");
        } else if (fs::is_directory(status)) {
            std::vector<fs::path> found = ReadablePicturesIn(source, error);
            if (error)
                result.refused.push_back(name + ": the folder cannot be read");
            else if (found.empty())
                result.refused.push_back(name + ": the folder holds no picture this program reads");
            result.pictures.insert(result.pictures.end(), found.begin(), found.end());
        } else if (!fs::is_regular_file(status)) {
            result.refused.push_back(name + ": is not a file");
        } else if (!IsReadablePictureName(source.filename().string())) {
            result.refused.push_back(name + ": is not a picture format this program reads");
        } else {
            // Duplicates stay: a picture named by itself and again through its folder appears
            // twice.
            result.pictures.push_back(source);
        }
    }
    return result;
}

}  // namespace quirelle
