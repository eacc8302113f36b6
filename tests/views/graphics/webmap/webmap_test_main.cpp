// The web map tests run in one QApplication on a real X display (xvfb-run):
// Qt WebEngine needs one, and shares its OpenGL contexts with the widgets.
// The page, Leaflet and the base map are those of the build's program folder.

#include "model/core/Paths.h"
#include "tests/paths/TestPaths.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <string>

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    SetProgramFolder(std::string(SKYVANE_BINARY_DIR) + "/bin/");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
