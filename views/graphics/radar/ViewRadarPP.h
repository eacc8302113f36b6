#pragma once
// The radar's own page: the stars with their limiting magnitude, the
// constellations, the two grids, the central position, the background and
// mask colours, next pass only, the symbol sizes, the centre (an observer or
// a position, never an object) and the base's time offset, font and name
// rows. The view fills and reads it (ViewRadar::InitPropertyPage,
// ApplyPropertyPage). User-interface thread.

#include "ui/ControlIds.h"
#include "views/framework/properties/ViewPropertyPage.h"
#include "views/graphics/radar/RadarSettings.h"

class ViewRadarPP final : public ViewPropertyPage {
    Q_OBJECT
public:
    static constexpr int kShowStarsId = 1052, kStarsColorId = 1113, kLimitingMagnitudeId = 1114,
                         kLimitingMagnitudeSpinId = 1116, kShowConstellationLinesId = 1054,
                         kConstellationLinesColorId = 1120, kShowBoundariesId = 1053, kBoundariesColorId = 1115,
                         kShowConstellationNamesId = 1058, kConstellationNamesColorId = 1123,
                         kShowAltAzGridId = 1110, kAltAzGridColorId = 1111, kShowRaDecGridId = 1121,
                         kRaDecGridColorId = 1122, kShowCentralPositionId = 1117, kCentralPositionColorId = 1136,
                         kBackgroundColorId = 1107, kHorizonMaskColorId = 1137, kShowNextPassOnlyId = 1119;
    static constexpr int kSatelliteSizeId = control_id::kSatelliteSymbolSize,
                         kSatelliteSizeSpinId = control_id::kSatelliteSymbolSizeSpin,
                         kObserverSizeId = control_id::kObserverSymbolSize,
                         kObserverSizeSpinId = control_id::kObserverSymbolSizeSpin;

    explicit ViewRadarPP(ViewBase* view);

    // The settings into the controls; the magnitude only when the edit
    // shows another value (a half-typed edit is left alone otherwise).
    void WriteSettings(const RadarSettings& settings);
    // The controls into the settings; false, with the refusal reported,
    // when the magnitude is not a whole number (the settings unchanged).
    bool ReadSettings(RadarSettings& settings);
};
