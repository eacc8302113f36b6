#include "views/graphics/clocks/ClockProperties.h"

#include "model/core/Xml.h"

namespace skyvane::clocks {

void LoadClockSettings(const pugi::xml_node& properties, ClockSettings& settings)
{
    GetAttributeColor(properties, "COLOR_FOREGROUND", settings.foregroundColor);
    GetAttributeColor(properties, "COLOR_BACKGROUND", settings.backgroundColor);
    GetAttributeText(properties, "FORMAT_DATE", settings.dateFormat);
    GetAttributeText(properties, "FORMAT_TIME", settings.timeFormat);
    GetAttributeBool(properties, "DATE_BEFORE_TIME", settings.dateBeforeTime);
    GetAttributeText(properties, "LABEL", settings.label);
    GetAttributeInt(properties, "LABEL_POSITION", settings.labelPosition);
}

void LoadAnalogClockSettings(const pugi::xml_node& properties, AnalogClockSettings& settings)
{
    GetAttributeColor(properties, "COLOR_FOREGROUND", settings.foregroundColor);
    GetAttributeColor(properties, "COLOR_BACKGROUND", settings.backgroundColor);
    GetAttributeBool(properties, "DISPLAY_SECOND_HAND", settings.displaySecondHand);
    GetAttributeBool(properties, "DISPLAY_AM_PM", settings.displayAmPm);
    GetAttributeText(properties, "FORMAT_DATE", settings.dateFormat);
    GetAttributeText(properties, "LABEL", settings.label);
}

}  // namespace skyvane::clocks
