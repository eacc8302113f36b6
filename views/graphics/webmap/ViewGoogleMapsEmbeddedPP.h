#pragma once
// The web map's own page: the grid, boundaries, night side and fills with
// their colours, the map type and zoom, the symbol sizes, the centre, and the
// base's time offset, font and name rows. The view moves the values
// (InitPropertyPage, ApplyPropertyPage); the page only marks itself
// modified and keeps each fill's colour button enabled with its box. Its
// centre starts on West and 0 degrees until the view fills it.

#include "ui/ControlIds.h"
#include "views/framework/properties/ViewPropertyPage.h"

class ViewGoogleMapsEmbeddedPP final : public ViewPropertyPage {
    Q_OBJECT
public:
    static constexpr int kGridId = 1052, kGridColorId = 1105, kBoundariesId = 1053, kBoundariesColorId = 1183,
                         kInternalId = 1109, kTerminatorId = 1220, kTerminatorColorId = 1221, kFillLandId = 1054,
                         kLandColorId = 1158, kFillSeasId = 1056, kSeasColorId = 1159, kMapTypeId = 1239,
                         kZoomId = 1238;
    static constexpr int kSatelliteSizeId = control_id::kSatelliteSymbolSize,
                         kObserverSizeId = control_id::kObserverSymbolSize;
    explicit ViewGoogleMapsEmbeddedPP(ViewBase* view);
};
