#pragma once
// What the clock views write and read of their document element's
// "Properties", one table each way: a key that is missing or unreadable keeps
// its value. Plain C++; any thread (the
// caller holds the view's lock over the settings).

#include "views/graphics/clocks/ClockLayout.h"

#include <pugixml.hpp>

namespace skyvane::clocks {

// COLOR_FOREGROUND, COLOR_BACKGROUND, FORMAT_DATE, FORMAT_TIME,
// DATE_BEFORE_TIME, LABEL, LABEL_POSITION.
void LoadClockSettings(const pugi::xml_node& properties, ClockSettings& settings);
void SaveClockSettings(const ClockSettings& settings, pugi::xml_node& properties);
// COLOR_FOREGROUND, COLOR_BACKGROUND, DISPLAY_SECOND_HAND, DISPLAY_AM_PM,
// FORMAT_DATE, LABEL.
void LoadAnalogClockSettings(const pugi::xml_node& properties, AnalogClockSettings& settings);
void SaveAnalogClockSettings(const AnalogClockSettings& settings, pugi::xml_node& properties);

}  // namespace skyvane::clocks
