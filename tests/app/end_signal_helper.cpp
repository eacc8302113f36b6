// Catches the end signals as the program does, then keeps its event loop's
// thread stuck for the seconds given (60 by default): it writes "stuck" and
// never returns to the loop before that time. A second signal that the loop
// saw in time would end it with status 0, the catcher's forced end with 1.
// With "answer", the loop stays free: it writes "ready", and the first
// signal the loop sees writes "end <count>" and ends it with status 0.

#include "app/application/EndSignals.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "answer") == 0) {
        EndSignalCatcher endSignals;
        if (!endSignals.Install([](int count) {
                std::printf("end %d\n", count);
                std::fflush(stdout);
                QCoreApplication::exit(0);
            }))
            return 2;
        QTimer::singleShot(0, [] {
            std::puts("ready");
            std::fflush(stdout);
        });
        return QCoreApplication::exec();
    }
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
