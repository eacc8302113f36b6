// Catches the end signals as the program does, then keeps its event loop's
// thread stuck for the seconds given (60 by default): it writes "stuck" and
// never returns to the loop before that time. A second signal that the loop
// saw in time would end it with status 0, the catcher's forced end with 1.
// With "answer", the loop stays free: it writes "ready", and the first
// signal the loop sees writes "end <count>" and ends it with status 0.
// With "cancel", the loop stays free and each signal writes "asked <count>";
// the first is answered by staying, as the save question's Cancel is
// (EndKept), the next one whose count is above one ends with status 0.
// With "cancel-stuck <ms>", the forced end comes <ms> after the second
// unanswered signal; the first signal writes "kept", is answered by staying,
// and leaves the loop's thread stuck for 60 s.

#include "app/application/EndSignals.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

void StayStuck(int seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

void Say(const char* text, int count = -1)
{
    if (count >= 0)
        std::printf("%s %d\n", text, count);
    else
        std::printf("%s\n", text);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const char* mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "answer") == 0) {
        EndSignalCatcher endSignals;
        if (!endSignals.Install([](int count) {
                Say("end", count);
                QCoreApplication::exit(0);
            }))
            return 2;
        QTimer::singleShot(0, [] { Say("ready"); });
        return QCoreApplication::exec();
    }
    if (std::strcmp(mode, "cancel") == 0) {
        EndSignalCatcher endSignals;
        bool answered = false;
        if (!endSignals.Install([&](int count) {
                Say("asked", count);
                if (!answered) {
                    answered = true;
                    endSignals.EndKept();
                } else if (count > 1) {
                    QCoreApplication::exit(0);
                }
            }))
            return 2;
        QTimer::singleShot(0, [] { Say("ready"); });
        return QCoreApplication::exec();
    }
    if (std::strcmp(mode, "cancel-stuck") == 0) {
        const int delayMs = argc > 2 ? std::atoi(argv[2]) : 1000;
        EndSignalCatcher endSignals;
        if (!endSignals.Install(
                [&endSignals](int) {
                    endSignals.EndKept();
                    Say("kept");
                    StayStuck(60);
                    QCoreApplication::exit(3);
                },
                std::chrono::milliseconds(delayMs)))
            return 2;
        QTimer::singleShot(0, [] { Say("ready"); });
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
        Say("stuck");
        StayStuck(seconds);
        QCoreApplication::exit(3);
    });
    return QCoreApplication::exec();
}
