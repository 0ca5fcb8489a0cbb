#include "tests/job/fake_converter.h"

#include <turbojpeg.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/temporary_file.h"
#include "tests/support/jpeg_fixtures.h"

namespace quirelle::testing {

// The text must match what FakeSize scans for. The stream is a temporary that closes at the end of
// the statement, so the file is complete on return.
void WriteFakePicture(const std::filesystem::path& file, int width, int height) {
    std::ofstream(file, std::ios::binary) << "PICTURE " << width << "x" << height << "\n";
}

namespace {

// The defaults describe a picture with one frame that converts at once. JPEG sources keep them, as
// only text sources can carry the extra words.
struct FakeTraits {
    int frames = 1;
    int memoryFailures = 0;
    bool diskFull = false;
};

// The size the fake source stands for; false when it is no fake picture.
bool FakeSize(const std::filesystem::path& source, int& width, int& height,
              FakeTraits* traits = nullptr) {
    width = height = 0;
    std::error_code ec;
    // The form with an error code does not throw for a missing path. Folders are turned away here
    // too, before anything tries to read them.
    if (!std::filesystem::is_regular_file(source, ec))
        return false;
    Bytes bytes = ReadFileBytes(source);
    // The first two bytes decide, not the name, so a JPEG under any extension is measured by its
    // header.
    if (bytes.size() > 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) {
        tjhandle handle = tjInitDecompress();
        int subsampling = 0;
        int colorspace = 0;
        if (tjDecompressHeader3(handle, bytes.data(), bytes.size(), &width, &height, &subsampling,
                                &colorspace) != 0)
            width = height = 0;
        tjDestroy(handle);
    } else {
        std::string text(bytes.begin(), bytes.end());
        // Both numbers must be read: "PICTURE 12" fills only the width, and the reset then makes
        // it no picture. Text after the size is ignored here and searched for the extra words
        // below.
        if (std::sscanf(text.c_str(), "PICTURE %dx%d", &width, &height) != 2)
            width = height = 0;
        if (traits) {
            // The 8 is the length of " FRAMES " with both spaces, so atoi starts at the number;
            // the 10 below does the same for " NOMEMORY ".
            if (auto at = text.find(" FRAMES "); at != std::string::npos)
                traits->frames = std::atoi(text.c_str() + at + 8);
            if (auto at = text.find(" NOMEMORY "); at != std::string::npos)
                traits->memoryFailures = std::atoi(text.c_str() + at + 10);
            traits->diskFull = text.find(" DISKFULL") != std::string::npos;
        }
    }
    return width > 0 && height > 0;
}

// A regular file that FakeSize refused has unknown contents; anything else, a folder included, is
// reported as not found.
Reason FailureReason(const std::filesystem::path& source) {
    std::error_code ec;
    return std::filesystem::is_regular_file(source, ec) ? kFakeUnreadable : UnreadableFile(ENOENT);
}

}  // namespace

ConversionResult FakeConverter::Convert(const std::filesystem::path& source, const FileAt& target,
                                        const ConversionOptions& options) {
    {
        // The call is recorded before anything can fail, so a repeated attempt appears twice. The
        // lock ends with this block, which lets the slow encoding run in parallel.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sources.push_back(source);
        m_options.push_back(options);
        m_threads.insert(std::this_thread::get_id());
    }
    ConversionResult result;
    int width = 0;
    int height = 0;
    FakeTraits traits;
    if (!FakeSize(source, width, height, &traits)) {
        result.reason = FailureReason(source);
        result.failure = ConversionFailure::Picture;
        return result;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A path not seen before starts at 0. With NOMEMORY 1 the first call finds 0 < 1, counts
        // and fails; the second finds 1 < 1 false and goes on. Test and increment share one lock,
        // so two threads cannot use up the same failure.
        if (m_memoryFailures[source] < traits.memoryFailures) {
            ++m_memoryFailures[source];
            result.reason = ReasonId::NoMemory;
            result.failure = ConversionFailure::NoMemory;
            return result;
        }
    }
    if (traits.diskFull) {
        result.reason = Reason(ReasonId::CopyNotWritten, ENOSPC);
        result.failure = ConversionFailure::Environment;
        result.error = ENOSPC;
        return result;
    }
    // Frames count from 0, so a source with FRAMES 3 accepts 0, 1 and 2.
    if (options.frame >= traits.frames) {
        result.reason = ReasonId::NoSuchFrame;
        result.failure = ConversionFailure::Picture;
        return result;
    }
    result.frameCount = traits.frames;
    // Frames differ in width, so that their pages can be told apart.
    width += options.frame;
    const Bytes jpeg = MakeJfifJpeg(width, height, FixtureColor::Rgb, options.quality);
    const int fd = OpenAt(target, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const bool written = fd >= 0 && WriteAll(fd, jpeg.data(), jpeg.size());
    if (fd >= 0)
        close(fd);
    if (!written) {
        result.error = errno;
        result.reason = Reason(ReasonId::CopyNotWritten, result.error);
        result.failure = ConversionFailure::Environment;
        return result;
    }
    result.ok = true;
    result.image.width = static_cast<std::uint32_t>(width);
    result.image.height = static_cast<std::uint32_t>(height);
    result.image.filter = PdfImageFilter::Dct;
    // Must agree with the JPEG made above: FixtureColor::Rgb has three components.
    result.image.components = 3;
    result.image.length = jpeg.size();
    return result;
}

PictureProbe FakeConverter::Probe(const std::filesystem::path& source) {
    PictureProbe probe;
    int width = 0;
    int height = 0;
    if (!FakeSize(source, width, height)) {
        probe.reason = FailureReason(source);
        return probe;
    }
    probe.ok = true;
    probe.width = static_cast<std::uint32_t>(width);
    probe.height = static_cast<std::uint32_t>(height);
    // The 64-bit factor keeps the product from wrapping: 65500 x 65500 pixels at 4 bytes are
    // 17,161,000,000, far beyond 32 bits.
    probe.memoryNeeded = probe.width * std::uint64_t{probe.height} * 4;
    return probe;
}

std::vector<std::filesystem::path> FakeConverter::Sources() const {
    // The list is copied while the lock is held, so the caller's copy stays steady even if
    // conversions are still being recorded.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sources;
}

std::vector<ConversionOptions> FakeConverter::Options() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_options;
}

std::size_t FakeConverter::ThreadCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_threads.size();
}

}  // namespace quirelle::testing
