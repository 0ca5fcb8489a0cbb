// Each test file registers its test class here.
#pragma once

#include <QTest>
#include <functional>
#include <vector>

namespace quirelle::testing {

using UiTestRun = std::function<int(int, char**)>;
std::vector<UiTestRun>& AllUiTests();

template <typename TestClass>
struct RegisterUiTest {
    RegisterUiTest() {
        AllUiTests().push_back([](int argc, char** argv) {
            TestClass test;
            return QTest::qExec(&test, argc, argv);
        });
    }
};

}  // namespace quirelle::testing
