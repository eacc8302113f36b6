#pragma once
// The globe's own page: title, time offset, centre with the altitude row,
// font, and the globe's settings (images, day and night, grid, boundaries,
// fills, terminator, background, viewing angle, symbol sizes).

#include "ui/ControlIds.h"
#include "views/framework/properties/ViewPropertyPage.h"

class ViewSphericalBase;

class ViewSphericalPP final : public ViewPropertyPage {
    Q_OBJECT
public:
    explicit ViewSphericalPP(ViewSphericalBase* view);

    // The check boxes and their swatches are the map pages' and the symbol
    // sizes every graphic page's (ui/ControlIds.h); the view angle is the
    // globe's own.
    static constexpr int kViewAngleEdit = 1085, kViewAngleSpin = 1106;
};
