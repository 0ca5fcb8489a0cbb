#include "cli/run_cli.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <system_error>

#include "cli/cli_options.h"
#include "cli/name_list.h"
#include "cli/progress_bar.h"
#include "job/create_pdf.h"
#include "job/picture_sources.h"
#include "platform/console_prompts.h"
#include "platform/loaded_converter.h"
#include "platform/output_target.h"
#include "platform/readable_formats.h"
#include "platform/recognise/ocr_languages.h"
#include "platform/stop_signals.h"

namespace quirelle {
namespace {

namespace fs = std::filesystem;

// Where `-o -` sends the document: the descriptor itself, written through
// once the document is complete.
const fs::path kStandardOutputPath = "/dev/stdout";

// The Prompts of a run: the console's, except that once a stop signal has
// come, what the job says (its "cancelled" confirmation, or the failure of
// a wait the signal broke) gives way to the one line naming the signal.
// Held back so, it is shown after all when the document was written anyway
// (the signal came as it was put in place).
class RunPrompts : public Prompts {
public:
    explicit RunPrompts(ConsolePrompts& console) : m_console(console) {}
    void Report(const Message& message) override {
        if (StopRequested()) {
            m_held.push_back([=, this] { m_console.Report(message); });
            return;
        }
        m_console.Report(message);
    }
    void Tell(const std::string& text, MessageKind kind, const std::string& caption) override {
        if (StopRequested()) {
            m_held.push_back([=, this] { m_console.Tell(text, kind, caption); });
            return;
        }
        m_console.Tell(text, kind, caption);
    }
    void ShowHeld() {
        for (const auto& show : m_held)
            show();
        m_held.clear();
    }
    std::optional<fs::path> AskSavePath(const SaveDialogOptions& options) override {
        return m_console.AskSavePath(options);
    }
    std::optional<std::vector<fs::path>> AskOpenPaths(const OpenDialogOptions& options) override {
        return m_console.AskOpenPaths(options);
    }

private:
    ConsolePrompts& m_console;
    std::vector<std::function<void()>> m_held;
};

struct Pictures {
    std::vector<fs::path> paths;
    bool folderProblem = false;  // a folder given held no pictures or could not be read
};

// A folder stands for the regular files in it that this program reads
// (by name, as the open dialog filters them), in natural name order; any
// other argument is taken as a picture, so that a missing one is reported
// with the others that get no page. Paths keep the folder as the user
// wrote it.
constexpr SourcePolicy kArguments{&IsImageFileName, true, false};

MessageId SkippedMessage(SkipReason reason) {
    switch (reason) {
        case SkipReason::Hidden:
            return MessageId::FileSkippedHidden;
        case SkipReason::NotRegularFile:
            return MessageId::FileSkippedNotRegular;
        case SkipReason::NotPictureName:
            break;
    }
    return MessageId::FileSkipped;
}

Pictures ExpandInputs(const std::vector<fs::path>& inputs, Prompts& prompts) {
    const PictureSources found = ExpandPictureSources(inputs, kArguments);
    Pictures pictures;
    pictures.paths = found.pictures;
    for (const RefusedSource& refusal : found.refused) {
        pictures.folderProblem = true;
        const bool unreadable = refusal.problem == SourceProblem::FolderUnreadable;
        Message message(unreadable ? MessageId::FolderUnreadable : MessageId::FolderEmpty,
                        MessageKind::Warning);
        message.file = refusal.path;
        if (unreadable)
            message.reason = Reason(ReasonId::System, refusal.error);
        prompts.Report(message);
    }
    for (const SkippedEntry& entry : found.skipped) {
        Message message(SkippedMessage(entry.reason), MessageKind::Detail);
        message.file = entry.path;
        prompts.Report(message);
    }
    return pictures;
}

// Whether the document goes to where standard output goes, so that
// nothing else may be written there.
bool NamesStandardOutput(const fs::path& output) {
    const OutputTarget target = ResolveOutput(output);
    if (target.kind == OutputTarget::Kind::Stream && target.descriptor == STDOUT_FILENO)
        return true;
    struct stat named {};
    struct stat standard {};
    return stat(output.c_str(), &named) == 0 && fstat(STDOUT_FILENO, &standard) == 0 &&
           named.st_dev == standard.st_dev && named.st_ino == standard.st_ino;
}

std::string SignalName(int signal) {
    switch (signal) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "signal " + std::to_string(signal);
    }
}

}  // namespace

int RunCli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
           bool errIsTerminal) {
    const CliParse parse = ParseCliArguments(arguments);
    switch (parse.action) {
        case CliParse::Action::ShowHelp:
        case CliParse::Action::ShowVersion:
            out << parse.text << std::flush;
            return kExitAllPages;
        case CliParse::Action::BadUsage:
            ConsolePrompts(out, err).Tell(parse.text, MessageKind::Error);
            return kExitFailed;
        case CliParse::Action::Run:
            break;
    }
    const CliOptions& options = parse.options;
    const fs::path output = options.toStandardOutput ? kStandardOutputPath : options.output;

    // When the document goes to standard output, that stream carries
    // nothing else.
    const bool toStandardOutput = options.toStandardOutput || NamesStandardOutput(output);
    ConsolePrompts console(toStandardOutput ? err : out, err);
    console.SetQuiet(options.quiet);
    console.SetVerbose(options.verbose);
    console.SetSavePath(output);
    CancelToken cancel;
    RunPrompts prompts(console);
    StopSignals signals([&cancel] { cancel.Cancel(); });

    std::optional<ProgressBar> bar;
    if (errIsTerminal && !options.quiet) {
        bar.emplace(err);
        console.SetBeforeLine([&bar] { bar->Clear(); });
    }

    std::vector<fs::path> names;
    std::size_t next = 0;
    for (const CliOptions::NameList& list : options.lists) {
        while (next < list.before)
            names.push_back(options.inputs[next++]);
        int error = 0;
        if (!ReadNameList(list.file, names, error)) {
            Message message(MessageId::ListUnreadable, MessageKind::Error);
            message.file = list.file == "-" ? fs::path("-") : list.file;
            message.reason = Reason(ReasonId::System, error);
            prompts.Report(message);
            return signals.caught() > 0 ? kExitSignalBase + signals.caught() : kExitFailed;
        }
    }
    names.insert(names.end(), options.inputs.begin() + next, options.inputs.end());
    Pictures pictures = ExpandInputs(names, prompts);
    if (pictures.paths.empty()) {
        Message message(MessageId::NothingGiven, MessageKind::Error);
        message.file = output;
        prompts.Report(message);
        return kExitFailed;
    }

    CreatePdfRequest request;
    for (std::filesystem::path& path : pictures.paths)
        request.pictures.emplace_back(std::move(path), options.quarterTurns);
    request.layout = options.layout;
    request.output = output;
    request.threads = options.threads;
    request.compression = options.compression;
    request.colour = options.colour;
    request.quality = options.quality;
    request.allFrames = options.allFrames;
    request.memoryBudget = options.memoryBudget;
    request.info = options.info;
    request.cancel = &cancel;
    LoadedConverter converter;
    std::unique_ptr<TextRecogniser> recogniser;
    if (!options.ocrLanguages.empty()) {
        recogniser = converter.Recogniser(options.ocrLanguages, TessdataFolder());
        request.recogniser = recogniser.get();
        request.turnUpright = options.turnUpright;
    }
    ProgressFn progress;
    if (bar) {
        progress = [&bar](ProgressPass pass, int position, int range) {
            bar->Update(pass, position, range);
        };
    }
    const int errorsBefore = console.errorCount();
    const CreatePdfResult result = CreatePdf(request, prompts, converter, progress);
    if (bar)
        bar->Clear();

    // A signal can also end a wait the job does not see (an output pipe
    // nobody reads): whatever failed then, the run was stopped.
    const int signal = signals.caught();
    if (result.status == CreatePdfStatus::Cancelled ||
        (result.status != CreatePdfStatus::Written && signal > 0)) {
        Message message(MessageId::Stopped, MessageKind::Error);
        message.word = SignalName(signal);
        message.file = output;
        console.Report(message);
        return signal > 0 ? kExitSignalBase + signal : kExitFailed;
    }
    prompts.ShowHeld();
    if (result.status != CreatePdfStatus::Written) {
        // The job tells why itself; this only guards against silence.
        if (console.errorCount() == errorsBefore) {
            prompts.Report(result.error ? result.error
                                        : Message(MessageId::NotWritten, MessageKind::Error));
        }
        return kExitFailed;
    }
    for (const auto& picture : result.pictures) {
        // A page without its text counts as one not made as asked.
        if (!picture.hasPage || picture.damaged || picture.textReason)
            return kExitSomeLeftOut;
    }
    return pictures.folderProblem ? kExitSomeLeftOut : kExitAllPages;
}

}  // namespace quirelle
