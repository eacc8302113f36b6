// The web map tests run in one QApplication on a real X display (xvfb-run):
// Qt WebEngine needs one, and shares its OpenGL contexts with the widgets.
// The page, Leaflet and the base map are those of the build's program folder.

#include "model/core/Paths.h"
#include "tests/paths/TestPaths.h"
#include "views/graphics/webmap/WebEngineSwitches.h"

#include <QApplication>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A port nothing listens on now.
QByteArray FreePort()
{
    QTcpServer free;
    return free.listen(QHostAddress::LocalHost, 0) ? QByteArray::number(free.serverPort()) : QByteArray();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The browser is asked for remote debugging on free ports through its
    // flags in the environment and after --webEngineArgs on the command
    // line, which the program's start reads as this one does; the map must
    // refuse both.
    const QByteArray flagsPort = FreePort();
    const QByteArray argumentsPort = FreePort();
    std::vector<char*> arguments(argv, argv + argc);
    QByteArray engineArgs("--webEngineArgs");
    QByteArray debugging("--remote-debugging-port=" + argumentsPort);
    if (!flagsPort.isEmpty() && !argumentsPort.isEmpty()) {
        qputenv("SKYVANE_TEST_DEBUG_PORT", flagsPort);
        qputenv("SKYVANE_TEST_ARGUMENTS_DEBUG_PORT", argumentsPort);
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
                "--disable-gpu-shader-disk-cache \"--remote-debugging-port=" + flagsPort + "\" -remote-allow-origins=*");
        arguments.push_back(engineArgs.data());
        arguments.push_back(debugging.data());
    }
    int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    webengine_switches::TakeRemoteDebuggingOutOfArguments(count, arguments.data());
    QApplication application(count, arguments.data());
    SetProgramFolder(std::string(SKYVANE_BINARY_DIR) + "/bin/");
    ::testing::InitGoogleTest(&count, arguments.data());
    return RUN_ALL_TESTS();
}
