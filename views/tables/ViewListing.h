#pragma once
// The listing view: for the selected tab's observer (or, with "Sort by
// satellite", object) every object (observer) of the view at equally spaced
// times from the view time, each truncated to a whole step unit: elevation
// and azimuth, range and range rate, and the longitude, latitude and
// altitude of the point below the object; rows are highlighted while the
// object is above the horizon. The worker computes the selected tab's values
// at each recalculation where the step times, settings, tab or objects
// changed, and publishes them with the rows (the window never propagates).

#include "views/tables/ListingRows.h"
#include "views/tables/ViewBaseTextualHeaderAndIntervals.h"

#include <atomic>
#include <memory>

class ViewListingPP;

class ViewListing final : public ViewBaseTextualHeaderAndIntervals {
    Q_OBJECT
public:
    explicit ViewListing(const pugi::xml_node* element = nullptr);
    ~ViewListing() override;

    QString GetViewClassName() const override { return QStringLiteral("ViewListing"); }
    QString GetTitlePrefix() const override;
    QString GetPrintDocumentName() const override;
    void StartWorkerThread() override { HandOver().StartRecalculationWorker(Groups()); }

    // Edited settings (user-interface thread; the worker commits them).
    bool IsSatelliteOnHeader() const override;
    int GetIntervalCount() const override;
    ListingSettings EditedSettings() const;
    // Mended (ListingSettings::Mend) before they are kept.
    void SetEditedSettings(const ListingSettings& settings);

    ViewPropertyPage* GetOwnPage() override;
    void InitPropertyPage(ViewPropertyPage& page) override;
    bool ApplyPropertyPage(ViewPropertyPage& page) override;

    int GetColumnCount() const override { return kListingColumnCount; }
    QString GetColumnHeading(int column) const override;
    bool IsColumnSortable(int column) const override;
    QString GetCellText(const ViewResult& result, size_t row, int column) const override;
    TextualRowKind GetRowKind(const ViewResult& result, size_t row) const override;
    int CompareRows(const ViewResult& result, size_t a, size_t b) const override;

protected:
    void CommitEditedSettings() override;
    std::shared_ptr<const ViewResult> Compute(const ViewObjectSnapshot& snapshot) override;
    void OnGPDataChanged() override;
    void SaveProperties(pugi::xml_node& properties) override;
    void LoadProperties(const pugi::xml_node& properties) override;
    bool IsTimeColumn(int column) const override { return column == kListingColumnTime; }
    bool ObserverTabsShowMask() const override { return false; }
    void FillHeaderSection(const HeaderIntervalsResultBase& result, const ViewObjectSnapshot& objects,
                           ObjectId header, const TextualPrintSnapshot& print,
                           TextualTableSection& section) const override;

private:
    static const ListingRow& RowOf(const ViewResult& result, size_t row);

    // Under HandOver().SettingsLock().
    ListingSettings edited_;
    ListingRequest committed_;
    uint64_t committedGeneration_ = 0;
    std::unique_ptr<ViewListingPP> page_;
    // Worker only: the last result, whose values may be kept.
    std::shared_ptr<const ViewResult> last_;
    std::atomic<bool> elementsChanged_{false};
};
