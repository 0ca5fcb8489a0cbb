// main() for the GoogleTest suites that decode pictures: Qt finds its
// image-format plugins through the application object, as quirelle-cli has.
#include <gtest/gtest.h>
#include <QCoreApplication>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
