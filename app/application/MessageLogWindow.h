#pragma once
// The message log window as the main frame's report handler sees it: the
// frame adds every report to it and asks whether it is shown, so that the
// unseen severity is raised only while the log exists and is hidden.
// User-interface thread.

#include "model/core/Notifications.h"

#include <QDateTime>
#include <QString>

class QWidget;

class MessageLogWindow {
public:
    virtual ~MessageLogWindow() = default;
    // One report; utc is the instant it was made.
    virtual void AddLine(MessageSeverity severity, const QDateTime& utc, const QString& text) = 0;
    virtual bool IsShown() const = 0;
    // The window, to show, raise and activate it.
    virtual QWidget* Widget() = 0;
};
