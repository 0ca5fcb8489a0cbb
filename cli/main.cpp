// quirelle-cli: one PDF from pictures, on the command line.
#include <QCoreApplication>

#include <fcntl.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "cli/run_cli.h"
#include "platform/library_output.h"
#include "platform/stop_signals.h"
#include "platform/translations.h"

namespace {

// Qt's image readers complain on their own about the very pictures the
// job then names with a reason. Keep standard error to the program's own
// one-line messages; assertions and sanitizer reports still reach it.
void DropQtChatter(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg)
        std::cerr << "quirelle-cli: error: " << message.toStdString() << std::endl;
}

// Started with standard input, output or error closed, the first files the
// run opens would get those numbers, and a message (ours, or a library's on
// standard error) would land inside the PDF. The null device holds the
// places, opened for reading only, so that a write there still fails as
// on a closed stream and `-o -` is refused instead of lost.
void HoldStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1) {
            const int opened = open("/dev/null", O_RDONLY);
            if (opened >= 0 && opened != fd) {
                dup2(opened, fd);
                close(opened);
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    HoldStandardDescriptors();
    quirelle::KeepLibrariesOffStandardError();
    quirelle::IgnoreBrokenPipe();
    // The bytes as the system gave them, before Qt sees the arguments.
    const std::vector<std::string> arguments(argv, argv + argc);
    qInstallMessageHandler(DropQtChatter);
    // The application object is what lets Qt find its image-format plugins.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("quirelle-cli");
    const quirelle::Translations translations;
    return quirelle::RunCli(arguments, std::cout, std::cerr, isatty(STDERR_FILENO) == 1);
}
