// What the graphic views and the tracking view read of a document's
// "Properties" element, for values a hand-made or damaged document holds.
#include "model/core/Xml.h"
#include "tracking/MovePlanner.h"
#include "tracking/TrackingSettings.h"
#include "tracking/TrackingSink.h"
#include "views/graphics/MapSettings.h"
#include "views/graphics/plots/AltitudeGeometry.h"
#include "views/graphics/plots/AltitudeSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Checks what settings loaders make of odd attribute values, from flags other than 0 and 1 to
// numbers near the limit of a double. Each test builds a "Properties" element from attribute text,
// hands it to a Load call and compares the members with expected values. The returned node points
// into the caller's document, so that document must outlive every use of the node. The last test
// also feeds the planner limits set directly on the settings, to bound the work they can cause.
pugi::xml_node Properties(pugi::xml_document& document, const std::string& attributes)
{
    EXPECT_TRUE(LoadXmlText("<Properties " + attributes + "/>", document)) << attributes;
    return document.document_element();
}

TEST(MapProperties, AFlagIsOnForAnyValueButZeroAndWritesBackAsRead)
{
    // "256" and "-256" have a low byte of zero: cutting the number to uint8_t before testing it
    // would read them as off. "2" must come back as 1, not as 2.
    const struct {
        const char* value;
        uint8_t flag;
    } cases[] = {{"0", 0}, {"1", 1}, {"2", 1}, {"-1", 1}, {"256", 1}, {"-256", 1}, {"x", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        pugi::xml_document document;
        MapSettings settings;
        settings.Load(Properties(document, std::string("DAY_NIGHT=\"") + c.value + "\" SHOW_IMAGE=\"" + c.value + "\""),
                      true);
        EXPECT_EQ(settings.dayNight, c.flag);
        EXPECT_EQ(settings.showImage, c.flag);
        // Saving into a second document and loading into fresh settings keeps values left over
        // from the first load from hiding a key that was not written.
        pugi::xml_document saved;
        pugi::xml_node element = saved.append_child("Properties");
        settings.Save(element, true);
        MapSettings again;
        again.Load(element, true);
        EXPECT_EQ(again, settings);
    }
}

// Ends of opposite signs near the largest double: each is finite, their
// difference is not, and every altitude would land on one row.
TEST(AltitudeProperties, ARangeWhoseExtentOverflowsIsRefused)
{
    // 1e308 - (-1e308) is 2e308, above the largest double of about 1.8e308, so that range falls
    // back to 0 to 40000; 2e307 still fits and is kept.
    const struct {
        const char* attributes;
        double low, high;
    } cases[] = {
        {"ALTITUDE_MIN_KM=\"-1.7e308\" ALTITUDE_MAX_KM=\"1.7e308\"", 0, 40000},
        {"ALTITUDE_MIN_KM=\"-1e308\" ALTITUDE_MAX_KM=\"1e308\"", 0, 40000},
        {"ALTITUDE_MIN_KM=\"-1e307\" ALTITUDE_MAX_KM=\"1e307\"", -1e307, 1e307},
        {"ALTITUDE_MIN_KM=\"200\" ALTITUDE_MAX_KM=\"2000\"", 200, 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        pugi::xml_document document;
        AltitudeSettings settings;
        // Start values that differ from 0 and 40000 show that a refused range resets both ends
        // instead of keeping what was there.
        settings.minimumAltitudeKm = 100;
        settings.maximumAltitudeKm = 1000;
        settings.Load(Properties(document, c.attributes));
        EXPECT_EQ(settings.minimumAltitudeKm, c.low);
        EXPECT_EQ(settings.maximumAltitudeKm, c.high);
        // Both ends and the middle of a plot 480 high.
        for (const double y : {0.0, 240.0, 480.0})
            EXPECT_TRUE(std::isfinite(altitude_plot::AltitudeAtY(y, settings.minimumAltitudeKm,
                                                                 settings.maximumAltitudeKm, 480)));
    }
    EXPECT_FALSE(altitude_plot::IsUsableRange(-1.7e308, 1.7e308));
}

class RecordingSink final : public TrackingSink {
public:
    // Keeps the text alone, in the order of the calls; the severity is dropped.
    void Report(MessageSeverity, const std::string& text) override { reports.push_back(text); }
    void PostAntennaText(const std::string&) override {}
    void LogReportedPosition(const ReportedPositionLine&) override {}
    void CancelTrackingOff() override {}
    void SetRecalculation() override {}
    std::vector<std::string> reports;
};

// Azimuth limits of 1e308 degrees had the planner weigh three candidates for
// every turn in between: the tracking view's worker never came back and its
// memory grew without end. Values beyond a hundred turns are refused and named.
TEST(TrackingProperties, AnglesFarBeyondAnyRotatorAreRefusedAndThePlannerEnds)
{
    // A hundred turns are 36000 degrees: -36000.5 is just beyond and refused, 36000 is on the
    // limit and taken. The preset, though in minutes, is held to a bound too.
    pugi::xml_document document;
    const pugi::xml_node properties =
        Properties(document, "ROTOR_AZIMUTH_MINIMUM_DEGREES=\"-1e308\" ROTOR_AZIMUTH_MAXIMUM_DEGREES=\"1e308\" "
                             "ROTOR_AZIMUTH_OFFSET_DEGREES=\"-36000.5\" ROTOR_ELEVATION_PRESET_MINUTES=\"1e300\" "
                             "ROTOR_AZIMUTH_DEADBAND_DEGREES=\"36000\" ROTOR_ELEVATION_MAXIMUM_DEGREES=\"180\"");
    TrackingSettings settings;
    TrackingDocumentValues values;
    RecordingSink sink;
    LoadTrackingProperties(properties, settings, values, "Antenna", sink);
    const TrackingSettings defaults;
    EXPECT_EQ(settings.azimuthMinimumDegrees, defaults.azimuthMinimumDegrees);
    EXPECT_EQ(settings.azimuthMaximumDegrees, defaults.azimuthMaximumDegrees);
    EXPECT_EQ(settings.azimuthOffsetDegrees, defaults.azimuthOffsetDegrees);
    EXPECT_EQ(settings.presetMinutes, defaults.presetMinutes);
    EXPECT_EQ(settings.azimuthDeadbandDegrees, 36000);
    EXPECT_EQ(settings.elevationMaximumDegrees, 180);
    // Four refused values, four reports: the two accepted ones must add none.
    ASSERT_EQ(sink.reports.size(), 4u);
    for (const char* key : {"ROTOR_AZIMUTH_MINIMUM_DEGREES", "ROTOR_AZIMUTH_MAXIMUM_DEGREES",
                            "ROTOR_AZIMUTH_OFFSET_DEGREES", "ROTOR_ELEVATION_PRESET_MINUTES"}) {
        // The text must open a report, but the order of the reports is free.
        bool named = false;
        for (const std::string& report : sink.reports)
            named = named || report.find(std::string("View Antenna: ") + key + " is not a finite number within a hundred turns") == 0;
        EXPECT_TRUE(named) << key;
    }

    // The widest travel a document can give leaves the planner a few hundred candidates.
    settings.azimuthMinimumDegrees = -kMaxTrackingValue;
    settings.azimuthMaximumDegrees = kMaxTrackingValue;
    std::vector<MoveCharacterization> candidates;
    // Limits of a hundred turns either way span 200 turns; at three candidates a turn that is
    // about 600, below the 1000 allowed.
    GenerateMoveCandidates(settings, {0, 0, -1800, -1800}, PassSummary{}, 90, 45, candidates);
    EXPECT_LE(candidates.size(), 1000u);
    // Without this, a planner that gave up and returned nothing would pass the upper bound.
    EXPECT_FALSE(candidates.empty());
}

} // namespace
