// The job's private scratch folder: made new for every run, readable by its
// owner only, locked (flock) while it lives, and removed with everything in
// it when the object goes. Making one also removes the scratch folders of
// this user that died runs left behind (see stale_files.h).
//
// The folder is held open, and every file in it is reached through that
// descriptor (see file_at.h): the temporary-files folder may be one that
// other users may write in, and whoever renames the scratch folder away
// and puts a link in its place reaches nothing but the link.
#pragma once

#include <filesystem>
#include <string>

#include "platform/file_at.h"

namespace quirelle {

inline constexpr const char* kScratchFolderPattern = "Quirelle-XXXXXX";

class ScratchFolder {
public:
    // Makes root/Quirelle-XXXXXX (mode 0700) with a fresh random suffix; an
    // empty root means the system's temporary-files folder (TMPDIR, else
    // /tmp). A folder that already exists is never reused.
    explicit ScratchFolder(const std::filesystem::path& root);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Removes the folder now (the destructor does it otherwise): it is
    // emptied through its descriptor, and its name goes only while that
    // name still leads to it.
    void Remove();

    bool ok() const { return m_fd >= 0; }
    // The file `name` inside the folder, as long as this object lives.
    FileAt File(const std::string& name) const;
    // Where the folder was made, for messages.
    const std::filesystem::path& path() const { return m_path; }
    // The folder in which the scratch folder was made or tried, and the
    // errno when it could not be.
    const std::filesystem::path& root() const { return m_root; }
    int error() const { return m_error; }

private:
    bool Make();

    std::filesystem::path m_root;
    std::filesystem::path m_path;
    std::string m_name;
    int m_error = 0;
    int m_rootFd = -1;
    int m_fd = -1;  // the folder, open and locked while it exists
};

}  // namespace quirelle
