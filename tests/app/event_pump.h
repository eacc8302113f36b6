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

// Asks for one recalculation and waits until the worker counts it.
template <class View>
bool PumpUntilOneMoreRecalculation(View& view, int rounds)
{
    const long before = view.HandOver().Worker().Recalculations();
    view.HandOver().Worker().RequestRecalc();
    return PumpUntil([&] { return view.HandOver().Worker().Recalculations() > before; }, rounds);
}

// Delivers the result of a recalculation that began after the call, so it
// shows every change made before it: one under way may have taken the
// view's state before the caller's last change, so two are asked for, the
// second beginning after the first ends. A worker posts its result before
// it counts the recalculation, so draining then brings the result in.
// False when a recalculation never came.
template <class View>
bool PumpUntilRecalculated(View& view, int rounds = 20000)
{
    Drain();
    for (int pass = 0; pass < 2; ++pass)
        if (!PumpUntilOneMoreRecalculation(view, rounds))
            return false;
    Drain();
    return true;
}

// The same with one recalculation, for a view whose recalculations have
// effects a test counts: the view is let settle first, so the one asked for
// begins after the caller's change. False when it never came.
template <class View>
bool PumpUntilRecalculatedOnce(View& view, int rounds = 20000)
{
    if (!PumpUntilSettled(view, rounds) || !PumpUntilOneMoreRecalculation(view, rounds))
        return false;
    Drain();
    return true;
}

} // namespace apptest
