#pragma once
// The textual values view: one row per satellite and solar-system body of
// the view, eighteen columns of current values seen from the view's centre
// (identity, orbit number, the next or current pass, look angles, range and
// range rate, sub-point and eclipse state). The worker computes every row
// through the instances' caches (the Qt-free TextualRows unit) and publishes
// their values; the cells are formatted from them when shown, and a row is
// highlighted while its object is in a pass.

#include "model/instances/ViewCenter.h"
#include "views/framework/ViewCenterKinds.h"
#include "views/framework/tables/ViewBaseTextual.h"
#include "views/framework/properties/ViewPropertyPage.h"
#include "views/tables/TextualRows.h"

#include <memory>

class ViewTextual;

// The view's own page: name, centre (an observer or a position), time
// offset and font face (its size does not apply to tables).
class ViewTextualPP final : public ViewPropertyPage {
    Q_OBJECT
public:
    explicit ViewTextualPP(ViewTextual* view);
};

// The columns (TextualColumns::kSatellite ...) are also the view's own
// names: ViewTextual::kAzimuth.
class ViewTextual final : public TextualRowsView<TextualValuesRow>, public TextualColumns {
    Q_OBJECT
public:
    // The centre kinds the view takes: observers by id or name and fixed
    // positions, never an object.
    static constexpr int32_t kAllowedCenterTypes = center_kinds::kPlaces;

    explicit ViewTextual(const pugi::xml_node* element = nullptr);
    ~ViewTextual() override;

    QString GetViewClassName() const override { return QStringLiteral("ViewTextual"); }
    QString GetTitlePrefix() const override;
    QString GetSubtitle() const override;
    void StartWorkerThread() override { HandOver().StartRecalculationWorker(Groups()); }
    // At least one satellite in the view.
    bool ReadyToOutput(ViewOutputKind kind) const override;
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

    // The rows unit's comparison of two optional values (TextualRows.h).
    static int CompareOptionalValues(bool validA, bool validB, double a, double b, bool reverse)
    {
        return ::CompareOptionalValues(validA, validB, a, b, reverse);
    }

protected:
    void CommitEditedSettings() override;
    std::shared_ptr<const ViewResult> Compute(const ViewObjectSnapshot& snapshot) override;
    bool OnPrivateMessage(PrivateMessageEvent& message) override;
    void SaveProperties(pugi::xml_node& properties) override;
    void LoadProperties(const pugi::xml_node& properties) override;

private:
    // What a recalculation works with, copied at its commit: the rows'
    // context and the centre it was resolved from.
    struct Committed : TextualRowContext {
        ViewCenter resolved;
    };

    Committed committed_; // under HandOver().SettingsLock()
    std::unique_ptr<ViewTextualPP> ownPage_;
};
