// quirelle-cli: one PDF from pictures, on the command line.
#include <QCoreApplication>

#include <unistd.h>
#include <cstdio>
#include <iostream>

#include "cli/run_cli.h"

namespace {

// Qt's image decoders complain on their own ("libpng error: ...") about
// the very pictures the job then names with a reason. Keep standard error
// to the program's own one-line messages.
void DropQtChatter(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg)
        std::cerr << "quirelle-cli: error: " << message.toStdString() << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
    qInstallMessageHandler(DropQtChatter);
#ifdef __GLIBC__
    // libpng prints "libpng error: ..." on the C stderr stream by itself
    // before Qt turns it into a read failure. std::cerr, which carries the
    // program's messages, stays bound to the stream it started with, so
    // only such library chatter goes to the null device. Sanitizer reports
    // write to file descriptor 2 directly and are not affected.
    if (FILE* sink = std::fopen("/dev/null", "w"))
        stderr = sink;
#endif
    // The application object is what lets Qt find its image-format plugins.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("quirelle-cli");
    return quirelle::RunCli(QCoreApplication::arguments(), std::cout, std::cerr,
                            isatty(STDERR_FILENO) == 1);
}
