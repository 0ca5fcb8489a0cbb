#include "job/create_pdf.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <system_error>

#include "job/file_helpers.h"
#include "job/output_file.h"
#include "job/scratch_folder.h"
#include "job/staging.h"
#include "pdf/jpeg_file.h"
#include "pdf/message_sink.h"
#include "pdf/pdf_builder.h"

namespace quirelle {
namespace {

namespace fs = std::filesystem;

constexpr double kPageShortInches = 8.6;
constexpr double kPageLongInches = 11.3;
// How many left-out pictures a message names before it only counts the rest.
constexpr std::size_t kListedLeftOut = 10;

class PromptsSink : public MessageSink {
public:
    explicit PromptsSink(Prompts& prompts) : m_prompts(prompts) {}
    void Warn(const std::string& text) override { m_prompts.Message(text, MessageKind::Warning); }

private:
    Prompts& m_prompts;
};

struct StagedFile {
    std::size_t index;  // into the picture list
    fs::path path;
    std::uintmax_t size;
};

// The staged files of the scratch folder in the order of their numbers, so
// that 1000.jpg follows 999.jpg. Names that are not ours are passed over.
std::vector<StagedFile> ListStagedFiles(const fs::path& folder, std::size_t pictureCount) {
    std::vector<StagedFile> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".jpg") != 0)
            continue;
        std::size_t number = 0;
        const char* first = name.data();
        const char* last = name.data() + name.size() - 4;
        auto [end, error] = std::from_chars(first, last, number);
        if (error != std::errc() || end != last || number == 0 || number > pictureCount)
            continue;
        std::error_code sizeError;
        std::uintmax_t size = it->file_size(sizeError);
        if (sizeError)
            continue;
        files.push_back({number - 1, it->path(), size});
    }
    std::sort(files.begin(), files.end(),
              [](const StagedFile& a, const StagedFile& b) { return a.index < b.index; });
    return files;
}

std::string LeftOutLines(const std::vector<PictureOutcome>& pictures) {
    std::string lines;
    std::size_t listed = 0;
    std::size_t leftOut = 0;
    for (const auto& picture : pictures) {
        if (picture.hasPage)
            continue;
        ++leftOut;
        if (listed == kListedLeftOut)
            continue;
        ++listed;
        lines += picture.source.filename().string() + ": " + picture.reason + "\n";
    }
    if (leftOut > listed)
        lines += "... and " + std::to_string(leftOut - listed) + " more\n";
    return lines;
}

CreatePdfResult Fail(CreatePdfResult result, CreatePdfStatus status, const std::string& text,
                     Prompts& prompts) {
    result.status = status;
    result.error = text;
    prompts.Message(text, MessageKind::Error);
    return result;
}

}  // namespace

CreatePdfResult CreatePdf(const CreatePdfRequest& request, Prompts& prompts,
                          ImageConverter& converter, const ProgressFn& progress) {
    CreatePdfResult result;
    const std::size_t count = request.pictures.size();
    result.pictures.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        result.pictures[i].source = request.pictures[i];
    auto report = [&](int position) {
        if (progress)
            progress(position, static_cast<int>(count));
    };

    const bool portrait = request.orientation == Orientation::Portrait;
    PdfBuilderPtr doc(portrait ? PdfBuilderCreate(kPageShortInches, kPageLongInches)
                               : PdfBuilderCreate(kPageLongInches, kPageShortInches));
    if (!doc) {
        return Fail(
            std::move(result), CreatePdfStatus::OutOfMemory,
            "There is not enough memory to start the PDF document, so nothing was written.\n"
            "Close other programs, then create the PDF again.",
            prompts);
    }

    ScratchFolder scratch(request.tempRoot);
    if (!scratch.ok()) {
        return Fail(
            std::move(result), CreatePdfStatus::ScratchFailed,
            std::string("Can't Create\n") + kScratchFolderPattern +
                "\n\nNo working folder could be made in " + scratch.root().string() + " (" +
                scratch.failure() +
                ").\nCheck that this folder exists and that you may write to it, then try again.",
            prompts);
    }

    report(0);
    std::vector<StagedPicture> staged =
        StagePictures(request.pictures, scratch.path(), converter, request.threads, progress);
    for (std::size_t i = 0; i < count; ++i) {
        if (!staged[i].ok)
            result.pictures[i].reason = staged[i].reason;
    }
    report(0);

    PromptsSink sink(prompts);
    int position = 0;
    for (const StagedFile& file : ListStagedFiles(scratch.path(), count)) {
        PictureOutcome& outcome = result.pictures[file.index];
        if (file.size > UINT32_MAX) {
            outcome.reason = "it is too large for a PDF page (4 GB or more); make it smaller";
        } else {
            bool full = result.pageCount >= kPdfMaxPages;
            switch (
                PdfAddJpegFile(file.path, static_cast<std::uint32_t>(file.size), doc.get(), sink)) {
                case JpegAddResult::Added:
                    outcome.hasPage = true;
                    outcome.reason.clear();
                    ++result.pageCount;
                    break;
                case JpegAddResult::NotUsable:
                    outcome.reason = "its JPEG copy could not be read as a baseline JPEG";
                    break;
                case JpegAddResult::Refused:
                    outcome.reason =
                        full ? "a PDF holds at most " + std::to_string(kPdfMaxPages) +
                                   " pages; put the rest in a second PDF"
                             : "the PDF could not take it (not enough memory, or the PDF "
                               "would pass 4 GB); make a second PDF for it";
                    break;
            }
        }
        report(++position);
    }
    report(0);
    // The builder holds its own copy of every page: the staged files are
    // done with, and need not wait for the user to close a message.
    scratch.Remove();
    for (auto& picture : result.pictures) {
        if (!picture.hasPage && picture.reason.empty())
            picture.reason = "its copy vanished from the working folder";
    }

    if (result.pageCount == 0) {
        std::string text =
            count == 0
                ? "There are no pictures in the list, so no PDF was written.\n"
                  "Add pictures to the list, then create the PDF again."
                : "No page could be made, so no PDF was written and " + request.output.string() +
                      " was left as it was.\n" + LeftOutLines(result.pictures) +
                      "Add pictures that this program can read, then create the PDF again.";
        return Fail(std::move(result), CreatePdfStatus::NoPage, text, prompts);
    }
    if (result.pageCount < count) {
        std::size_t leftOut = count - result.pageCount;
        prompts.Message(
            std::to_string(leftOut) + (leftOut == 1 ? " picture was" : " pictures were") +
                " left out of the PDF; the other pages keep their order.\n" +
                LeftOutLines(result.pictures) +
                "Fix or replace these pictures and create the PDF again to include them.",
            MessageKind::Warning);
    }

    std::uint32_t size = PdfBuilderFinalize(doc.get());
    OutputWriteResult written = WriteDocumentAtomically(std::move(doc), request.output);
    if (!written.ok) {
        return Fail(
            std::move(result), CreatePdfStatus::OutputFailed,
            "The PDF could not be saved in\n" + request.output.string() + "\n" + written.failure +
                ".\nAn existing file there was left as it was. Choose another folder or name, "
                "or free some disk space, then try again.",
            prompts);
    }
    result.status = CreatePdfStatus::Written;
    result.bytesWritten = size;
    prompts.Message("PDF Saved in File:\n" + request.output.string(), MessageKind::Information,
                    "Saved:");
    return result;
}

}  // namespace quirelle
