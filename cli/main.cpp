// quirelle-cli: one PDF from pictures, on the command line.
#include <QCoreApplication>

#include <iostream>
#include <unistd.h>

#include "cli/run_cli.h"

namespace {

// Qt's image decoders complain on their own ("libpng error: ...") about
// the very pictures the job then names with a reason. Keep standard error
// to the program's own one-line messages.
void DropQtChatter(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) std::cerr << "quirelle-cli: error: " << message.toStdString() << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
    qInstallMessageHandler(DropQtChatter);
    // The application object is what lets Qt find its image-format plugins.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("quirelle-cli");
    return quirelle::RunCli(QCoreApplication::arguments(), std::cout, std::cerr, isatty(STDERR_FILENO) == 1);
}
