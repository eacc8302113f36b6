#pragma once
// What the tracking core tells its view. The view implements it with the
// posting layer; tests record. Every method may be called from the
// user-interface thread, the view's worker or a plug-in thread, and must
// return without waiting for the user-interface thread.

#include "model/core/Notifications.h"

#include <string>

// One line of the rotor log for a reported position.
struct ReportedPositionLine {
    std::string azimuth;   // the reported azimuth text, or "---"
    std::string elevation; // the reported elevation text, or "---"
    std::string azimuthDifference;
    std::string elevationDifference;
};

class TrackingSink {
public:
    virtual ~TrackingSink() = default;
    // A line of the application's message log.
    virtual void Report(MessageSeverity severity, const std::string& text) = 0;
    // The antenna status text (the view's position status line).
    virtual void PostAntennaText(const std::string& text) = 0;
    // A reported position for the rotor log; only while logging to a named file.
    virtual void LogReportedPosition(const ReportedPositionLine& line) = 0;
    // A new choice of what to track: a pending TRACK|OFF is called off.
    virtual void CancelTrackingOff() = 0;
    // The worker should update the view.
    virtual void SetRecalculation() = 0;
    // The two command status lines, shown before the plug-in gets the command.
    virtual void PostCommandText(const std::string& azimuthLine, const std::string& elevationLine)
    {
        (void)azimuthLine;
        (void)elevationLine;
    }
};
