#include "cli/cli_options.h"

#include <QCommandLineParser>

#include "platform/qt_paths.h"

namespace quirelle {
namespace {

constexpr unsigned kMaxThreads = 256;

CliParse Usage(std::string text) {
    CliParse parse;
    parse.action = CliParse::Action::BadUsage;
    parse.text = std::move(text) + "; see quirelle-cli --help";
    return parse;
}

}  // namespace

CliParse ParseCliArguments(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Makes one PDF of the given pictures, one picture per page, in the order given.\n"
        "A folder stands for the pictures in it, in natural name order (2.png before 10.png).\n"
        "Exit status: 0 every picture has its page; 1 the PDF was written but some pictures\n"
        "were left out (each is named); 2 bad usage or no PDF written.");
    const QCommandLineOption output(
        {"o", "output"}, "Write the PDF to <file>; replaced only once complete.", "file");
    const QCommandLineOption landscape({"l", "landscape"}, "Landscape pages (11.3 x 8.6 inches).");
    const QCommandLineOption quiet({"q", "quiet"}, "No confirmation and no progress bar.");
    const QCommandLineOption threads(
        {"j", "threads"}, "Convert pictures on <n> threads (default 0: one per core).", "n");
    const QCommandLineOption help({"h", "help"}, "Show this help.");
    const QCommandLineOption version({"v", "version"}, "Show the version.");
    parser.addOptions({output, landscape, quiet, threads, help, version});
    parser.addPositionalArgument("pictures", "Pictures and folders of pictures.",
                                 "PICTURE|FOLDER...");

    if (!parser.parse(arguments))
        return Usage(parser.errorText().toStdString());
    CliParse parse;
    if (parser.isSet(help)) {
        parse.action = CliParse::Action::ShowHelp;
        parse.text = parser.helpText().toStdString();
        return parse;
    }
    if (parser.isSet(version)) {
        parse.action = CliParse::Action::ShowVersion;
        parse.text = "quirelle-cli " QUIRELLE_VERSION "\n";
        return parse;
    }

    CliOptions& options = parse.options;
    options.landscape = parser.isSet(landscape);
    options.quiet = parser.isSet(quiet);
    if (parser.isSet(threads)) {
        bool ok = false;
        const uint count = parser.value(threads).toUInt(&ok);
        if (!ok || count > kMaxThreads) {
            return Usage("--threads takes a whole number from 0 to " + std::to_string(kMaxThreads) +
                         ", not '" + parser.value(threads).toStdString() + "'");
        }
        options.threads = count;
    }
    if (parser.values(output).size() > 1)
        return Usage("-o was given more than once: name one PDF");
    if (!parser.isSet(output) || parser.value(output).isEmpty()) {
        return Usage("no output given: name the PDF to write with -o OUTPUT.pdf");
    }
    options.output = ToPath(parser.value(output));
    for (const QString& argument : parser.positionalArguments()) {
        if (argument.isEmpty())
            return Usage("an empty picture name was given");
        options.inputs.push_back(ToPath(argument));
    }
    if (options.inputs.empty())
        return Usage("no pictures given: name pictures or folders after -o OUTPUT.pdf");
    parse.action = CliParse::Action::Run;
    return parse;
}

}  // namespace quirelle
