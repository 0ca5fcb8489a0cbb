#include "job/create_pdf.h"

#include <memory>
#include <system_error>

#include "job/jpeg2000_source.h"
#include "job/page_writer.h"
#include "job/preparation_queue.h"
#include "job/staging.h"
#include "platform/output_file.h"
#include "platform/scratch_folder.h"

namespace quirelle {
namespace {

namespace fs = std::filesystem;

CreatePdfResult Fail(CreatePdfResult result, CreatePdfStatus status, Message message,
                     Prompts& prompts) {
    result.status = status;
    result.error = std::move(message);
    prompts.Report(result.error);
    return result;
}

Message Error(MessageId id, const fs::path& file = {}) {
    Message message(id, MessageKind::Error);
    message.file = file;
    return message;
}

Message OutputFailure(const fs::path& output, const FileFailure& failure) {
    Message message = Error(MessageId::OutputFailed, output);
    message.reason = failure;
    return message;
}

// After a written document: the pictures left out and those that are
// damaged, in one message.
void ReportLeftOutAndDamaged(const CreatePdfResult& result, Prompts& prompts) {
    Message message(MessageId::LeftOut, MessageKind::Warning);
    for (const auto& picture : result.pictures) {
        if (!picture.hasPage)
            ++message.counts[0];
        else if (picture.damaged)
            ++message.counts[1];
        else
            continue;
        message.items.push_back({picture.source, picture.reason});
    }
    if (!message.items.empty())
        prompts.Report(message);
    // Pages that show their picture but whose text could not be recognised.
    Message textless(MessageId::TextNotFound, MessageKind::Warning);
    for (const auto& picture : result.pictures) {
        if (picture.hasPage && picture.textReason) {
            ++textless.counts[0];
            textless.items.push_back({picture.source, picture.textReason});
        }
    }
    if (!textless.items.empty())
        prompts.Report(textless);
}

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

    if (Message problem = CheckRequest(request))
        return Fail(std::move(result), CreatePdfStatus::BadRequest, std::move(problem), prompts);
    if (count == 0)
        return Fail(std::move(result), CreatePdfStatus::NoPage, Error(MessageId::NoPictures),
                    prompts);

    ScratchFolder scratch(request.tempRoot);
    if (!scratch.ok()) {
        Message message = Error(MessageId::CantCreate, kScratchFolderPattern);
        message.folder = scratch.root();
        message.reason = Reason(ReasonId::System, scratch.error());
        return Fail(std::move(result), CreatePdfStatus::ScratchFailed, std::move(message), prompts);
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
    // The header states the version before the first page: only a document
    // that will hold a JPEG 2000 page as it is says 1.5.
    const bool jpeg2000 = AnyKeptJpeg2000(request, converter);
    PageWriter pages(*output, request.layout);
    if (!pages.Begin(jpeg2000 ? PdfVersion::Pdf15 : PdfVersion::Pdf13)) {
        return Fail(std::move(result), CreatePdfStatus::OutputFailed,
                    OutputFailure(request.output, pages.failure()), prompts);
    }
    const int range = static_cast<int>(count);
    // With OCR the pages wait for their text: that is the pass to show.
    const ProgressPass pagePass =
        request.recogniser ? ProgressPass::Recognising : ProgressPass::Pages;
    report(ProgressPass::Staging, 0, range);
    report(pagePass, 0, range);
    PicturePreparer preparer(request, scratch, converter, jpeg2000);
    PreparationQueue queue(preparer, count, request.threads);
    const auto environmentFailed = [&](Message message) {
        message.file = request.output;
        return Fail(std::move(result), CreatePdfStatus::Environment, std::move(message), prompts);
    };
    for (std::size_t i = 0; i < count; ++i) {
        Preparation prepared = queue.Take(i);
        // A picture that ran out of memory beside the others gets the
        // whole budget: the others wait until it is done.
        if (prepared.retryAlone && !preparer.Stopped()) {
            prepared = preparer.Prepare(i, true);
            if (prepared.retryAlone) {
                queue.Finish();
                Message message = Error(MessageId::NoMemoryAlone, request.output);
                message.picture = request.pictures[i].path;
                return Fail(std::move(result), CreatePdfStatus::OutOfMemory, std::move(message),
                            prompts);
            }
            if (prepared.environment)
                preparer.Stop();
        }
        if (prepared.environment) {
            queue.Finish();
            return environmentFailed(prepared.environmentMessage);
        }
        if (preparer.Stopped() && !cancelled()) {
            // Another picture met an environment failure: the first one in
            // list order is the one to tell.
            queue.Finish();
            const Preparation* first = queue.EnvironmentFailureAfter(i);
            if (first)
                return environmentFailed(first->environmentMessage);
        }
        if (cancelled()) {
            queue.Finish();
            return Fail(std::move(result), CreatePdfStatus::Cancelled,
                        Message(MessageId::Cancelled, MessageKind::Information), prompts);
        }
        report(ProgressPass::Staging, static_cast<int>(i) + 1, range);
        PictureOutcome& outcome = result.pictures[i];
        if (pages.AddPicture(request.pictures[i], prepared.picture, outcome) ==
            PageWriter::Added::Stop) {
            queue.Finish();
            return Fail(std::move(result), CreatePdfStatus::OutputFailed,
                        OutputFailure(request.output, pages.failure()), prompts);
        }
        report(pagePass, static_cast<int>(i) + 1, range);
    }
    queue.Finish();
    result.pageCount = pages.pageCount();
    // Every page holds its bytes now.
    scratch.Remove();

    if (result.pageCount == 0) {
        output->Discard();
        // Every picture is left out here: each is named with its reason.
        Message message = Error(MessageId::NoPage, request.output);
        for (const auto& picture : result.pictures)
            message.items.push_back({picture.source, picture.reason});
        return Fail(std::move(result), CreatePdfStatus::NoPage, std::move(message), prompts);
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
    Message saved(MessageId::Saved, MessageKind::Information);
    saved.file = request.output;
    prompts.Report(saved);
    return result;
}

}  // namespace quirelle
