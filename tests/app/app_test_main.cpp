// The application tests run inside one QApplication on the offscreen platform,
// with the movie module's code linked in rather than loaded beside a program.

#include "ui/video/AviMovieModule.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    movie_module::UseLinked(&AviMovieModule());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
