#include "job/staging.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "job/file_helpers.h"
#include "job/jpeg_source.h"
#include "job/memory_budget.h"
#include "platform/output_file.h"
#include "platform/system_memory.h"
#include "platform/system_reason.h"

namespace quirelle {
namespace {

namespace fs = std::filesystem;

// A conversion whose header tells nothing about its size is counted as
// this much.
constexpr std::uint64_t kUnknownPictureMemory = 64ull * 1024 * 1024;

std::string OpenFailure(int error) {
    switch (error) {
        case ENOENT:
            return "cannot be read: the file is missing";
        case EINVAL:
            return "cannot be read: it is not a regular file";
        default:
            return "cannot be read: " + SystemReason(error);
    }
}

// Errors that say nothing about the picture but about the system: the run
// cannot go on as if the picture were at fault.
bool IsEnvironmentError(int error) {
    return error == EMFILE || error == ENFILE || error == EIO || error == ENOMEM;
}

struct Outcome {
    PreparedPicture picture;
    bool retryAlone = false;  // memory ran out: try again when nothing else runs
    bool environment = false;
    std::string environmentText;
};

class Stager {
public:
    Stager(const CreatePdfRequest& request, const ScratchFolder& folder, ImageConverter& converter)
        : m_request(request),
          m_folder(folder),
          m_converter(converter),
          m_budget(request.memoryBudget != 0 ? request.memoryBudget
                                             : DefaultMemoryBudget(AvailableMemory())) {}

    bool Stopped() const {
        return m_stop.load() || (m_request.cancel && m_request.cancel->IsCancelled());
    }
    void Stop() { m_stop.store(true); }

    Outcome Prepare(std::size_t index, bool alone) {
        Outcome outcome;
        PreparedPicture& picture = outcome.picture;
        const fs::path& source = m_request.pictures[index].path;
        {
            SourceFile file;
            const bool opened = file.Open(source);
            const JpegSource jpeg = opened ? ReadJpegSource(file) : JpegSource{};
            if (!opened || jpeg.kind == JpegSourceKind::ReadFailed) {
                if (IsEnvironmentError(file.error())) {
                    outcome.environment = true;
                    outcome.environmentText = "The picture " + source.string() +
                                              " could not be read: " + SystemReason(file.error()) +
                                              ".";
                    return outcome;
                }
                picture.reason = OpenFailure(file.error());
                return outcome;
            }
            if (jpeg.kind == JpegSourceKind::Embeddable) {
                picture.kind = PreparedPicture::Kind::Jpeg;
                picture.handling = PictureHandling::KeptAsIs;
                return outcome;
            }
        }
        const PictureProbe probe = m_converter.Probe(source);
        const std::uint64_t need =
            alone
                ? m_budget.total()
                : (probe.ok && probe.memoryNeeded > 0 ? probe.memoryNeeded : kUnknownPictureMemory);
        int frames = 1;
        for (int frame = 0; frame < frames && !Stopped(); ++frame) {
            ConversionOptions options;
            options.quality = m_request.quality;
            options.lossless = m_request.lossless;
            options.frame = frame;
            const FileAt target = m_folder.File(StagedFileName(int(index) + 1, frame));
            ConversionResult converted;
            {
                BudgetShare share(m_budget, need);
                if (Stopped())
                    break;
                converted = m_converter.Convert(source, target, options);
            }
            if (!converted.ok) {
                RemoveAt(target);
                if (converted.failure == ConversionFailure::NoMemory) {
                    outcome.retryAlone = true;
                    picture = {};
                    return outcome;
                }
                if (converted.failure == ConversionFailure::Environment) {
                    outcome.environment = true;
                    outcome.environmentText =
                        "A picture could not be staged in the working folder " +
                        m_folder.path().string() + ": " +
                        SystemReason(converted.error != 0 ? converted.error : EIO) + ".";
                    return outcome;
                }
                if (frame == 0) {
                    picture.reason = converted.reason.empty()
                                         ? "could not be read or turned into a PDF page"
                                         : converted.reason;
                    return outcome;
                }
                break;  // the frames before this one still make pages
            }
            if (frame == 0 && m_request.allFrames)
                frames = std::max(1, converted.frameCount);
            std::uint64_t size = 0;
            if (!SizeAt(target, size)) {
                picture.reason = "could not be staged: its converted copy vanished";
                return outcome;
            }
            StagedFrame staged{target, converted.image, converted.dpiX, converted.dpiY};
            staged.image.length = size;
            picture.kind = PreparedPicture::Kind::Staged;
            picture.handling = converted.image.filter == PdfImageFilter::Flate
                                   ? PictureHandling::Lossless
                                   : PictureHandling::Converted;
            picture.frames.push_back(std::move(staged));
        }
        return outcome;
    }

private:
    const CreatePdfRequest& m_request;
    const ScratchFolder& m_folder;
    ImageConverter& m_converter;
    MemoryBudget m_budget;
    std::atomic<bool> m_stop{false};
};

void Report(const ProgressFn& progress, int position, int range) {
    if (progress)
        progress(ProgressPass::Staging, position, range);
}

}  // namespace

std::string StagedFileName(int position, int frame) {
    std::string name = FormatString("%03d", position);
    if (frame > 0)
        name += "-" + std::to_string(frame + 1);
    return name + ".jpg";
}

StagingResult StagePictures(const CreatePdfRequest& request, const ScratchFolder& folder,
                            ImageConverter& converter, const ProgressFn& progress) {
    const std::size_t count = request.pictures.size();
    const int range = static_cast<int>(count);
    StagingResult result;
    result.pictures.resize(count);
    Stager stager(request, folder, converter);

    std::vector<Outcome> outcomes(count);
    std::vector<char> done(count, 0);
    std::mutex mutex;
    std::condition_variable finished;
    // Workers take the next picture in list order; each outcome lands in
    // its own slot, so names and page order do not depend on who finishes
    // first.
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            Outcome outcome;
            if (!stager.Stopped())
                outcome = stager.Prepare(i, false);
            if (outcome.environment)
                stager.Stop();
            std::lock_guard<std::mutex> lock(mutex);
            outcomes[i] = std::move(outcome);
            done[i] = 1;
            finished.notify_all();
        }
    };

    unsigned threads = request.threads;
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t workerCount = std::min<std::size_t>(threads, count);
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
    for (std::size_t reported = 0; reported < count; ++reported) {
        if (workers.empty()) {
            if (!stager.Stopped())
                outcomes[reported] = stager.Prepare(reported, false);
            if (outcomes[reported].environment)
                stager.Stop();
        } else {
            std::unique_lock<std::mutex> lock(mutex);
            finished.wait(lock, [&] { return done[reported] != 0; });
        }
        if (!stager.Stopped())
            Report(progress, static_cast<int>(reported) + 1, range);
    }
    for (auto& worker : workers)
        worker.join();

    // Pictures that ran out of memory beside the others get the whole
    // budget, one at a time.
    for (std::size_t i = 0; i < count && !stager.Stopped(); ++i) {
        if (!outcomes[i].retryAlone)
            continue;
        outcomes[i] = stager.Prepare(i, true);
        if (outcomes[i].retryAlone) {
            result.failed = true;
            result.failure = CreatePdfStatus::OutOfMemory;
            result.failureText = "There is not enough memory to convert " +
                                 request.pictures[i].path.string() +
                                 ", even on its own. Close other programs, or give the "
                                 "conversions more memory, then try again.";
            return result;
        }
        if (outcomes[i].environment)
            stager.Stop();
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (outcomes[i].environment) {
            result.failed = true;
            result.failure = CreatePdfStatus::Environment;
            result.failureText = outcomes[i].environmentText;
            return result;
        }
        result.pictures[i] = std::move(outcomes[i].picture);
    }
    result.cancelled = request.cancel && request.cancel->IsCancelled();
    return result;
}

}  // namespace quirelle
