#pragma once
// Whether a calendar timestamp names a real date and time, the check the
// satellite-creation dialog and the mean-elements epoch check share.

#include "model/core/SystemTime.h"

// Converts the timestamp to an automation date (days since 1899-12-30 00:00,
// the time of day as a positive fraction even before that day) and back.
// True only when the date exists (years 100-9999, months 1-12, days of the
// month, hours below 24, minutes and seconds below 60) so that year, month,
// day, hour, minute and second come back unchanged; milliseconds are neither
// compared nor converted. automationDate is set only on success.
bool IsValidSystemTime(const SystemTime& time, double& automationDate);
