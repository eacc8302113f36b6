/*
 * Maps the tracking settings to XML attributes and back through two tables that pair an attribute
 * name with a pointer to a member. Saving, loading and zeroing walk the same tables, so one new
 * row serves all three. The tracked object and the column order lie outside the tables and travel
 * in a separate record. Loading fills the settings field by field and checks the travel limits
 * last, against a copy taken on entry. Committing copies a whole record under the lock the caller
 * passes in.
 */
#include "tracking/TrackingSettings.h"

#include "tracking/TrackingSink.h"

#include "model/core/Numbers.h"
#include "model/core/Paths.h"
#include "model/core/StringTable.h"
#include "model/core/Xml.h"

#include <cmath>
#include <cstdlib>
#include <string_view>
#include <variant>

namespace {

using DoubleField = double TrackingSettings::*;
using FlagField = std::int32_t TrackingSettings::*;
using TextField = std::string TrackingSettings::*;

// The kind of member pointer held here decides how the attribute is read, written and cleared. A
// further kind would not compile until each std::visit below had a case for it.
struct Key {
    const char* name;
    std::variant<DoubleField, FlagField, TextField> field;
};

// The fifteen keys written before the tracked object, in the document's order.
constexpr Key kLeadingKeys[] = {
    {"ROTOR_AZIMUTH_OFFSET_DEGREES", &TrackingSettings::azimuthOffsetDegrees},
    {"ROTOR_ELEVATION_OFFSET_DEGREES", &TrackingSettings::elevationOffsetDegrees},
    {"ROTOR_AZIMUTH_DEADBAND_DEGREES", &TrackingSettings::azimuthDeadbandDegrees},
    {"ROTOR_ELEVATION_DEADBAND_DEGREES", &TrackingSettings::elevationDeadbandDegrees},
    {"ROTOR_AZIMUTH_MINIMUM_DEGREES", &TrackingSettings::azimuthMinimumDegrees},
    {"ROTOR_AZIMUTH_MAXIMUM_DEGREES", &TrackingSettings::azimuthMaximumDegrees},
    {"ROTOR_ELEVATION_MINIMUM_DEGREES", &TrackingSettings::elevationMinimumDegrees},
    {"ROTOR_ELEVATION_MAXIMUM_DEGREES", &TrackingSettings::elevationMaximumDegrees},
    {"ROTOR_AZIMUTH_PARK_DEGREES", &TrackingSettings::parkAzimuthDegrees},
    {"ROTOR_ELEVATION_PARK_DEGREES", &TrackingSettings::parkElevationDegrees},
    {"ROTOR_AZIMUTH_PARK_NOT_TRACKING", &TrackingSettings::parkWhenNotTracking},
    {"ROTOR_ELEVATION_PARK_EXITING", &TrackingSettings::parkWhenExiting},
    {"ROTOR_ELEVATION_PRESET_DEGREES", &TrackingSettings::presetElevationDegrees},
    {"ROTOR_ELEVATION_PRESET_MINUTES", &TrackingSettings::presetMinutes},
    {"ROTOR_PRESET", &TrackingSettings::preset},
};

// The keys after the tracked object.
constexpr Key kTrailingKeys[] = {
    {"LOG_TO_FILE", &TrackingSettings::logToFile},
    {"LOG_WITHOUT_OFFSETS", &TrackingSettings::logWithoutOffsets},
    {"REPORT_WITHOUT_OFFSETS", &TrackingSettings::reportWithoutOffsets},
    {"LOG_TO_FILE_NAME", &TrackingSettings::logFileName},
    {"ROTOR_AZIMUTH_OFFSET_CW_VALUE", &TrackingSettings::azimuthOffsetClockwiseDegrees},
    {"ROTOR_AZIMUTH_OFFSET_CCW_VALUE", &TrackingSettings::azimuthOffsetCounterClockwiseDegrees},
    {"ROTOR_ELEVATION_OFFSET_ASC_VALUE", &TrackingSettings::elevationOffsetAscendingDegrees},
    {"ROTOR_ELEVATION_OFFSET_DESC_VALUE", &TrackingSettings::elevationOffsetDescendingDegrees},
};

struct LimitPair {
    const char* minimumKey;
    const char* maximumKey;
    DoubleField minimum;
    DoubleField maximum;
};

// The key names serve only the warning text; the values are reached through the member pointers.
constexpr LimitPair kLimitPairs[] = {
    {"ROTOR_AZIMUTH_MINIMUM_DEGREES", "ROTOR_AZIMUTH_MAXIMUM_DEGREES", &TrackingSettings::azimuthMinimumDegrees,
     &TrackingSettings::azimuthMaximumDegrees},
    {"ROTOR_ELEVATION_MINIMUM_DEGREES", "ROTOR_ELEVATION_MAXIMUM_DEGREES", &TrackingSettings::elevationMinimumDegrees,
     &TrackingSettings::elevationMaximumDegrees},
};

// The tracked object and the column order as object identifiers; documents
// may also name them by satellite catalogue numbers alone, read when the
// identifier key is missing.
constexpr char kTrackedObjectKey[] = "TRACKING_TRACKABLE_OBJECT";
constexpr char kTrackedSatelliteNumberKey[] = "TRACKING_SATELLITE";
constexpr char kColumnOrderKey[] = "TRACKABLE_OBJECT_ORDER";
constexpr char kSatelliteNumberOrderKey[] = "SATELLITE_ORDER";

// Joins several lambdas into one object with all their call operators, so std::visit picks the one
// that takes the member pointer held.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

template <std::size_t N>
void SaveKeyTable(pugi::xml_node& properties, const TrackingSettings& settings, const Key (&keys)[N])
{
    for (const Key& key : keys)
        std::visit(Overloaded{
                       [&](DoubleField f) { SetAttributeDoubleExact(properties, key.name, settings.*f); },
                       [&](FlagField f) { SetAttributeInt(properties, key.name, settings.*f); },
                       [&](TextField f) { SetAttributeText(properties, key.name, settings.*f); },
                   },
                   key.field);
}

// Only the doubles are checked here: they go through a local value, and the field is written once
// both tests have passed. Flags and texts are read straight into their fields.
template <std::size_t N>
void LoadKeyTable(const pugi::xml_node& properties, TrackingSettings& settings, const Key (&keys)[N],
                  const std::string& viewName, TrackingSink& sink)
{
    for (const Key& key : keys)
        std::visit(Overloaded{
                       [&](DoubleField f) {
                           double value = 0;
                           if (!GetAttributeDouble(properties, key.name, value))
                               return;
                           // Not a finite number: NaN limits or offsets would reach the
                           // planner and the controller.
                           if (!std::isfinite(value)) {
                               sink.Report(MessageSeverity::Warning,
                                           FormatStringId(IDS_TRACKING_VALUE_NOT_FINITE, viewName.c_str(), key.name));
                               return;
                           }
                           // Far beyond any rotator: limits of 1e308 degrees would have the
                           // planner weigh a candidate for every turn in between.
                           if (std::fabs(value) > kMaxTrackingValue) {
                               // The same message serves both refusals. The bound itself is
                               // allowed: 36000 and -36000 are taken, 36000.5 is not.
                               sink.Report(MessageSeverity::Warning,
                                           FormatStringId(IDS_TRACKING_VALUE_NOT_FINITE, viewName.c_str(), key.name));
                               return;
                           }
                           settings.*f = value;
                       },
                       [&](FlagField f) { GetAttributeInt32(properties, key.name, settings.*f); },
                       [&](TextField f) { GetAttributeText(properties, key.name, settings.*f); },
                   },
                   key.field);
}

// Splits "1A,5" into its items, stopping at the first empty one, each read as
// hexadecimal like the C conversion (text that is no number reads 0).
std::vector<std::uint32_t> ParseHexList(const std::string& text)
{
    std::vector<std::uint32_t> items;
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        // A copy, because strtoul needs a terminated string and a view into the list has no end
        // mark after the item.
        const std::string item(rest.substr(0, comma));
        if (item.empty())
            break;
        // "1A,5" gives 26 and 5, while "1A,,5" gives 26 alone because the empty item ends the
        // list.
        items.push_back(static_cast<std::uint32_t>(std::strtoul(item.c_str(), nullptr, 16)));
        // The last item must leave here: npos + 1 wraps to 0, so the line below would remove
        // nothing and the loop would read the same item for ever.
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    return items;
}

} // namespace

std::string DefaultRotorLogFolder()
{
    // No separator is added between the two parts, so the user data folder has to end with its
    // own. The closing "/" is what makes the setting a folder without a base name.
    return UserDataFolder() + "RotorLogs/";
}

// A default-constructed record is not zero (deadbands of 2, an azimuth maximum of 360, a log
// folder), so each field is cleared through its table row. A field without a row would keep its
// default.
TrackingSettings TrackingSettings::Zeroed()
{
    TrackingSettings zeroed;
    const auto clear = [&](const Key& key) {
        std::visit(Overloaded{
                       [&](DoubleField f) { zeroed.*f = 0; },
                       [&](FlagField f) { zeroed.*f = 0; },
                       [&](TextField f) { (zeroed.*f).clear(); },
                   },
                   key.field);
    };
    for (const Key& key : kLeadingKeys)
        clear(key);
    for (const Key& key : kTrailingKeys)
        clear(key);
    return zeroed;
}

void CommitTrackingSettings(const TrackingSettings& edited, TrackingSettings& committed,
                            std::recursive_mutex& computationLock)
{
    // Held for the whole copy, so a reader under the same lock sees either the old record or the
    // new one, never a mixture. The mutex is recursive: a thread already holding it may call this.
    std::lock_guard lock(computationLock);
    committed = edited;
}

void SaveTrackingProperties(pugi::xml_node& properties, const TrackingSettings& settings,
                            const TrackingDocumentValues& values)
{
    SaveKeyTable(properties, settings, kLeadingKeys);
    // Stored as a signed number; loading casts it back to an ObjectId.
    SetAttributeInt(properties, kTrackedObjectKey, static_cast<std::int32_t>(values.trackedObject));
    SaveKeyTable(properties, settings, kTrailingKeys);
    std::string order;
    for (ObjectId id : values.columnOrder) {
        if (!order.empty())
            order += ',';
        // Identifiers 26 and 5 become "1A,5", the form ParseHexList reads. An empty list still
        // writes the key, with empty text.
        order += StrFormat("%X", id);
    }
    SetAttributeText(properties, kColumnOrderKey, order);
}

void LoadTrackingProperties(const pugi::xml_node& properties, TrackingSettings& settings,
                            TrackingDocumentValues& values, const std::string& viewName, TrackingSink& sink)
{
    // Taken before the first key is read, as the limit check at the end may have to go back to
    // these values.
    const TrackingSettings before = settings;
    LoadKeyTable(properties, settings, kLeadingKeys, viewName, sink);

    // Read whole: by its leading digits a damaged value would track another
    // object.
    std::int32_t tracked = 0;
    // The satellite number is tried only when this read fails. If both fail, the caller's tracked
    // object stays.
    if (GetAttributeWholeInt32(properties, kTrackedObjectKey, tracked))
        values.trackedObject = static_cast<ObjectId>(tracked);
    else if (GetAttributeWholeInt32(properties, kTrackedSatelliteNumberKey, tracked))
        values.trackedObject = MakeSatelliteId(static_cast<std::uint32_t>(tracked));

    LoadKeyTable(properties, settings, kTrailingKeys, viewName, sink);

    std::string order;
    // Both lists are hexadecimal, but the second holds catalogue numbers, which have to become
    // identifiers first.
    if (GetAttributeText(properties, kColumnOrderKey, order)) {
        for (std::uint32_t id : ParseHexList(order))
            values.columnOrder.push_back(id);
    } else if (GetAttributeText(properties, kSatelliteNumberOrderKey, order)) {
        for (std::uint32_t number : ParseHexList(order))
            values.columnOrder.push_back(MakeSatelliteId(number));
    }

    // An inverted or empty travel would leave the planner no position to command.
    for (const LimitPair& pair : kLimitPairs) {
        // Checked only after both limits are in: going from 0..360 to 400..700, the new minimum
        // would look inverted beside the old maximum. Equal limits are refused too.
        if (settings.*pair.minimum < settings.*pair.maximum)
            continue;
        sink.Report(MessageSeverity::Warning,
                    FormatStringId(IDS_TRACKING_LIMITS_INVERTED, viewName.c_str(), pair.minimumKey, pair.maximumKey));
        // Both limits go back, even if only one was in the document. With 0..200 held and 300..100
        // read, keeping the 300 beside the old 200 would leave the pair inverted.
        settings.*pair.minimum = before.*pair.minimum;
        settings.*pair.maximum = before.*pair.maximum;
    }
}
