#pragma once
// The space-weather view's own page: five days to show (two days ahead,
// tomorrow, rest of today, now, today's maximum), the font and the name.

#include "views/framework/properties/ViewPropertyPage.h"

#include <array>

class ViewSpaceWeatherPP final : public ViewPropertyPage {
    Q_OBJECT
public:
    // The check boxes, top to bottom, and the days they stand for.
    static constexpr std::array<int, 5> kCheckIds = {1270, 1271, 1272, 1273, 1274};
    static constexpr std::array<int, 5> kCheckDays = {3, 2, 1, 0, -1};
    explicit ViewSpaceWeatherPP(ViewBase* view);
};
