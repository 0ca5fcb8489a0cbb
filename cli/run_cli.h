// quirelle-cli without its main(): parses the arguments, runs the Create-PDF
// job and gives the exit status.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace quirelle {

enum CliExit : int {
    kExitAllPages = 0,     // the PDF was written and every picture has its page
    kExitSomeLeftOut = 1,  // the PDF was written, but some pictures have no page or are damaged
    kExitFailed = 2,       // bad usage, or no PDF was written
    // A run stopped by a signal exits with 128 + its number (130 SIGINT, ...).
    kExitSignalBase = 128,
};

// `arguments` are argv as the system gave it, program name first: paths
// are taken as these bytes. Confirmations and the help go to `out` (to
// `err` when the PDF itself goes to standard output); warnings, errors
// and, when `errIsTerminal`, the progress bar go to `err`. SIGINT, SIGTERM
// and SIGHUP stop the run while it lasts. Needs a QCoreApplication for the
// image plugins.
int RunCli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
           bool errIsTerminal);

}  // namespace quirelle
