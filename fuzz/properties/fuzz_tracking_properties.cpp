// What the tracking view reads of its "Properties": the antenna settings, the
// tracked object and the column order, then the time offset, the font and the
// centre. The settings read are finite with limits in order, write back and
// read again to the same; the move planned with them for a pass across the sky
// ends with a finite command or none, and the daily log file name made of
// the log setting ends too.

#include "property_fuzz.h"

#include "tracking/MovePlanner.h"
#include "tracking/RotorLog.h"
#include "tracking/TrackingSettings.h"
#include "tracking/TrackingSink.h"

#include <initializer_list>
#include <string>
#include <vector>

using namespace property_fuzz;

namespace {

class Sink final : public TrackingSink {
public:
    void Report(MessageSeverity, const std::string&) override {}
    void PostAntennaText(const std::string&) override {}
    void LogReportedPosition(const ReportedPositionLine&) override {}
    void CancelTrackingOff() override {}
    void SetRecalculation() override {}
};

bool Finite(const TrackingSettings& s)
{
    return AllFinite(std::initializer_list<double>{
        s.azimuthOffsetDegrees, s.elevationOffsetDegrees, s.azimuthDeadbandDegrees, s.elevationDeadbandDegrees,
        s.azimuthMinimumDegrees, s.azimuthMaximumDegrees, s.elevationMinimumDegrees, s.elevationMaximumDegrees,
        s.parkAzimuthDegrees, s.parkElevationDegrees, s.presetElevationDegrees, s.presetMinutes,
        s.azimuthOffsetClockwiseDegrees, s.azimuthOffsetCounterClockwiseDegrees, s.elevationOffsetAscendingDegrees,
        s.elevationOffsetDescendingDegrees});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ForEachProperties(data, size, [](const pugi::xml_node& properties) {
        static Sink sink;
        TrackingSettings settings;
        TrackingDocumentValues values;
        LoadTrackingProperties(properties, settings, values, "Tracking", sink);
        Check(Finite(settings));
        Check(settings.azimuthMinimumDegrees < settings.azimuthMaximumDegrees);
        Check(settings.elevationMinimumDegrees < settings.elevationMaximumDegrees);

        pugi::xml_document saved;
        pugi::xml_node element = saved.append_child("Properties");
        SaveTrackingProperties(element, settings, values);
        TrackingSettings again;
        TrackingDocumentValues againValues;
        LoadTrackingProperties(element, again, againValues, "Tracking", sink);
        Check(again == settings);
        Check(againValues.trackedObject == values.trackedObject && againValues.columnOrder == values.columnOrder);

        ReadTimeOffset(properties);
        ReadFont(properties);
        ViewCenter center;
        center.ReadXml(properties);

        // A pass rising in the north-west, culminating at 60 degrees in the
        // south-west and setting in the south-east, followed from park.
        PassSummary pass;
        pass.valid = true;
        pass.aosAzimuth = 315;
        pass.losAzimuth = 135;
        pass.maximumElevation = 60;
        PlannerPositions positions{settings.parkAzimuthDegrees, settings.parkElevationDegrees, -1800, -1800};
        std::vector<MoveCharacterization> scratch;
        for (const auto& [azimuth, elevation] :
             {std::pair{315.0, 0.0}, std::pair{250.0, 60.0}, std::pair{135.0, 0.0}, std::pair{0.0, 90.0}}) {
            const PlannedMove move = PlanMove(settings, positions, pass, azimuth, elevation, "TRACK", scratch);
            if (move.send) {
                Check(std::isfinite(move.chosen.commandedAzimuth) && std::isfinite(move.chosen.commandedElevation));
                positions.previousTargetAzimuth = azimuth;
                positions.previousTargetElevation = elevation;
                positions.lastAzimuth = move.chosen.commandedAzimuth;
                positions.lastElevation = move.chosen.commandedElevation;
            }
        }
        (void)RotorLogFileName(settings.logFileName, 1'797'206'400);
    });
    return 0;
}
