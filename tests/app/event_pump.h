#pragma once
// Letting posted events, and the deletions they schedule, arrive in widget
// tests whose windows close through deleteLater.

#include <QCoreApplication>
#include <QThread>

#include <functional>

namespace apptest {

// Delivers events until done() holds; false when it never did.
inline bool PumpUntil(const std::function<bool()>& done, int rounds = 20000)
{
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (done())
            return true;
        QThread::msleep(1);
    }
    return done();
}

// Delivers what is posted so far, deferred deletions included.
inline void Drain()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Delivers events until the view neither wants nor runs a recalculation and
// has taken the results its worker posted (one may ask for another).
template <class View>
bool PumpUntilSettled(View& view, int rounds = 20000)
{
    const auto quiet = [&view] {
        return !view.HandOver().Worker().RecalcEvent().IsSet() && !view.HandOver().Worker().Recalculating();
    };
    return PumpUntil(
        [&] {
            if (!quiet())
                return false;
            Drain();
            return quiet();
        },
        rounds);
}

} // namespace apptest
