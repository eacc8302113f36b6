// main of the plug-in tests that need widgets or the settings: an offscreen
// QApplication, and both settings scopes in a private temporary folder so
// that no test touches real settings.
#include "PluginTestEnvironment.h"

#include <QApplication>
#include <QSettings>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // Also when CTest lists the tests at build time, without a display.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    PluginTestSettings::Instance(); // before any settings object exists
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
