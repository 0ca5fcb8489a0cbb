// The command line of the dialog program:
//   quirelle [-h|--help] [-v|--version] [PICTURE|FOLDER...]
// Parsed before any widget exists, so --help and --version work without a
// display (the build runs them to write the manual page).
#pragma once

#include <QString>
#include <QStringList>

namespace quirelle {

struct AppArguments {
    enum class Action { Run, ShowHelp, ShowVersion, BadUsage };
    Action action = Action::BadUsage;
    // The pictures and folders named on the command line, in the order
    // given and as given (relative names stay relative); empty when none.
    QStringList pictures;
    // The help, the version line, or what is wrong with the usage; each
    // ends with a newline.
    QString text;
};

// `arguments` includes the program name first, as QCoreApplication gives it.
// Needs a QCoreApplication (or QApplication) only for the program name
// shown in the help.
AppArguments ParseAppArguments(const QStringList& arguments);

}  // namespace quirelle
