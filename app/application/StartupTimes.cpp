/*
 * Writes start-up marks to standard error, either at once or on a widget's first paint event,
 * which a one-shot event filter waits for. Both entry points do nothing unless the environment
 * asks for marks.
 */
#include "app/application/StartupTimes.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

bool Wanted()
{
    // Read once, at the first call; later changes to the environment have no effect.
    static const bool wanted = [] {
        const char* value = std::getenv("SKYVANE_STARTUP_TIMES");
        return value && *value && std::strcmp(value, "0") != 0;
    }();
    return wanted;
}

class FirstPaintMark final : public QObject {
public:
    FirstPaintMark(QWidget* widget, const char* step) : QObject(widget), step_(step) { widget->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            MarkStartupStep(step_);
            deleteLater();
        }
        // Lets the event go on to the widget, so the mark precedes the painting itself.
        return false;
    }

private:
    // Not copied: the string must outlive the filter, as a literal does.
    const char* step_;
};

} // namespace

void MarkStartupStepOnFirstPaint(QWidget* widget, const char* step)
{
    if (Wanted() && widget)
        new FirstPaintMark(widget, step);
}

void MarkStartupStep(const char* step)
{
    if (!Wanted())
        return;
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // Nanoseconds are padded to nine digits: 5 s and 42 ns print as 5.000000042.
    std::fprintf(stderr, "skyvane: start-up: %s %lld.%09ld\n", step, static_cast<long long>(now.tv_sec), now.tv_nsec);
    std::fflush(stderr);
}
