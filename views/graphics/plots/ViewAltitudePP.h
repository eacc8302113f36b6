#pragma once
// The altitude plot's own page: the two grids with their colours, the
// horizontal axis, the background, the altitude range, the symbol sizes, the
// centre (satellite, observer or a longitude; no latitude), and the base's
// time offset, font and name rows. The view fills and reads it
// (ViewAltitude::InitPropertyPage, ApplyPropertyPage). User-interface thread.

#include "ui/ControlIds.h"
#include "views/framework/properties/ViewPropertyPage.h"
#include "views/graphics/plots/AltitudeSettings.h"

class ViewAltitudePP final : public ViewPropertyPage {
    Q_OBJECT
public:
    static constexpr int kShowAltitudeGridId = 1229, kAltitudeGridColorId = 1231, kShowLonLatGridId = 1230,
                         kLonLatGridColorId = 1105, kAxisComboId = 1091, kBackgroundColorId = 1107,
                         kMinimumId = 1233, kMaximumId = 1234;
    static constexpr int kSatelliteSizeId = control_id::kSatelliteSymbolSize,
                         kSatelliteSizeSpinId = control_id::kSatelliteSymbolSizeSpin,
                         kObserverSizeId = control_id::kObserverSymbolSize,
                         kObserverSizeSpinId = control_id::kObserverSymbolSizeSpin;

    explicit ViewAltitudePP(ViewBase* view);

    // The settings into the controls (the range with "%g").
    void WriteSettings(const AltitudeSettings& settings);
    // The controls into the settings; false, with the refusal reported
    // naming the field, when a range end is not a finite number or the
    // minimum is not below the maximum (the settings are then unchanged).
    // Text that is not a number reads as 0, as C reads it.
    bool ReadSettings(AltitudeSettings& settings);
};
