#pragma once
// The one QApplication of a view test program, made on first use so that test
// discovery (which lists the tests without running them) needs no display.
// Without QT_QPA_PLATFORM the offscreen platform is used.

#include <QApplication>
#include <QByteArray>

inline QApplication& TestApplication()
{
  static QApplication* application = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
      qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "skyvane-view-tests";
    static char* argv[] = {name, nullptr};
    // Left to the end of the process: widgets of failed tests may outlive it.
    return new QApplication(argc, argv);
  }();
  return *application;
}
