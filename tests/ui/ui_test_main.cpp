// Runs every dialog test class in one process with one QApplication. The
// dialog's remembered settings go to a folder of the run's own, so no test
// reads or changes the user's.
#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <vector>

#include "tests/ui/ui_tests.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Quirelle");
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    int failures = 0;
    for (const auto& run : quirelle::testing::AllUiTests())
        failures += run(argc, argv);
    return failures == 0 ? 0 : 1;
}
