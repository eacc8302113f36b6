// Catches the end signals as the program does. Times in milliseconds; a
// signal that follows the first of an end within SAME counts as the same
// request (EndSignalTimes::sameRequest).
//
//   <seconds> [DELAY SAME]: writes "stuck" and keeps its event loop's thread
//       stuck for the seconds given (60 by default), never returning to the
//       loop before that time. A request the loop saw in time that insists
//       would end it with status 0, the catcher's forced end (DELAY after
//       the insisting signal) with 1. Without DELAY and SAME the times are
//       the program's own (EndSignalTimes' defaults).
//   answer: the loop stays free: it writes "ready", and the first request
//       the loop sees writes "end <count>" and ends it with status 0.
//   cancel [SAME]: the loop stays free and each request writes "asked
//       <count>"; the first is answered by staying, as the save question's
//       Cancel is (EndKept), the next one whose count is above one ends with
//       status 0.
//   cancel-stuck DELAY [SAME]: the forced end comes DELAY after the second
//       unanswered request; the first writes "kept", is answered by staying,
//       and leaves the loop's thread stuck for 60 s.
//   ask SAME SEEN: the loop stays free; each request writes "asked
//       <count>", the first also puts the question on screen
//       (QuestionShown; SEEN: how long it must have been there before a
//       signal insists) and writes "question shown". A line "count" on
//       standard input writes "count <requests seen>", "quit" ends with 0.

#include "app/application/EndSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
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

std::chrono::milliseconds Ms(int argc, char** argv, int index, std::chrono::milliseconds otherwise)
{
    return argc > index ? std::chrono::milliseconds(std::atoi(argv[index])) : otherwise;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const char* mode = argc > 1 ? argv[1] : "";
    EndSignalTimes times;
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
        times.sameRequest = Ms(argc, argv, 2, times.sameRequest);
        EndSignalCatcher endSignals;
        bool answered = false;
        if (!endSignals.Install(
                [&](int count) {
                    // Answered before the line goes out: the test's next
                    // signal, sent on reading it, must find the end kept.
                    const bool first = !answered;
                    if (first) {
                        answered = true;
                        endSignals.EndKept();
                    }
                    Say("asked", count);
                    if (!first && count > 1)
                        QCoreApplication::exit(0);
                },
                times))
            return 2;
        QTimer::singleShot(0, [] { Say("ready"); });
        return QCoreApplication::exec();
    }
    if (std::strcmp(mode, "cancel-stuck") == 0) {
        times.forcedEndDelay = Ms(argc, argv, 2, std::chrono::milliseconds(1000));
        times.sameRequest = Ms(argc, argv, 3, times.sameRequest);
        EndSignalCatcher endSignals;
        if (!endSignals.Install(
                [&endSignals](int) {
                    endSignals.EndKept();
                    Say("kept");
                    StayStuck(60);
                    QCoreApplication::exit(3);
                },
                times))
            return 2;
        QTimer::singleShot(0, [] { Say("ready"); });
        return QCoreApplication::exec();
    }
    if (std::strcmp(mode, "ask") == 0) {
        times.sameRequest = Ms(argc, argv, 2, times.sameRequest);
        times.questionSeen = Ms(argc, argv, 3, times.questionSeen);
        EndSignalCatcher endSignals;
        if (!endSignals.Install(
                [&endSignals](int count) {
                    Say("asked", count);
                    if (count == 1) {
                        endSignals.QuestionShown();
                        Say("question shown");
                    }
                },
                times))
            return 2;
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        std::string line;
        QObject::connect(&input, &QSocketNotifier::activated, [&] {
            char c = 0;
            while (::read(STDIN_FILENO, &c, 1) == 1 && c != '\n')
                line += c;
            // Requests already in flow are looked at first.
            QCoreApplication::processEvents();
            if (line == "count")
                Say("count", endSignals.Count());
            else if (line == "quit")
                QCoreApplication::exit(0);
            line.clear();
        });
        QTimer::singleShot(0, [] { Say("ready"); });
        return QCoreApplication::exec();
    }
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    times.forcedEndDelay = Ms(argc, argv, 2, times.forcedEndDelay);
    times.sameRequest = Ms(argc, argv, 3, times.sameRequest);
    EndSignalCatcher endSignals;
    if (!endSignals.Install(
            [](int count) {
                if (count > 1)
                    QCoreApplication::exit(0);
            },
            times))
        return 2;
    QTimer::singleShot(0, [seconds] {
        Say("stuck");
        StayStuck(seconds);
        QCoreApplication::exit(3);
    });
    return QCoreApplication::exec();
}
