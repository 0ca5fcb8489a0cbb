#include "cli/run_cli.h"

#include <optional>
#include <ostream>
#include <system_error>

#include "cli/cli_options.h"
#include "cli/progress_bar.h"
#include "job/create_pdf.h"
#include "job/picture_names.h"
#include "platform/console_prompts.h"
#include "platform/qt_image_converter.h"

namespace quirelle {
namespace {

// Why the output cannot be written, found before any picture is converted;
// empty when it looks writable. The job still checks every step itself.
std::string OutputProblem(const std::filesystem::path& output) {
    std::error_code error;
    if (std::filesystem::is_directory(output, error)) {
        return output.string() + " is a folder: give the name of the PDF file to write";
    }
    std::filesystem::path folder = output.parent_path();
    if (folder.empty())
        return {};
    const auto status = std::filesystem::status(folder, error);
    if (!std::filesystem::exists(status)) {
        return "cannot write " + output.string() + ": the folder " + folder.string() +
               " does not exist; make it or choose another place";
    }
    if (!std::filesystem::is_directory(status)) {
        return "cannot write " + output.string() + ": " + folder.string() +
               " is not a folder; choose another place";
    }
    return {};
}

struct Pictures {
    std::vector<std::filesystem::path> paths;
    bool emptyFolder = false;  // a folder given held no pictures
};

// A folder stands for its pictures as the dialog lists them at start; any
// other argument is taken as a picture, so that a missing one is reported
// with the others that get no page.
Pictures ExpandInputs(const std::vector<std::filesystem::path>& inputs, ConsolePrompts& prompts) {
    Pictures pictures;
    for (const auto& input : inputs) {
        std::error_code error;
        if (!std::filesystem::is_directory(input, error)) {
            pictures.paths.push_back(input);
            continue;
        }
        std::vector<std::filesystem::path> listed = ListPictureFolder(input);
        if (listed.empty()) {
            pictures.emptyFolder = true;
            prompts.Message("the folder " + input.string() +
                                " holds no pictures (.jpg, .png, .bmp, .gif, .tif, .ico ...), "
                                "so nothing was taken from it",
                            MessageKind::Warning);
        }
        pictures.paths.insert(pictures.paths.end(), listed.begin(), listed.end());
    }
    return pictures;
}

}  // namespace

int RunCli(const QStringList& arguments, std::ostream& out, std::ostream& err, bool errIsTerminal) {
    const CliParse parse = ParseCliArguments(arguments);
    switch (parse.action) {
        case CliParse::Action::ShowHelp:
        case CliParse::Action::ShowVersion:
            out << parse.text << std::flush;
            return kExitAllPages;
        case CliParse::Action::BadUsage:
            err << "quirelle-cli: error: " << parse.text << '\n' << std::flush;
            return kExitFailed;
        case CliParse::Action::Run:
            break;
    }
    const CliOptions& options = parse.options;

    ConsolePrompts prompts(out, err);
    prompts.SetQuiet(options.quiet);
    prompts.SetSavePath(options.output);
    std::optional<ProgressBar> bar;
    if (errIsTerminal && !options.quiet) {
        bar.emplace(err);
        prompts.SetBeforeLine([&bar] { bar->Clear(); });
    }

    if (std::string problem = OutputProblem(options.output); !problem.empty()) {
        prompts.Message(problem, MessageKind::Error);
        return kExitFailed;
    }
    Pictures pictures = ExpandInputs(options.inputs, prompts);
    if (pictures.paths.empty()) {
        prompts.Message("no pictures to put in the PDF, so " + options.output.string() +
                            " was not written; name pictures or folders that hold some",
                        MessageKind::Error);
        return kExitFailed;
    }

    for (const auto& picture : pictures.paths) {
        std::error_code error;
        if (std::filesystem::equivalent(picture, options.output, error)) {
            prompts.Message("the PDF would be written over the picture " + picture.string() +
                                ", so nothing was written; choose another name after -o",
                            MessageKind::Error);
            return kExitFailed;
        }
    }

    CreatePdfRequest request;
    request.pictures = std::move(pictures.paths);
    request.layout.orientation =
        options.landscape ? PageOrientation::Landscape : PageOrientation::Portrait;
    request.output = options.output;
    request.threads = options.threads;
    QtImageConverter converter;
    ProgressFn progress;
    if (bar)
        progress = [&bar](ProgressPass pass, int position, int range) {
            if (pass != ProgressPass::Writing)
                bar->Update(position, range);
        };
    const int errorsBefore = prompts.errorCount();
    const CreatePdfResult result = CreatePdf(request, prompts, converter, progress);
    if (bar)
        bar->Clear();

    if (result.status != CreatePdfStatus::Written) {
        // The job tells why itself; this only guards against silence.
        if (prompts.errorCount() == errorsBefore) {
            prompts.Message(result.error.empty() ? "no PDF was written" : result.error,
                            MessageKind::Error);
        }
        return kExitFailed;
    }
    for (const auto& picture : result.pictures) {
        if (!picture.hasPage)
            return kExitSomeLeftOut;
    }
    return pictures.emptyFolder ? kExitSomeLeftOut : kExitAllPages;
}

}  // namespace quirelle
