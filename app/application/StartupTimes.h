#pragma once
// Start-up step times for the start-up benchmark: with SKYVANE_STARTUP_TIMES
// set (to anything but empty or "0"), each step's end is written to standard
// error as "skyvane: start-up: <step> <seconds>", the seconds read from the
// monotonic clock that every process of the machine shares, so that the
// launching process can measure from its own launch.

// Writes the step's mark when asked for; free otherwise.
void MarkStartupStep(const char* step);

class QWidget;

// Marks the step when the widget is first painted (when asked for).
void MarkStartupStepOnFirstPaint(QWidget* widget, const char* step);
