// The results an encoder hands back, and the one way a staged image stream
// reaches its file.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "platform/image_converter.h"
#include "platform/temporary_file.h"

namespace quirelle {

// The picture itself is at fault: unreadable, damaged, too large, ...
ConversionResult PictureFailure(Reason reason);
// Memory ran out: the picture may well be good.
ConversionResult MemoryFailure();
// The scratch folder refused the file; `error` is the errno.
ConversionResult EnvironmentFailure(Reason reason, int error);

// A file written in pieces under a temporary name in the target's folder
// and renamed over the target by Commit, so a failure at any point leaves
// nothing at the target. Dropped without Commit, the temporary file goes.
class StagedFile {
public:
    explicit StagedFile(const FileAt& target);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // False once anything failed; Failure() then says what.
    bool Append(const unsigned char* bytes, std::size_t count);
    // Closes and renames; ok, or the EnvironmentFailure of the first error.
    ConversionResult Commit();
    ConversionResult Failure() const;

    std::uint64_t size() const { return m_size; }

private:
    void Fail(int error, ReasonId what);

    FileAt m_target;
    TemporaryFile m_file;
    bool m_open = false;
    std::uint64_t m_size = 0;
    ConversionResult m_failure;
};

// The whole file at once, as StagedFile does it.
ConversionResult WriteStagedFile(const unsigned char* bytes, std::size_t count,
                                 const FileAt& target);

}  // namespace quirelle
