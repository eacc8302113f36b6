// The tracking settings in the view's "Properties" element: what a document
// holds, what reads back, and what is refused.

#include "RecordingTrackingSink.h"

#include "tracking/TrackingSettings.h"

#include "model/core/Xml.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>
#include <vector>

namespace {

// The document keys in the order the view writes them.
const std::vector<std::string> kKeyOrder = {
    "ROTOR_AZIMUTH_OFFSET_DEGREES", "ROTOR_ELEVATION_OFFSET_DEGREES", "ROTOR_AZIMUTH_DEADBAND_DEGREES",
    "ROTOR_ELEVATION_DEADBAND_DEGREES", "ROTOR_AZIMUTH_MINIMUM_DEGREES", "ROTOR_AZIMUTH_MAXIMUM_DEGREES",
    "ROTOR_ELEVATION_MINIMUM_DEGREES", "ROTOR_ELEVATION_MAXIMUM_DEGREES", "ROTOR_AZIMUTH_PARK_DEGREES",
    "ROTOR_ELEVATION_PARK_DEGREES", "ROTOR_AZIMUTH_PARK_NOT_TRACKING", "ROTOR_ELEVATION_PARK_EXITING",
    "ROTOR_ELEVATION_PRESET_DEGREES", "ROTOR_ELEVATION_PRESET_MINUTES", "ROTOR_PRESET", "TRACKING_TRACKABLE_OBJECT",
    "LOG_TO_FILE", "LOG_WITHOUT_OFFSETS", "REPORT_WITHOUT_OFFSETS", "LOG_TO_FILE_NAME",
    "ROTOR_AZIMUTH_OFFSET_CW_VALUE", "ROTOR_AZIMUTH_OFFSET_CCW_VALUE", "ROTOR_ELEVATION_OFFSET_ASC_VALUE",
    "ROTOR_ELEVATION_OFFSET_DESC_VALUE", "TRACKABLE_OBJECT_ORDER"};

// Gives the 23 settings that have a document key values other than their defaults, so a key that
// is not saved or not read back shows in the round trip. A new setting needs a line here, or its
// loss would pass unnoticed.
TrackingSettings EveryFieldChanged()
{
    TrackingSettings s;
    s.azimuthOffsetDegrees = 1.25;
    s.elevationOffsetDegrees = -0.1;
    s.azimuthDeadbandDegrees = 0.3;
    // A third has no finite decimal form. It compares equal after loading only if the document
    // holds enough digits, up to 17 for a double.
    s.elevationDeadbandDegrees = 1.0 / 3.0;
    // Each minimum must stay below its maximum here, as in -180 to 450 and 5 to 180, because
    // loading refuses pairs out of order and the round trip would then fail.
    s.azimuthMinimumDegrees = -180;
    s.azimuthMaximumDegrees = 450;
    s.elevationMinimumDegrees = 5;
    s.elevationMaximumDegrees = 180;
    s.parkAzimuthDegrees = 12.5;
    s.parkElevationDegrees = 45;
    s.parkWhenNotTracking = 0;
    s.parkWhenExiting = 0;
    s.presetElevationDegrees = 3.7;
    s.presetMinutes = 4.5;
    s.preset = 0;
    s.logToFile = 1;
    s.logWithoutOffsets = 1;
    s.reportWithoutOffsets = 1;
    s.logFileName = "/var/log/rotor/pass.log";
    s.azimuthOffsetClockwiseDegrees = 0.7;
    s.azimuthOffsetCounterClockwiseDegrees = -0.7;
    s.elevationOffsetAscendingDegrees = 0.2;
    s.elevationOffsetDescendingDegrees = -0.2;
    return s;
}

// The settings start at their defaults, so a key that is absent from the document leaves the
// default to compare with.
struct Loaded {
    TrackingSettings settings;
    TrackingDocumentValues values;
    std::vector<std::pair<MessageSeverity, std::string>> reports;
};

// Parses the text and loads it under the view name "Tracking 1", which the tests on refused values
// look for in the warnings.
Loaded LoadText(const std::string& xml)
{
    pugi::xml_document document;
    // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
    // function that returns one.
    EXPECT_TRUE(LoadXmlText(xml, document)) << xml;
    Loaded loaded;
    RecordingTrackingSink sink;
    LoadTrackingProperties(DocumentElement(document), loaded.settings, loaded.values, "Tracking 1", sink);
    // The reports are copied out because the sink ends with this function.
    loaded.reports = sink.Reports();
    return loaded;
}

// Saves into a fresh document whose root is the "Properties" element, so LoadText can take the
// result straight back in.
std::string SaveText(const TrackingSettings& settings, const TrackingDocumentValues& values)
{
    pugi::xml_document document;
    pugi::xml_node properties = document.append_child("Properties");
    SaveTrackingProperties(properties, settings, values);
    return XmlToString(document);
}

} // namespace

TEST(TrackingSettings, DefaultsAndZeroedCopy)
{
    const TrackingSettings d;
    EXPECT_EQ(d.azimuthDeadbandDegrees, 2);
    EXPECT_EQ(d.azimuthMaximumDegrees, 360);
    EXPECT_EQ(d.elevationMaximumDegrees, 90);
    EXPECT_EQ(d.parkAzimuthDegrees, 180);
    EXPECT_EQ(d.parkElevationDegrees, 90);
    EXPECT_EQ(d.parkWhenNotTracking, 1);
    EXPECT_EQ(d.parkWhenExiting, 1);
    EXPECT_EQ(d.presetMinutes, 2);
    EXPECT_EQ(d.preset, 1);
    EXPECT_EQ(d.logToFile, 0);
    // The user data folder's rotor log folder: a Linux path, one file a day.
    EXPECT_EQ(d.logFileName, DefaultRotorLogFolder());
    EXPECT_EQ(d.logFileName.front(), '/');
    // The closing slash marks a folder, which makes the rotor log use the bare date as file name:
    // "logs/" gives "logs/2024_03_07.log".
    EXPECT_EQ(d.logFileName.back(), '/');

    // The zeroed copy differs from the defaults on purpose: its park flag is 0 where a
    // default-built object has 1, and its file name is empty.
    const TrackingSettings zero = TrackingSettings::Zeroed();
    EXPECT_EQ(zero.parkWhenExiting, 0) << "a view closed before its first update must not park";
    EXPECT_EQ(zero.azimuthMaximumDegrees, 0);
    EXPECT_TRUE(zero.logFileName.empty());

    // Starting from zeros makes a nonzero value that the commit fails to copy break the equality
    // below.
    TrackingSettings committed = TrackingSettings::Zeroed();
    std::recursive_mutex lock;
    CommitTrackingSettings(EveryFieldChanged(), committed, lock);
    EXPECT_EQ(committed, EveryFieldChanged());
}

TEST(TrackingSettings, WritesKeysInDocumentOrder)
{
    pugi::xml_document document;
    pugi::xml_node properties = document.append_child("Properties");
    // Saves the defaults with empty document values, so the tracked object must come out as "-1"
    // and the column order as empty text.
    SaveTrackingProperties(properties, TrackingSettings{}, {});
    std::vector<std::string> names;
    for (const pugi::xml_attribute a : properties.attributes())
        names.emplace_back(a.name());
    // Attributes are walked in document order and compared as one list, so a missing, extra,
    // renamed or moved key fails here.
    EXPECT_EQ(names, kKeyOrder);
    EXPECT_STREQ(properties.attribute("TRACKING_TRACKABLE_OBJECT").value(), "-1");
    EXPECT_EQ(properties.attribute("LOG_TO_FILE_NAME").value(), DefaultRotorLogFolder());
    // An attribute that is absent also reads as empty text in pugixml. That this key is written at
    // all is shown by the list of names above.
    EXPECT_STREQ(properties.attribute("TRACKABLE_OBJECT_ORDER").value(), "");
    EXPECT_STREQ(properties.attribute("ROTOR_PRESET").value(), "1");
}

TEST(TrackingSettings, DocumentRoundTrip)
{
    // The same identifier is written in two forms. Satellite 25544 is 0x400063C8, saved as
    // "1073767368" for the tracked object and as hexadecimal "400063C8" in the order. Body 301 is
    // 0xC000012D, whose top bit is set, so the tracked form is the negative signed number
    // -1073741523.
    const ObjectId satellite = MakeSatelliteId(25544);
    const ObjectId body = MakeSPICEBodyId(301);
    struct Case {
        const char* what;
        TrackingSettings settings;
        TrackingDocumentValues values;
        const char* trackedText;
        const char* orderText;
    };
    const Case cases[] = {
        {"defaults", TrackingSettings{}, {}, "-1", ""},
        {"every field changed, a satellite", EveryFieldChanged(), {satellite, {satellite, body}}, "1073767368",
         "400063C8,C000012D"},
        {"a body", TrackingSettings{}, {body, {body}}, "-1073741523", "C000012D"},
        {"nothing tracked", EveryFieldChanged(), {kNoObjectId, {}}, "-1", ""},
    };
    // German writes a decimal comma, which would damage the numbers if saving or loading followed
    // the C locale.
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        // When the locale is not installed, setlocale returns null and changes nothing. The cases
        // then simply run once more under "C", and the trace says so.
        const bool switched = std::setlocale(LC_ALL, locale) != nullptr;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " in locale " + locale + (switched ? "" : " (not installed)"));
            const std::string xml = SaveText(c.settings, c.values);
            pugi::xml_document document;
            ASSERT_TRUE(LoadXmlText(xml, document));
            const pugi::xml_node properties = DocumentElement(document);
            EXPECT_STREQ(properties.attribute("TRACKING_TRACKABLE_OBJECT").value(), c.trackedText);
            EXPECT_STREQ(properties.attribute("TRACKABLE_OBJECT_ORDER").value(), c.orderText);
            Loaded loaded = LoadText(xml);
            // The settings must come back equal to the last bit, with no tolerance, and without
            // any report for values the program wrote itself.
            EXPECT_EQ(loaded.settings, c.settings) << xml;
            EXPECT_EQ(loaded.values.trackedObject, c.values.trackedObject);
            EXPECT_EQ(loaded.values.columnOrder, c.values.columnOrder);
            EXPECT_TRUE(loaded.reports.empty());
            // No decimal comma under any locale: only the column order holds commas.
            for (const pugi::xml_attribute a : properties.attributes()) {
                // The column order is left out because commas separate its items. In any other
                // attribute a comma would be a decimal comma.
                if (std::string(a.name()) != "TRACKABLE_OBJECT_ORDER") {
                    EXPECT_EQ(std::string(a.value()).find(','), std::string::npos) << a.name();
                }
            }
        }
    }
    // The locale belongs to the whole process, so it is put back for the tests that run after this
    // one.
    std::setlocale(LC_ALL, "C");
}

// Covers the keys that hold plain satellite numbers and how they give way to the identifier keys.
// What decides is whether the identifier key is there: an empty order or a tracked "-1" still wins
// over the satellite-number key.
TEST(TrackingSettings, ReadsDocumentValues)
{
    struct Case {
        const char* what;
        const char* xml;
        ObjectId tracked;
        std::vector<ObjectId> order;
        double azimuthOffset;
    };
    // Items of both order keys are hexadecimal: "1A" is satellite 26 and "40000005" is satellite
    // 5. In "40000005,,40000006" the empty item ends the list, so satellite 6 is not read.
    const Case cases[] = {
        {"satellite-number keys: satellite 5, columns 26 and 5",
         R"(<Properties TRACKING_SATELLITE="5" SATELLITE_ORDER="1A,5"/>)", MakeSatelliteId(5),
         {MakeSatelliteId(26), MakeSatelliteId(5)}, 0},
        {"an empty identifier order does not consult the satellite-number key",
         R"(<Properties TRACKABLE_OBJECT_ORDER="" SATELLITE_ORDER="1A,5"/>)", kNoObjectId, {}, 0},
        {"the tracked object's identifier key wins",
         R"(<Properties TRACKING_TRACKABLE_OBJECT="-1" TRACKING_SATELLITE="5"/>)", kNoObjectId, {}, 0},
        {"reading stops at the first empty item", R"(<Properties TRACKABLE_OBJECT_ORDER="40000005,,40000006"/>)",
         kNoObjectId, {MakeSatelliteId(5)}, 0},
        {"text that is no number reads 0", R"(<Properties ROTOR_AZIMUTH_OFFSET_DEGREES="abc"/>)", kNoObjectId, {},
         0},
        {"a number", R"(<Properties ROTOR_AZIMUTH_OFFSET_DEGREES="2.5"/>)", kNoObjectId, {}, 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Loaded loaded = LoadText(c.xml);
        EXPECT_EQ(loaded.values.trackedObject, c.tracked);
        EXPECT_EQ(loaded.values.columnOrder, c.order);
        EXPECT_EQ(loaded.settings.azimuthOffsetDegrees, c.azimuthOffset);
        // None of these inputs is reported, not even the text that is no number and reads as 0.
        EXPECT_TRUE(loaded.reports.empty());
    }
}

// Each case holds one fault and must give one warning, with the settings left at their defaults.
// For limits in the wrong order the pair is refused together: 300 and 100 leave 0 and 360, not one
// new value beside an old one.
TEST(TrackingSettings, RefusesValuesThatAreNotFiniteAndInvertedLimits)
{
    struct Case {
        const char* what;
        const char* xml;
        const char* warningNames; // text each warning must hold
        int warnings;
    };
    // "1e999" is well-formed but too large for a double, so it becomes infinite on conversion and
    // is refused like "inf". The refused "-inf" maximum leaves 360 in place, so the limits stay in
    // order and no second warning follows.
    const Case cases[] = {
        {"nan", R"(<Properties ROTOR_AZIMUTH_OFFSET_DEGREES="nan"/>)", "ROTOR_AZIMUTH_OFFSET_DEGREES", 1},
        {"inf", R"(<Properties ROTOR_ELEVATION_PARK_DEGREES="inf"/>)", "ROTOR_ELEVATION_PARK_DEGREES", 1},
        {"1e999", R"(<Properties ROTOR_AZIMUTH_OFFSET_CW_VALUE="1e999"/>)", "ROTOR_AZIMUTH_OFFSET_CW_VALUE", 1},
        {"-inf maximum", R"(<Properties ROTOR_AZIMUTH_MAXIMUM_DEGREES="-inf"/>)", "ROTOR_AZIMUTH_MAXIMUM_DEGREES", 1},
        {"inverted azimuth",
         R"(<Properties ROTOR_AZIMUTH_MINIMUM_DEGREES="300" ROTOR_AZIMUTH_MAXIMUM_DEGREES="100"/>)",
         "ROTOR_AZIMUTH_MINIMUM_DEGREES", 1},
        {"equal elevation limits",
         R"(<Properties ROTOR_ELEVATION_MINIMUM_DEGREES="90" ROTOR_ELEVATION_MAXIMUM_DEGREES="90"/>)",
         "ROTOR_ELEVATION_MAXIMUM_DEGREES", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Loaded loaded = LoadText(c.xml);
        EXPECT_EQ(loaded.settings, TrackingSettings{}) << "every refused field keeps its value";
        // ASSERT, because the lines below index the first report and need it to exist.
        ASSERT_EQ(static_cast<int>(loaded.reports.size()), c.warnings);
        EXPECT_EQ(loaded.reports[0].first, MessageSeverity::Warning);
        // The warning must name both the view and the key, so that a user with several views can
        // find the value that was refused.
        EXPECT_NE(loaded.reports[0].second.find("Tracking 1"), std::string::npos) << loaded.reports[0].second;
        EXPECT_NE(loaded.reports[0].second.find(c.warningNames), std::string::npos) << loaded.reports[0].second;
    }
}

// What a document may hold, at both edges: a value of a hundred turns is
// read and the next one past it refused; limits in order by the smallest
// step are read and equal ones refused (the pair keeps its values).
TEST(TrackingSettings, DocumentLimitsAtBothEdges)
{
    struct Case {
        const char* what;
        const char* xml;
        // A pointer to member lets each row pick the one field it checks, so a single loop serves
        // all limits.
        double TrackingSettings::*field;
        double want;
        int warnings;
    };
    // A row gives one limit, and the other keeps its default of 0, 360 or 90. So a minimum of
    // 359.999 is accepted against 360, while 360 itself is equal and refused. A refused value
    // leaves the default in the field and one warning.
    const Case cases[] = {
        {"maximum of a hundred turns", R"(<Properties ROTOR_AZIMUTH_MAXIMUM_DEGREES="36000"/>)",
         &TrackingSettings::azimuthMaximumDegrees, 36000, 0},
        {"maximum just past a hundred turns", R"(<Properties ROTOR_AZIMUTH_MAXIMUM_DEGREES="36000.001"/>)",
         &TrackingSettings::azimuthMaximumDegrees, 360, 1},
        {"minimum of a hundred turns", R"(<Properties ROTOR_AZIMUTH_MINIMUM_DEGREES="-36000"/>)",
         &TrackingSettings::azimuthMinimumDegrees, -36000, 0},
        {"minimum just past a hundred turns", R"(<Properties ROTOR_AZIMUTH_MINIMUM_DEGREES="-36000.001"/>)",
         &TrackingSettings::azimuthMinimumDegrees, 0, 1},
        {"azimuth limits in order by a thousandth", R"(<Properties ROTOR_AZIMUTH_MINIMUM_DEGREES="359.999"/>)",
         &TrackingSettings::azimuthMinimumDegrees, 359.999, 0},
        {"equal azimuth limits", R"(<Properties ROTOR_AZIMUTH_MINIMUM_DEGREES="360"/>)",
         &TrackingSettings::azimuthMinimumDegrees, 0, 1},
        {"elevation limits in order by a thousandth", R"(<Properties ROTOR_ELEVATION_MAXIMUM_DEGREES="0.001"/>)",
         &TrackingSettings::elevationMaximumDegrees, 0.001, 0},
        {"equal elevation limits at zero", R"(<Properties ROTOR_ELEVATION_MAXIMUM_DEGREES="0"/>)",
         &TrackingSettings::elevationMaximumDegrees, 90, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Loaded loaded = LoadText(c.xml);
        // Exact comparison works because the text and the literal, such as 359.999, both convert
        // to the nearest double.
        EXPECT_EQ(loaded.settings.*c.field, c.want);
        EXPECT_EQ(static_cast<int>(loaded.reports.size()), c.warnings);
    }
}

// Regression: the tracked object was read by its leading digits, so a damaged
// "1073741826.5" (or a satellite-number key's "2E0") had the antenna follow
// satellite 2.
TEST(TrackingSettings, TheTrackedObjectIsReadWhole)
{
    // 1073741826 is 0x40000002, the identifier of satellite 2, and only the row with exactly these
    // digits may yield it. Text with anything after the digits counts as unreadable. In the fourth
    // row the unreadable identifier then gives way to the satellite-number key, so satellite 5 is
    // tracked, whereas a readable "-1" would have won.
    const std::pair<const char*, ObjectId> cases[] = {
        {R"(<Properties TRACKING_TRACKABLE_OBJECT="1073741826.5"/>)", kNoObjectId},
        {R"(<Properties TRACKING_TRACKABLE_OBJECT="1073741826abc"/>)", kNoObjectId},
        {R"(<Properties TRACKING_SATELLITE="2E0"/>)", kNoObjectId},
        {R"(<Properties TRACKING_TRACKABLE_OBJECT="1.07374E+09" TRACKING_SATELLITE="5"/>)", MakeSatelliteId(5)},
        {R"(<Properties TRACKING_TRACKABLE_OBJECT="1073741826"/>)", MakeSatelliteId(2)},
    };
    for (const auto& [xml, tracked] : cases)
        EXPECT_EQ(LoadText(xml).values.trackedObject, tracked) << xml;
}
