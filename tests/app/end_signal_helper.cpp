// Catches the end signals as the program does, then keeps its event loop's
// thread stuck for the seconds given (60 by default): it writes "stuck" and
// never returns to the loop before that time. A second signal that the loop
// saw in time would end it with status 0, the catcher's forced end with 1.

#include "app/application/EndSignals.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    EndSignalCatcher endSignals;
    if (!endSignals.Install([](int count) {
            if (count > 1)
                QCoreApplication::exit(0);
        }))
        return 2;
    QTimer::singleShot(0, [seconds] {
        std::puts("stuck");
        std::fflush(stdout);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        QCoreApplication::exit(3);
    });
    return QCoreApplication::exec();
}
