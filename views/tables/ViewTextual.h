#pragma once
// The textual values view: one row per satellite and solar-system body of
// the view, eighteen columns of current values seen from the view's centre
// (identity, orbit number, the next or current pass, look angles, range and
// range rate, sub-point and eclipse state). The worker computes every row
// through the instances' caches and publishes the formatted texts with the
// values the sort compares; a row is highlighted while its object is in a
// pass.

#include "model/instances/ViewCenter.h"
#include "views/framework/tables/ViewBaseTextual.h"
#include "views/framework/properties/ViewPropertyPage.h"

#include <array>
#include <memory>

class ViewTextual;

// The view's own page: name, centre (an observer or a position), time
// offset and font face (its size does not apply to tables).
class ViewTextualPP final : public ViewPropertyPage {
    Q_OBJECT
public:
    explicit ViewTextualPP(ViewTextual* view);
};

// One row: its texts as shown and the values the comparison reads.
struct TextualValuesRow {
    static constexpr int kColumns = 18;
    std::array<QString, kColumns> texts;
    QString name;
    bool satellite = false;
    uint32_t number = 0;
    int32_t revolution = 0;
    bool positionValid = false;
    double longitudeDeg = 0.0;
    double latitudeDeg = 0.0;
    double altitudeKm = 0.0;
    double elevationDeg = 0.0;
    double azimuthDeg = 0.0;
    int eclipse = 0;
    bool rangeValid = false;
    double rangeKm = 0.0;
    double rangeRateKmPerSec = 0.0;
    bool passValid = false;
    double aos = 0.0;
    double los = 0.0;
    double aosAzimuthDeg = 0.0;
    double losAzimuthDeg = 0.0;
    double maxElevationDeg = 0.0;
    double viewTime = 0.0;
    bool inPass = false;
};

class ViewTextual final : public TextualRowsView<TextualValuesRow> {
    Q_OBJECT
public:
    // The columns in table order (also the default order).
    enum Column : int {
        kSatellite,
        kCatalogNumber,
        kOrbitNumber,
        kAos,
        kLos,
        kAosAzimuth,
        kLosAzimuth,
        kMaxElevation,
        kContactTime,
        kDuration,
        kElevation,
        kAzimuth,
        kRange,
        kRangeRate,
        kLongitude,
        kLatitude,
        kAltitude,
        kEclipse,
    };
    // The centre kinds the view takes: observers by id or name and fixed
    // positions, never an object.
    static constexpr int32_t kAllowedCenterTypes = ViewCenter::kDatabaseObserver | ViewCenter::kFixedPosition |
                                                   ViewCenter::kNamedObserver;

    explicit ViewTextual(const pugi::xml_node* element = nullptr);
    ~ViewTextual() override;

    QString GetViewClassName() const override { return QStringLiteral("ViewTextual"); }
    QString GetTitlePrefix() const override;
    QString GetSubtitle() const override;
    void StartWorkerThread() override { StartRecalculationWorker(); }
    bool HasObserversPage() const override { return false; }
    bool HasSPICEBodies() const override { return true; }
    bool AcceptsSatellites() const override { return true; }
    bool AcceptsSolarSystemBodies() const override { return true; }
    // At least one satellite in the view.
    bool CanPrint() const override;
    bool CanSave(bool* savesAsText = nullptr) const override;
    bool GetCenterObserverHorizonMask(CSharedPtr<HorizonMask>& mask) const override;

    int GetColumnCount() const override { return TextualValuesRow::kColumns; }
    QString GetColumnHeading(int column) const override;
    QString GetCellText(const ViewResult& result, size_t row, int column) const override;
    TextualRowKind GetRowKind(const ViewResult& result, size_t row) const override;
    int CompareRows(const ViewResult& result, size_t a, size_t b) const override;
    QString GetRowInfoTip(const ViewResult& result, size_t row) const override;

    // The edited centre; the next recalculation commits it (resolved, with
    // objects refused).
    ViewCenter GetCenter();
    void SetCenter(const ViewCenter& center);

    ViewPropertyPage* GetOwnPage() override { return ownPage_.get(); }
    void InitPropertyPage(ViewPropertyPage& page) override;
    bool ApplyPropertyPage(ViewPropertyPage& page) override;

    // Both valid: -1, 0, 1 by value; only one: that one first whatever the
    // direction; neither: 0. Reversing negates the result, so rows with a
    // value stay above those without.
    static int CompareOptionalValues(bool validA, bool validB, double a, double b, bool reverse);

protected:
    void CommitEditedSettings() override;
    std::shared_ptr<const ViewResult> Compute(const ViewObjectSnapshot& snapshot) override;
    bool OnPrivateMessage(PrivateMessageEvent& message) override;
    void SaveProperties(pugi::xml_node& properties) override;
    void LoadProperties(const pugi::xml_node& properties) override;

private:
    // What a recalculation works with, copied at its commit.
    struct Committed {
        double julianDate = 0.0;
        bool centerValid = false;
        GeodeticPosition center;
        ViewCenter resolved;
        bool refraction = true;
        bool local = false;
        CSharedPtr<HorizonMask> mask;
        HorizonMaskEntryList maskEntries;
        bool hasMask = false;
    };
    void ComputeRow(TrackableObject& object, TrackableObjectInstance& instance, const Committed& state,
                    TextualValuesRow& row) const;

    Committed committed_; // under SettingsLock()
    std::unique_ptr<ViewTextualPP> ownPage_;
};
