// The document's output: a temporary file beside the target that the PDF
// writer appends to, put in place only once the whole document is in it,
// so that the target holds either its old content or the new document,
// never a part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pdf/pdf_document_writer.h"
#include "platform/background_sync.h"
#include "platform/message.h"
#include "platform/temporary_file.h"

namespace quirelle {

// What failed (ReasonId::NotWritten, ...) and the errno that says why;
// `error` is 0 while nothing failed.
using FileFailure = Reason;

// A picture file opened once for reading. Named pipes, devices and
// folders are refused instead of read.
class SourceFile {
public:
    SourceFile() = default;
    ~SourceFile();
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    // False with error() set (ENOENT, EACCES, ...; EINVAL: not a regular file).
    bool Open(const FileAt& file);
    int fd() const { return m_fd; }
    std::uint64_t size() const { return m_size; }
    // The last change of its content when it was opened (st_mtim, in
    // nanoseconds).
    std::int64_t modified() const { return m_modified; }
    // Whether its size and last change are still those it was opened with.
    bool Unchanged() const;
    int error() const { return m_error; }
    // Up to `count` bytes from `offset`; the bytes read (fewer at the end
    // of the file); -1 on failure with error() set.
    std::int64_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count);

private:
    int m_fd = -1;
    std::uint64_t m_size = 0;
    std::int64_t m_modified = 0;
    int m_error = 0;
};

class OutputFile final : public PdfOutput {
public:
    // Makes the temporary file `.Quirelle-XXXXXX` in the target's folder (a
    // link at the target is followed: the file it names is the one
    // replaced, and the link stays), locked (flock) from before it has its
    // name for as long as it lives, and
    // first removes the ones there that runs which died left behind (see
    // stale_files.h). An output that is not a regular file (a device, a
    // named pipe, a socket, the terminal, /dev/stdout, /dev/fd/N) gets an
    // unnamed temporary file in the temporary-files folder instead and is
    // written through by Commit; it is never renamed over. A link that
    // loops or points into a missing folder is refused. Null with
    // `failure` set when it cannot be made.
    static std::unique_ptr<OutputFile> Create(const std::filesystem::path& target,
                                              FileFailure& failure);
    // Removes the temporary file unless the document was put in place.
    ~OutputFile() override;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool Write(const void* data, std::size_t size) override;
    std::uint64_t Position() const override;
    bool Rewind(std::uint64_t position) override;

    // Appends `size` bytes of `source` from `offset`, in the kernel where
    // the system can (copy_file_range), else through one reused buffer.
    // False when the source gave fewer bytes or a write failed.
    bool CopyFrom(SourceFile& source, std::uint64_t offset, std::uint64_t size);
    // Reads back `count` bytes that were appended at `position`.
    bool ReadBack(std::uint64_t position, void* buffer, std::size_t count);

    // Flushes the document to the disk and renames it over the target.
    // The file gets the mode, and where the system allows the owner and
    // group, of the file it replaces, or the mode of any new file (0666
    // less the umask). A streamed output is written through instead, in
    // one pass from the start of the document.
    bool Commit();
    // Removes the temporary file now.
    void Discard();

    const FileFailure& failure() const { return m_failure; }
    void ClearFailure() { m_failure = {}; }
    const std::filesystem::path& target() const { return m_target; }
    // Empty for a streamed output, whose temporary file has no name.
    const std::filesystem::path& temporaryPath() const { return m_temp.path(); }
    bool streamed() const { return m_streamed; }

private:
    OutputFile() = default;
    bool Flush();
    bool Fail(ReasonId what, int error);
    void StartWriteBack();
    bool CreateUnnamed(FileFailure& failure);
    bool WriteThrough();

    // The document's file: m_temp's descriptor when it is to be renamed
    // over the target, a nameless file of its own when it is streamed.
    int m_fd = -1;
    TemporaryFile m_temp;
    std::filesystem::path m_target;       // the file to replace (a link resolved)
    std::vector<unsigned char> m_buffer;  // appended bytes not yet written
    std::uint64_t m_written = 0;          // bytes in the file
    std::uint64_t m_syncedUpTo = 0;       // write-back started up to here
    BackgroundSync m_sync;                // of a file to be renamed over the target
    std::vector<unsigned char> m_copyBuffer;
    FileFailure m_failure;
    bool m_committed = false;
    bool m_streamed = false;
    int m_streamFd = -1;  // a descriptor the output named, duplicated
};

}  // namespace quirelle
