#include <QApplication>

#include <cstdio>

#include "platform/translations.h"
#include "ui/app_arguments.h"
#include "ui/quirelle_app.h"
#include "ui/quirelle_dlg.h"

namespace {

void Print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
}

// Without a display, and without a platform named to use instead, QApplication
// stops the program before a wrong option could be told.
bool NoDisplayToOpen(const QStringList& arguments) {
    const bool platformNamed = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
                               arguments.contains("-platform") || arguments.contains("--platform");
    return !platformNamed && qEnvironmentVariableIsEmpty("DISPLAY") &&
           qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char** argv) {
    using quirelle::AppArguments;
    // --help and --version are answered by a core application, which needs
    // no display. Anything else waits for QApplication, which takes its own
    // options (-platform, -style, ...) out of the arguments first, so those
    // are only judged once they are gone.
    {
        QCoreApplication core(argc, argv);
        QCoreApplication::setApplicationName("quirelle");
        const quirelle::Translations translations;
        const AppArguments early = quirelle::ParseAppArguments(QCoreApplication::arguments());
        if (early.action == AppArguments::Action::ShowHelp ||
            early.action == AppArguments::Action::ShowVersion) {
            Print(stdout, early.text);
            return 0;
        }
        if (early.action == AppArguments::Action::BadUsage &&
            NoDisplayToOpen(QCoreApplication::arguments())) {
            Print(stderr, "quirelle: " + early.text);
            return 2;
        }
    }

    QApplication app(argc, argv);
    // The desktop ties a window to its launcher by the desktop entry's name:
    // Wayland by the application id Qt takes from the desktop file name,
    // X11 by the class of WM_CLASS, which Qt takes from the application
    // name. Window titles and the settings' place name the program apart.
    QApplication::setApplicationName(QUIRELLE_APP_ID);
    QApplication::setDesktopFileName(QUIRELLE_APP_ID);
    QApplication::setWindowIcon(quirelle::ProgramIcon());
    const quirelle::Translations translations;
    const AppArguments arguments = quirelle::ParseAppArguments(QApplication::arguments());
    if (arguments.action == AppArguments::Action::BadUsage) {
        Print(stderr, "quirelle: " + arguments.text);
        return 2;
    }
    if (arguments.action != AppArguments::Action::Run) {
        Print(stdout, arguments.text);
        return 0;
    }
    quirelle::AfxGetApp()->m_startPictures = arguments.pictures;
    quirelle::AfxGetApp()->InitInstance();
    return 0;
}
