// Test entry point: a Qt application object (the providers dispatch events while downloading)
// and a temporary data folder for the whole run, so no test reads a real profile.
#include "testutil/temp_home.h"

#include <gtest/gtest.h>

#ifdef BOURSELLE_TEST_GUI
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TestApplication app(argc, argv);
    TempHome home;
    return RUN_ALL_TESTS();
}
