#pragma once
// The own pages of the passes and listing views: the number of passes (or
// the interval, its unit and the number of intervals), "Sort by satellite",
// the time offset, the font's name, bold and italic (the size is the
// table's) and the view's name. Applying clamps the count to 1-255 and
// writes it back; the listing page refuses an interval that is not a
// finite number other than 0. User-interface thread.

#include "views/framework/properties/ViewPropertyPage.h"

#include <QSpinBox>

class QCheckBox;
class QComboBox;
class QLineEdit;
class ViewListing;
class ViewPasses;

// The count with its spin buttons: typing takes three characters (so 0 and
// 999 can be entered and are clamped on applying); the arrows stay in 1-255.
class IntervalCountSpin final : public QSpinBox {
    Q_OBJECT
public:
    explicit IntervalCountSpin(QWidget* parent = nullptr);
    void stepBy(int steps) override;
};

class ViewPassesPP final : public ViewPropertyPage {
    Q_OBJECT
public:
    static constexpr int kCountEditId = 1092;
    static constexpr int kSortBySatelliteId = 1154;

    explicit ViewPassesPP(ViewPasses* view);
    // The view's edited values into the controls, and back (clamped; the
    // clamped count is written back into the edit).
    void Fill();
    void Read();

private:
    ViewPasses* passes_;
    IntervalCountSpin* count_ = nullptr;
    QCheckBox* sortBySatellite_ = nullptr;
};

class ViewListingPP final : public ViewPropertyPage {
    Q_OBJECT
public:
    static constexpr int kIntervalEditId = 1186;
    static constexpr int kUnitComboId = 1184;
    static constexpr int kCountEditId = 1092;
    static constexpr int kSortBySatelliteId = 1154;

    explicit ViewListingPP(ViewListing* view);
    void Fill();
    // False, nothing changed, for an interval that is not a finite number
    // other than 0 (the page says so).
    bool Read();

private:
    ViewListing* listing_;
    QLineEdit* interval_ = nullptr;
    QComboBox* unit_ = nullptr;
    IntervalCountSpin* count_ = nullptr;
    QCheckBox* sortBySatellite_ = nullptr;
};
