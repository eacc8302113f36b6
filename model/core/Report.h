#pragma once
// Message reporting from any thread: each report becomes a log line with a UTC
// time stamp and, for a while, the status-bar text. Reports never block and are
// dropped silently when no receiver is attached.

#include "model/core/Notifications.h"

#include <string>

void PostMessageText(const std::string& text, MessageSeverity severity);
void ReportInformation(const std::string& text);
void ReportWarning(const std::string& text);
void ReportError(const std::string& text);
void ReportSpaceWeather(const std::string& text);

// The idle text of the status bar's message pane; an empty text clears it.
void SetStatusText(const std::string& text);
