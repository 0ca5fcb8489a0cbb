// What the files and folders a user names stand for: a file is a picture,
// a folder the pictures in it (not in its sub-folders) in natural name
// order. One expander for every front end, each with its own policy: the
// dialog's start-up list, the files and folders it is opened with, dropped
// on it or appended, and the arguments of quirelle-cli.
//
// The expander says what it found and what it left out, as facts; the
// front ends choose the words.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quirelle {

struct SourcePolicy {
    // The name a picture must have: every entry of a folder is judged by
    // it, and a file named on its own too when `checkNamedFiles`. The
    // caller gives the program's one test (IsImageFileName, from the table
    // of formats) or one of its own. Never null.
    bool (*isPictureName)(const std::string& name) = nullptr;
    // A folder's entries count only when they are regular files (or links
    // to them); its sub-folders are passed over without a word. When false
    // every entry is judged by its name alone, so that a sub-folder named
    // k.gif is listed like a picture.
    bool regularFilesOnly = true;
    // A file named on its own must exist, be a regular file and pass the
    // name test, or it is refused. When false every name that is not a
    // folder is taken as a picture, for the job to tell what became of it.
    bool checkNamedFiles = true;
};

// Why an entry of a folder was left out.
enum class SkipReason {
    Hidden,          // its name starts with '.'
    NotPictureName,  // its name fails the policy's test
    NotRegularFile,  // named like a picture, but a device, a pipe, a broken link...
};

struct SkippedEntry {
    std::filesystem::path path;
    SkipReason reason;
};

// Why a source gave no picture.
enum class SourceProblem {
    Missing,           // no such file or folder (checkNamedFiles only)
    NotAFile,          // neither a regular file nor a folder (checkNamedFiles only)
    NotPictureName,    // a file whose name fails the test (checkNamedFiles only)
    FolderUnreadable,  // the folder could not be listed; `error` says why
    FolderEmpty,       // the folder holds nothing the policy takes
};

struct RefusedSource {
    std::filesystem::path path;
    SourceProblem problem;
    int error = 0;  // the errno value of FolderUnreadable, else 0
};

struct PictureSources {
    // The pictures, source after source in the order given.
    std::vector<std::filesystem::path> pictures;
    // The sources that gave nothing, in the order given.
    std::vector<RefusedSource> refused;
    // The entries of folders that were left out, folder after folder, each
    // folder's in natural name order.
    std::vector<SkippedEntry> skipped;
};

// A relative source is taken from `base` and every path is made lexically
// normal; with an empty `base` paths stay as they were given (a folder's
// pictures keep the folder as the user wrote it).
PictureSources ExpandPictureSources(const std::vector<std::filesystem::path>& sources,
                                    const SourcePolicy& policy,
                                    const std::filesystem::path& base = {});

}  // namespace quirelle
