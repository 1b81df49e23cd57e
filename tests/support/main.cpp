// GoogleTest entry for every test program: window tests need a QApplication, so one is made for the whole
// run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QtGlobal>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // CTest lists the tests without their environment; listing needs no display.
    if (::testing::GTEST_FLAG(list_tests)) {
        return RUN_ALL_TESTS();
    }
    // Headless also when a test program is started by hand; a display is used only when asked for.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Texts are checked as they are written: the developer's own locale translates nothing, here or in the
    // programs a test starts. A test of a translation gives its program a locale of its own.
    qputenv("LC_ALL", "C.UTF-8");
    qunsetenv("LANGUAGE");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
