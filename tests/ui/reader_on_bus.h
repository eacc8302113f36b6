#pragma once
// A test case that is the program a screen reader's own client listens to
// (tests/views/framework/tables/check_reader_on_bus.py and the scripts that
// use it): it makes one move a line on standard input, while it goes on
// answering the reader, and says each move done on standard output.

#include "tests/app/event_pump.h"

#include <QEvent>
#include <QObject>

#include <poll.h>
#include <unistd.h>

#include <iostream>
#include <string>

namespace reader_on_bus {

// A line on standard input, waited for while the program goes on answering
// the reader; empty at the end of the input or after the deadline.
inline std::string NextCommand()
{
    std::string line;
    const bool got = apptest::PumpUntil(
        [&] {
            pollfd input{STDIN_FILENO, POLLIN, 0};
            if (poll(&input, 1, 0) <= 0)
                return false;
            char c = 0;
            while (read(STDIN_FILENO, &c, 1) == 1) {
                if (c == '\n')
                    return true;
                line.push_back(c);
            }
            return true;
        },
        30000);
    return got ? line : std::string();
}

// "ready" once the case listens, "did <move>" after each move.
inline void Say(const std::string& text)
{
    std::cout << "reader-step: " << text << std::endl;
}

// The keys that reached a widget. While a reader listens, Qt's bridge holds
// each key until the reader's registry has seen it, and only then gives it
// to the widget: a move is made once its key's release arrived.
class KeyArrivals final : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyRelease)
            ++releases;
        return false;
    }
    int releases = 0;
};

} // namespace reader_on_bus
