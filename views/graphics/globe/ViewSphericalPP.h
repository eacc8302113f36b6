#pragma once
// The globe's own page: title, time offset, centre with the altitude row,
// font, and the globe's settings (images, day and night, grid, boundaries,
// fills, terminator, background, viewing angle, symbol sizes).

#include "views/framework/properties/ViewPropertyPage.h"

class ViewSphericalBase;

class ViewSphericalPP final : public ViewPropertyPage {
    Q_OBJECT
public:
    explicit ViewSphericalPP(ViewSphericalBase* view);

    // The check boxes and their swatches by identifier.
    static constexpr int kShowImage = 1055, kDayNight = 1051, kLonLat = 1052, kBoundaries = 1053,
                         kCoastlines = 1108, kInternal = 1109, kFillLand = 1054, kFillSeas = 1056,
                         kTerminator = 1220;
    static constexpr int kColorDay = 1157, kColorNight = 1156, kColorLonLat = 1105, kColorBoundaries = 1183,
                         kColorLand = 1158, kColorSeas = 1159, kColorTerminator = 1221, kColorBackground = 1107;
    static constexpr int kViewAngleEdit = 1085, kViewAngleSpin = 1106;
};
