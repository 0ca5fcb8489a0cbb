#include <QApplication>

#include "ui/quirelle_app.h"
#include "ui/quirelle_dlg.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Quirelle");
    QApplication::setDesktopFileName("quirelle");
    QApplication::setWindowIcon(quirelle::ProgramIcon());
    quirelle::AfxGetApp()->InitInstance();
    return 0;
}
