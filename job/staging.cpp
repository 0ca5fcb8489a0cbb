#include "job/staging.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <system_error>
#include <thread>

#include "job/file_helpers.h"
#include "pdf/jpeg_file.h"

namespace quirelle {
namespace {

namespace fs = std::filesystem;

// Frame headers nearly always sit in the first few kilobytes; only a file
// with large segments before its frame header needs a second, whole read.
constexpr std::size_t kProbePrefix = 64 * 1024;

bool ProbeBytes(const std::vector<unsigned char>& bytes) {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    return JpegReadDimensions(bytes.data(), static_cast<std::int32_t>(bytes.size()), width,
                              height) == 1;
}

// True when the PDF writer would embed the file as it is.
bool WriterAccepts(const fs::path& file) {
    std::error_code ec;
    std::uintmax_t size = fs::file_size(file, ec);
    if (ec || size == 0 || size > static_cast<std::uintmax_t>(INT32_MAX))
        return false;
    std::ifstream in(file, std::ios::binary);
    auto readUpTo = [&](std::size_t count) {
        std::vector<unsigned char> bytes(count);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
        bytes.resize(static_cast<std::size_t>(in.gcount()));
        return bytes;
    };
    std::vector<unsigned char> bytes = readUpTo(std::min<std::uintmax_t>(size, kProbePrefix));
    if (ProbeBytes(bytes))
        return true;
    if (size <= kProbePrefix || !in)
        return false;
    in.seekg(0);
    return ProbeBytes(readUpTo(static_cast<std::size_t>(size)));
}

// The staged file only has to hold the source's bytes until the writer has
// read them: a hard link gives that without copying; another file system
// or a refused link falls back to a real copy.
bool StageCopy(const fs::path& source, const fs::path& staged, std::error_code& ec) {
    // link() would link a symbolic link itself, whose relative target means
    // something else inside the scratch folder.
    if (fs::symlink_status(source, ec).type() == fs::file_type::regular) {
        fs::create_hard_link(source, staged, ec);
        if (!ec)
            return true;
    }
    return fs::copy_file(source, staged, fs::copy_options::overwrite_existing, ec);
}

// A lower-case ".jpg" that the writer can embed as it is: staged by copy.
// False (nothing left at `staged`) when it must be converted instead: a
// camera picture (Exif first, progressive, ...) or one that could not be
// copied, for which the converter then says why.
bool StageByCopy(const fs::path& source, const fs::path& staged) {
    if (GetFileExtension(source.string()) != "jpg")
        return false;
    std::error_code ec;
    if (StageCopy(source, staged, ec) && WriterAccepts(staged))
        return true;
    fs::remove(staged, ec);
    return false;
}

StagedPicture StageByConversion(const fs::path& source, const fs::path& staged,
                                ImageConverter& converter) {
    StagedPicture result;
    result.staged = staged;
    ConversionResult converted = converter.Convert(source, staged, {});
    result.ok = converted.ok;
    if (!converted.ok) {
        result.reason = converted.reason.empty() ? "it could not be read or turned into a JPEG"
                                                 : converted.reason;
        std::error_code ec;
        fs::remove(staged, ec);
    }
    return result;
}

void Report(const ProgressFn& progress, int position, int range) {
    if (progress)
        progress(position, range);
}

}  // namespace

std::string StagedFileName(int position) {
    return FormatString("%03d", position) + ".jpg";
}

std::vector<StagedPicture> StagePictures(const std::vector<fs::path>& pictures,
                                         const fs::path& folder, ImageConverter& converter,
                                         unsigned threads, const ProgressFn& progress) {
    const std::size_t count = pictures.size();
    const int range = static_cast<int>(count);
    std::vector<StagedPicture> results(count);
    for (std::size_t i = 0; i < count; ++i)
        results[i].staged = folder / StagedFileName(static_cast<int>(i) + 1);

    // Copies are quick and need no thread; they are done first, so that
    // worker threads are started only for pictures that are decoded.
    std::vector<std::size_t> conversions;
    std::size_t reported = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (StageByCopy(pictures[i], results[i].staged)) {
            results[i].ok = true;
            if (reported == i)
                Report(progress, static_cast<int>(++reported), range);
        } else {
            conversions.push_back(i);
        }
    }

    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t workerCount = std::min<std::size_t>(threads, conversions.size());
    std::vector<char> done(count, 1);
    for (std::size_t i : conversions)
        done[i] = 0;
    std::mutex mutex;
    std::condition_variable finished;
    // Workers take the next conversion in list order; each result lands in
    // its own slot, so names and page order do not depend on who finishes
    // first.
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t k = next++; k < conversions.size(); k = next++) {
            const std::size_t i = conversions[k];
            StagedPicture staged = StageByConversion(pictures[i], results[i].staged, converter);
            std::lock_guard<std::mutex> lock(mutex);
            results[i] = std::move(staged);
            done[i] = 1;
            finished.notify_one();
        }
    };
    std::vector<std::thread> workers;
    if (workerCount > 1) {
        workers.reserve(workerCount);
        for (std::size_t t = 0; t < workerCount; ++t) {
            try {
                workers.emplace_back(work);
            } catch (const std::system_error&) {
                break;  // no more threads to be had: the ones running do it all
            }
        }
    }

    for (; reported < count; ++reported) {
        if (workers.empty()) {
            // One thread: convert here, reporting after each picture.
            if (!done[reported])
                results[reported] =
                    StageByConversion(pictures[reported], results[reported].staged, converter);
        } else {
            std::unique_lock<std::mutex> lock(mutex);
            finished.wait(lock, [&] { return done[reported] != 0; });
        }
        Report(progress, static_cast<int>(reported) + 1, range);
    }
    for (auto& worker : workers)
        worker.join();
    return results;
}

}  // namespace quirelle
