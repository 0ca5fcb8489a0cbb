#include "job/create_pdf.h"

#include <memory>
#include <system_error>

#include "job/page_writer.h"
#include "job/preparation_queue.h"
#include "job/staging.h"
#include "platform/output_file.h"
#include "platform/scratch_folder.h"

namespace quirelle {
namespace {

namespace fs = std::filesystem;

CreatePdfResult Fail(CreatePdfResult result, CreatePdfStatus status, const std::string& text,
                     Prompts& prompts, MessageKind kind = MessageKind::Error) {
    result.status = status;
    result.error = text;
    prompts.Message(text, kind);
    return result;
}

std::string Count(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// One line per picture that has no page, as the user named it.
std::vector<std::string> LeftOutItems(const std::vector<PictureOutcome>& pictures) {
    std::vector<std::string> items;
    for (const auto& picture : pictures) {
        if (!picture.hasPage)
            items.push_back(picture.source.string() + " " + picture.reason);
    }
    return items;
}

// After a written document: the pictures left out and those that are
// damaged, in one message.
void ReportLeftOutAndDamaged(const CreatePdfResult& result, Prompts& prompts) {
    std::size_t leftOut = 0;
    std::size_t damaged = 0;
    std::vector<std::string> items;
    for (const auto& picture : result.pictures) {
        if (!picture.hasPage) {
            ++leftOut;
            items.push_back(picture.source.string() + " " + picture.reason);
        } else if (picture.damaged) {
            ++damaged;
            items.push_back(picture.source.string() + " " + picture.reason);
        }
    }
    if (items.empty())
        return;
    std::string heading;
    if (leftOut > 0) {
        heading = Count(leftOut, "picture was", "pictures were") +
                  " left out of the PDF. The other pages keep their order.";
    }
    if (damaged > 0) {
        if (!heading.empty())
            heading += " ";
        heading += Count(damaged, "picture is", "pictures are") + " damaged: only part of " +
                   (damaged == 1 ? "it" : "each") + " may show.";
    }
    prompts.ListMessage(heading, items, MessageKind::Warning);
}

std::string OutputFailure(const fs::path& output, const FileFailure& failure) {
    return "The PDF could not be saved in\n" + output.string() + "\n" + failure.Text() +
           ".\nAn existing file there was left as it was. Choose another folder or name, "
           "or free some disk space, then try again.";
}

constexpr const char* kCancelled = "Cancelled: nothing was written.";

}  // namespace

CreatePdfResult CreatePdf(const CreatePdfRequest& request, Prompts& prompts,
                          ImageConverter& converter, const ProgressFn& progress) {
    CreatePdfResult result;
    const std::size_t count = request.pictures.size();
    result.pictures.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        result.pictures[i].source = request.pictures[i].path;
    const auto cancelled = [&] { return request.cancel && request.cancel->IsCancelled(); };
    const auto report = [&](ProgressPass pass, int position, int range) {
        if (progress)
            progress(pass, position, range);
    };

    if (std::string problem = CheckRequest(request); !problem.empty())
        return Fail(std::move(result), CreatePdfStatus::BadRequest, problem, prompts);
    if (count == 0) {
        return Fail(std::move(result), CreatePdfStatus::NoPage,
                    "There are no pictures in the list, so no PDF was written.\n"
                    "Add pictures to the list, then create the PDF again.",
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

    // The output is opened before anything is converted: each page goes
    // into it as soon as its picture is ready and every page before it is
    // written, while the workers prepare the pictures after it.
    FileFailure failure;
    std::unique_ptr<OutputFile> output = OutputFile::Create(request.output, failure);
    if (!output) {
        return Fail(std::move(result), CreatePdfStatus::OutputFailed,
                    OutputFailure(request.output, failure), prompts);
    }
    PageWriter pages(*output, request.layout);
    if (!pages.Begin()) {
        return Fail(std::move(result), CreatePdfStatus::OutputFailed,
                    OutputFailure(request.output, pages.failure()), prompts);
    }
    const int range = static_cast<int>(count);
    report(ProgressPass::Staging, 0, range);
    report(ProgressPass::Pages, 0, range);
    PicturePreparer preparer(request, scratch, converter);
    PreparationQueue queue(preparer, count, request.threads);
    const auto environmentFailed = [&](const std::string& text) {
        return Fail(
            std::move(result), CreatePdfStatus::Environment,
            text + "\nNothing was written, and " + request.output.string() + " was left as it was.",
            prompts);
    };
    for (std::size_t i = 0; i < count; ++i) {
        Preparation prepared = queue.Take(i);
        // A picture that ran out of memory beside the others gets the
        // whole budget: the others wait until it is done.
        if (prepared.retryAlone && !preparer.Stopped()) {
            prepared = preparer.Prepare(i, true);
            if (prepared.retryAlone) {
                queue.Finish();
                return Fail(std::move(result), CreatePdfStatus::OutOfMemory,
                            "There is not enough memory to convert " +
                                request.pictures[i].path.string() +
                                ", even on its own. Close other programs, or give the "
                                "conversions more memory, then try again.\nNothing was "
                                "written, and " +
                                request.output.string() + " was left as it was.",
                            prompts);
            }
            if (prepared.environment)
                preparer.Stop();
        }
        if (prepared.environment) {
            queue.Finish();
            return environmentFailed(prepared.environmentText);
        }
        if (preparer.Stopped() && !cancelled()) {
            // Another picture met an environment failure: the first one in
            // list order is the one to tell.
            queue.Finish();
            const Preparation* first = queue.EnvironmentFailureAfter(i);
            if (first)
                return environmentFailed(first->environmentText);
        }
        if (cancelled()) {
            queue.Finish();
            return Fail(std::move(result), CreatePdfStatus::Cancelled, kCancelled, prompts,
                        MessageKind::Information);
        }
        report(ProgressPass::Staging, static_cast<int>(i) + 1, range);
        PictureOutcome& outcome = result.pictures[i];
        if (pages.AddPicture(request.pictures[i], prepared.picture, outcome) ==
            PageWriter::Added::Stop) {
            queue.Finish();
            return Fail(std::move(result), CreatePdfStatus::OutputFailed,
                        OutputFailure(request.output, pages.failure()), prompts);
        }
        report(ProgressPass::Pages, static_cast<int>(i) + 1, range);
    }
    queue.Finish();
    result.pageCount = pages.pageCount();
    // Every page holds its bytes now.
    scratch.Remove();

    if (result.pageCount == 0) {
        output->Discard();
        std::vector<std::string> items = LeftOutItems(result.pictures);
        result.status = CreatePdfStatus::NoPage;
        result.error = "No page could be made, so no PDF was written and " +
                       request.output.string() +
                       " was left as it was. Add pictures that this program can read, then "
                       "create the PDF again.";
        prompts.ListMessage(result.error, items, MessageKind::Error);
        return result;
    }

    report(ProgressPass::Writing, 0, 1);
    if (!pages.Finish(request.info) || !output->Commit()) {
        return Fail(std::move(result), CreatePdfStatus::OutputFailed,
                    OutputFailure(request.output, output->failure()), prompts);
    }
    result.bytesWritten = output->Position();
    report(ProgressPass::Writing, 1, 1);
    result.status = CreatePdfStatus::Written;
    ReportLeftOutAndDamaged(result, prompts);
    prompts.Message("PDF Saved in File:\n" + request.output.string(), MessageKind::Information,
                    "Saved:");
    return result;
}

}  // namespace quirelle
