// quirelle-cli without its main(): parses the arguments, runs the Create-PDF
// job and gives the exit status.
#pragma once

#include <QStringList>

#include <iosfwd>

namespace quirelle {

enum CliExit : int {
    kExitAllPages = 0,     // the PDF was written and every picture has its page
    kExitSomeLeftOut = 1,  // the PDF was written, but some pictures have no page
    kExitFailed = 2,       // bad usage, or no PDF was written
};

// `arguments` includes the program name first. Confirmations and the help
// go to `out`; warnings, errors and, when `errIsTerminal`, the progress bar
// to `err`. Needs a QCoreApplication for the image plugins.
int RunCli(const QStringList& arguments, std::ostream& out, std::ostream& err, bool errIsTerminal);

}  // namespace quirelle
