// Runs every dialog test class in one process with one QApplication.
#include <QApplication>
#include <QTest>
#include <functional>
#include <vector>

#include "tests/ui/ui_tests.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Quirelle");
    int failures = 0;
    for (const auto& run : quirelle::testing::AllUiTests())
        failures += run(argc, argv);
    return failures == 0 ? 0 : 1;
}
