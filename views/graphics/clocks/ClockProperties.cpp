/*
 * Ties the XML keys of the digital and the analog clock to members of their settings structs and
 * hands these tables to the generic field loader and saver. Each row names one key and one member
 * pointer, under the kind that fits the member's type. Both directions share a table, so changing
 * a key here also stops older documents from filling that member. No lock is taken here: the views
 * hold the worker's group lock around each call.
 */
#include "views/graphics/clocks/ClockProperties.h"

#include "views/graphics/SettingsFields.h"

namespace skyvane::clocks {

namespace {

// The saved order of each clock's keys, written and read by the same table.
constexpr SettingsField<ClockSettings> kDigitalClockFields[] = {
    {.key = "COLOR_FOREGROUND", .color = &ClockSettings::foregroundColor},
    {.key = "COLOR_BACKGROUND", .color = &ClockSettings::backgroundColor},
    {.key = "FORMAT_DATE", .text = &ClockSettings::dateFormat},
    {.key = "FORMAT_TIME", .text = &ClockSettings::timeFormat},
    {.key = "DATE_BEFORE_TIME", .flag = &ClockSettings::dateBeforeTime},
    {.key = "LABEL", .text = &ClockSettings::label},
    {.key = "LABEL_POSITION", .number = &ClockSettings::labelPosition},
};

// No row for a time picture or for the order of date and time: the analog view passes "tt" or an
// empty picture itself and puts the date first.
constexpr SettingsField<AnalogClockSettings> kAnalogClockFields[] = {
    {.key = "COLOR_FOREGROUND", .color = &AnalogClockSettings::foregroundColor},
    {.key = "COLOR_BACKGROUND", .color = &AnalogClockSettings::backgroundColor},
    {.key = "DISPLAY_SECOND_HAND", .flag = &AnalogClockSettings::displaySecondHand},
    {.key = "DISPLAY_AM_PM", .flag = &AnalogClockSettings::displayAmPm},
    {.key = "FORMAT_DATE", .text = &AnalogClockSettings::dateFormat},
    {.key = "LABEL", .text = &AnalogClockSettings::label},
};

} // namespace

void LoadClockSettings(const pugi::xml_node& properties, ClockSettings& settings)
{
    LoadSettingsFields(settings, properties, kDigitalClockFields);
}

void SaveClockSettings(const ClockSettings& settings, pugi::xml_node& properties)
{
    SaveSettingsFields(settings, properties, kDigitalClockFields);
}

void LoadAnalogClockSettings(const pugi::xml_node& properties, AnalogClockSettings& settings)
{
    LoadSettingsFields(settings, properties, kAnalogClockFields);
}

void SaveAnalogClockSettings(const AnalogClockSettings& settings, pugi::xml_node& properties)
{
    SaveSettingsFields(settings, properties, kAnalogClockFields);
}

}  // namespace skyvane::clocks
