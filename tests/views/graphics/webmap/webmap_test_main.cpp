// The web map tests run in one QApplication on a real X display (xvfb-run):
// Qt WebEngine needs one, and shares its OpenGL contexts with the widgets.
// The page, Leaflet and the base map are those of the build's program folder.

#include "model/core/Paths.h"
#include "tests/paths/TestPaths.h"

#include <QApplication>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <string>

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    // The browser is asked for remote debugging on a free port through its
    // flags in the environment; the map must refuse it.
    {
        QTcpServer free;
        if (free.listen(QHostAddress::LocalHost, 0)) {
            const QByteArray port = QByteArray::number(free.serverPort());
            qputenv("SKYVANE_TEST_DEBUG_PORT", port);
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
                    "--disable-gpu-shader-disk-cache \"--remote-debugging-port=" + port + "\" -remote-allow-origins=*");
        }
    }
    SetProgramFolder(std::string(SKYVANE_BINARY_DIR) + "/bin/");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
