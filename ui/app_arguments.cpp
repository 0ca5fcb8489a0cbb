/*
 * Turns the argument list into one AppArguments value and leaves printing and exiting to the
 * caller. The result starts as BadUsage, and each successful way out sets its own action, so an
 * early return with only a text set reports an error.
 */
#include "ui/app_arguments.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace quirelle {

namespace {

// Looks up the translation at run time; QT_TRANSLATE_NOOP at the callers marks the literals for
// extraction, and its context must match the one here.
QString Text(const char* text) {
    return QCoreApplication::translate("AppArguments", text);
}

}  // namespace

AppArguments ParseAppArguments(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        Text(QT_TRANSLATE_NOOP("AppArguments",
                               "Opens the dialog that turns an ordered list of pictures into one "
                               "PDF,\none picture per page. The pictures and folders given fill "
                               "the list in\nthe order given; a folder stands for its pictures in "
                               "natural name order.")));
    const QCommandLineOption help({"h", "help"},
                                  Text(QT_TRANSLATE_NOOP("AppArguments", "Show this help.")));
    const QCommandLineOption version({"v", "version"},
                                     Text(QT_TRANSLATE_NOOP("AppArguments", "Show the version.")));
    parser.addOptions({help, version});
    parser.addPositionalArgument(
        "pictures",
        Text(QT_TRANSLATE_NOOP("AppArguments", "Pictures and folders of pictures to list.")),
        "[PICTURE|FOLDER...]");

    AppArguments result;
    // parse() reports a bad option by returning false, where process() would print and exit by
    // itself.
    if (!parser.parse(arguments)) {
        QString reason = parser.errorText();
        // The reason is continued with "; see quirelle --help", so its own full stop has to go.
        if (reason.endsWith('.'))
            reason.chop(1);
        result.text =
            Text(QT_TRANSLATE_NOOP("AppArguments", "%1; see quirelle --help\n")).arg(reason);
        return result;
    }
    // Help is tested first, so "-h -v" shows the help.
    if (parser.isSet(help)) {
        result.action = AppArguments::Action::ShowHelp;
        result.text = parser.helpText();
        return result;
    }
    if (parser.isSet(version)) {
        result.action = AppArguments::Action::ShowVersion;
        result.text = QStringLiteral("quirelle " QUIRELLE_VERSION "\n");
        return result;
    }
    for (const QString& argument : parser.positionalArguments()) {
        // Names before the empty one are already in pictures, so the caller must go by the action
        // and not by the list.
        if (argument.isEmpty()) {
            result.text = Text(QT_TRANSLATE_NOOP(
                "AppArguments", "an empty picture name was given; see quirelle --help\n"));
            return result;
        }
        result.pictures.append(argument);
    }
    // Reached without any names too; the list is then empty.
    result.action = AppArguments::Action::Run;
    return result;
}

}  // namespace quirelle
