#pragma once
// The solar view: the Sun's daily events seen from the view's centre (an
// observer or a fixed position) over a number of days, one row per event
// (time, event, elevation, azimuth, day length on the sunrise row), sunrise,
// transit and sunset rows coloured. The events come from a SolarPositionCache
// kept by the worker and rebuilt only when one of its keys changes; the
// window shows the finished table the worker publishes.
//
// Threads: the edited settings belong to the user-interface thread (the
// worker copies them in its commit under the group lock); the cache belongs
// to the worker; the published SolarResult is constant.

#include "model/instances/ViewCenter.h"
#include "views/framework/ViewCenterKinds.h"
#include "views/framework/tables/ViewBaseTextual.h"
#include "views/tables/SolarEventCache.h"

#include <pugixml.hpp>

#include <memory>

class ViewSolarPP;

// What the solar view publishes: the table and the settings it was made with.
class SolarResult final : public ViewResult {
public:
    std::shared_ptr<const ViewResult> WithoutRemoved() const override { return std::make_shared<SolarResult>(*this); }

    std::shared_ptr<const SolarEventTable> table = std::make_shared<const SolarEventTable>();
};

class ViewSolar final : public ViewBaseTextual {
    Q_OBJECT
public:
    static constexpr int32_t kDefaultIntervalMinutes = 10;
    static constexpr int32_t kDefaultDays = 3;
    // Centre kinds: observers and fixed positions.
    static constexpr int32_t kCenterKinds = center_kinds::kPlaces;

    // A new view (null) or one read from its document element.
    explicit ViewSolar(const pugi::xml_node* element = nullptr);
    ~ViewSolar() override;

    QString GetViewClassName() const override;
    QString GetTitlePrefix() const override;
    // The centre's description without the horizon-mask name.
    QString GetSubtitle() const override;
    void StartWorkerThread() override { HandOver().StartRecalculationWorker(Groups()); }
    // Printed and saved with no rows too.
    bool ReadyToOutput(ViewOutputKind) const override { return true; }

    // ---- The table ---------------------------------------------------------
    int GetColumnCount() const override { return kSolarColumnCount; }
    QString GetColumnHeading(int column) const override;
    // Time: five quarters of a sample date's text width; others 100.
    int GetDefaultColumnWidth(int column) const override;
    bool IsColumnSortable(int column) const override { return SolarColumnSorts(column); }
    size_t GetRowCount(const ViewResult& result) const override;
    // The row's place in computation order (no object: kind bits clear).
    ObjectId GetRowId(const ViewResult& result, size_t row) const override;
    QString GetCellText(const ViewResult& result, size_t row, int column) const override;
    // Computation order, reversed only when sorting by Time backwards.
    int CompareRows(const ViewResult& result, size_t a, size_t b) const override;
    TextualCellColors GetCellColors(const ViewResult& result, size_t row, int column, bool selected) const override;
    // Every event day by day in computation order, whatever the list's order.
    bool BuildPrintableTable(const TextualPrintSnapshot& snapshot, TextualTable& table) const override;
    QString GetPrintDocumentName() const override;
    // Rows are no objects: the view's menu everywhere, only the time keys.
    void ShowTableObjectMenu(ObjectId id, const QPoint& viewPoint) override;
    bool OnListKey(QKeyEvent* event) override;

    // ---- Settings (user-interface thread) ---------------------------------
    int32_t IntervalMinutes() const { return editedInterval_; }
    int32_t NumDays() const { return editedDays_; }
    // As the page applies them: interval clamped to 0-120, days to 1-255.
    void SetIntervalMinutes(int64_t minutes);
    void SetNumDays(int64_t days);
    // The edited centre; kinds other than observers and positions become
    // the fixed position.
    void SetCenter(const ViewCenter& center);

    // ---- Property page -----------------------------------------------------
    ViewPropertyPage* GetOwnPage() override;
    void InitPropertyPage(ViewPropertyPage& page) override;
    bool ApplyPropertyPage(ViewPropertyPage& page) override;

    // The engine calls of every computation so far (any thread).
    long EngineCalls() const { return cache_.EngineCalls(); }
    // The engine the worker computes with (null: the application's Sun);
    // set before the worker starts.
    void SetEngineForTesting(std::shared_ptr<SolarEngine> engine) { engine_ = std::move(engine); }

protected:
    void CommitEditedSettings() override;
    std::shared_ptr<const ViewResult> Compute(const ViewObjectSnapshot& snapshot) override;
    void SaveProperties(pugi::xml_node& properties) override;
    void LoadProperties(const pugi::xml_node& properties) override;
    void OnResult() override;

private:
    static const SolarEventTable& TableOf(const ViewResult& result);

    // Edited (user-interface thread, copied under the group lock).
    int32_t editedInterval_ = kDefaultIntervalMinutes;
    int32_t editedDays_ = kDefaultDays;
    // Committed (worker, settings lock).
    SolarRequest request_;
    QString subtitle_;

    SolarPositionCache cache_;
    std::shared_ptr<SolarEngine> engine_;
    std::unique_ptr<ViewSolarPP> ownPage_;
};
