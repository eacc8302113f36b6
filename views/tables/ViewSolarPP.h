#pragma once
// The solar view's own page: name, time offset, the centre (an observer or a
// position), the interval and number of days, and the font face, bold and
// italic (no size: the table keeps the list's). Editing the longitude or the
// latitude, or choosing a hemisphere, centres on that position.
// User-interface thread only.

#include "views/framework/properties/ViewPropertyPage.h"

class CenterForm;
class QSpinBox;

class ViewSolarPP final : public ViewPropertyPage {
    Q_OBJECT
public:
    static constexpr int kIntervalEditId = 1163;
    static constexpr int kDaysEditId = 1160;

    explicit ViewSolarPP(ViewBase* view);

    QSpinBox* IntervalEdit() const { return interval_; }
    QSpinBox* DaysEdit() const { return days_; }
    CenterForm* Center() const { return center_; }

private:
    QSpinBox* interval_ = nullptr;
    QSpinBox* days_ = nullptr;
    CenterForm* center_ = nullptr;
};
