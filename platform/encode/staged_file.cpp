/*
 * Builds failure results and writes a stream to a temporary sibling of the target, renamed into
 * place only at the end. The constructor creates the file, Append adds pieces and Commit closes
 * and renames. An error or a Commit clears m_open, after which calls only report. The first error
 * stays in m_failure, so a caller may read the result of Commit alone.
 */
#include "platform/encode/staged_file.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>

namespace quirelle {
namespace {

std::filesystem::path FolderOf(const FileAt& target) {
    // A bare name such as "a.jpg" has an empty parent path, so "." stands for the current
    // directory.
    std::filesystem::path folder = target.shown.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

}  // namespace

ConversionResult PictureFailure(Reason reason) {
    ConversionResult result;
    result.reason = std::move(reason);
    result.failure = ConversionFailure::Picture;
    return result;
}

ConversionResult MemoryFailure() {
    ConversionResult result;
    result.reason = ReasonId::NoMemory;
    result.failure = ConversionFailure::NoMemory;
    return result;
}

ConversionResult EnvironmentFailure(Reason reason, int error) {
    ConversionResult result;
    result.reason = std::move(reason);
    result.failure = ConversionFailure::Environment;
    result.error = error;
    return result;
}

StagedFile::StagedFile(const FileAt& target) : m_target(target) {
    // For a target a/b.jpg the name handed over is "a/.b.jpg.", in the same folder, so the later
    // rename need not cross file systems.
    m_open = m_file.Create(target.Sibling("." + target.name.filename().string() + "."));
    if (!m_open)
        Fail(errno, ReasonId::CopyNotCreated);
}

StagedFile::~StagedFile() = default;

void StagedFile::Fail(int error, ReasonId what) {
    if (m_failure.failure != ConversionFailure::None)
        return;  // the first error is the one that tells
    Reason reason(what, error);
    reason.folder = FolderOf(m_target);
    m_failure = EnvironmentFailure(std::move(reason), error);
}

bool StagedFile::Append(const unsigned char* bytes, std::size_t count) {
    if (!m_open)
        return false;
    if (!WriteAll(m_file.fd(), bytes, count)) {
        // errno is read before Remove, whose own system calls could overwrite it.
        Fail(errno, ReasonId::CopyNotWritten);
        m_file.Remove();
        m_open = false;
        return false;
    }
    m_size += count;
    return true;
}

ConversionResult StagedFile::Commit() {
    if (!m_open)
        return m_failure;
    m_open = false;
    // close() is where a network or quota-limited file system may first
    // say that the data did not fit.
    if (!m_file.Close() || !m_file.PutInPlace(m_target)) {
        Fail(errno, ReasonId::CopyNotWritten);
        m_file.Remove();
        return m_failure;
    }
    ConversionResult result;
    result.ok = true;
    return result;
}

ConversionResult StagedFile::Failure() const {
    return m_failure;
}

ConversionResult WriteStagedFile(const unsigned char* bytes, std::size_t count,
                                 const FileAt& target) {
    StagedFile file(target);
    // A false return needs no check here: Commit then returns the recorded failure.
    file.Append(bytes, count);
    return file.Commit();
}

}  // namespace quirelle
