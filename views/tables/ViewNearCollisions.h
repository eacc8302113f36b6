#pragma once
// The near-collisions table: a tab per satellite of the view (one empty tab
// while it has none) over a list of the selected satellite's close
// approaches with every other catalogued satellite: partner, its number, the
// time of closest approach, the miss distance, the relative velocity, the
// partner's element-set epoch and the combined age of both element sets.
// The list has the committed number of rows; positions past the satellite's
// approaches show "---" and stay last in either sort direction.
//
// Threads: the worker screens the catalogue (NearCollisionScreening: at
// most every 2500 ms, only the days not yet held, stopped between blocks
// when the view closes) into the satellite instances' day stores, then
// publishes copies of every satellite's approaches (NearCollisionRows.h).
// While a screen runs the title shows its progress.

#include "model/search/NearCollisionScreening.h"
#include "views/framework/tables/ViewBaseTextual.h"
#include "views/framework/properties/ViewPropertyPage.h"
#include "views/tables/HeaderTabBar.h"
#include "views/tables/NearCollisionRows.h"

#include <atomic>
#include <functional>
#include <memory>

class QSpinBox;
class SatelliteCatalog;
class ViewNearCollisions;

// The own page: the calculation interval (edit 1209) and the number to
// report (edit 1210), the time offset, the font and the name.
class ViewNearCollisionsPP final : public ViewPropertyPage {
    Q_OBJECT
public:
    static constexpr int kIntervalEditId = 1209;
    static constexpr int kNumberEditId = 1210;
    explicit ViewNearCollisionsPP(ViewNearCollisions* view);
    QSpinBox* IntervalEdit() const { return interval_; }
    QSpinBox* NumberEdit() const { return number_; }

private:
    QSpinBox* interval_ = nullptr;
    QSpinBox* number_ = nullptr;
};

class ViewNearCollisions final : public ViewBaseTextual {
    Q_OBJECT
public:
    explicit ViewNearCollisions(const pugi::xml_node* element = nullptr);
    ~ViewNearCollisions() override;

    QString GetViewClassName() const override { return QStringLiteral("ViewNearCollisions"); }
    QString GetTitlePrefix() const override;
    QString GetSubtitle() const override;
    void StartWorkerThread() override { HandOver().StartRecalculationWorker(Groups()); }

    int GetColumnCount() const override { return kNearCollisionColumnCount; }
    QString GetColumnHeading(int column) const override;
    int GetDefaultColumnWidth(int column) const override;
    size_t GetRowCount(const ViewResult& result) const override;
    // A filled position carries its partner's id with the position as
    // sub-index (so that drags, copies, menus and the catalogue page reach
    // the partner); an empty one the position alone.
    ObjectId GetRowId(const ViewResult& result, size_t row) const override;
    QString GetCellText(const ViewResult& result, size_t row, int column) const override;
    int CompareRows(const ViewResult& result, size_t a, size_t b) const override;
    QString GetRowInfoTip(const ViewResult& result, size_t row) const override;
    // One section per satellite of the view with its table's rows, in the
    // order its table shows them, or would under the sort shown.
    bool BuildPrintableTable(const TextualPrintSnapshot& snapshot, TextualTable& table) const override;
    QString GetPrintDocumentName() const override { return QStringLiteral("NearCollisions"); }
    // A satellite with its approaches.
    bool ReadyToOutput(ViewOutputKind kind) const override;
    // B and I show the partner under the pointer; every other key (Delete
    // too) goes to the time keys.
    bool OnListKey(QKeyEvent* event) override;
    // The selected rows' partners as "SATELLITE" text on the clipboard;
    // without a selected approach the selected tab's satellite.
    void CopyCurrentItem() override;

    // ---- Tabs ------------------------------------------------------------------
    // The tabs act on their satellite as the header-and-intervals views'
    // tabs do (keys, copy, drag, catalogue page, the object's menu).
    HeaderTabBar* Tabs() const { return tabs_; }
    // The selected tab's satellite; kNoObjectId for the empty tab.
    ObjectId SelectedSatellite() const;
    // A satellite dropped again moves its tab to index and selects it.
    bool MoveObjectTab(ObjectId id, int index);
    // The same to the tab under a point of the view (a drop's point).
    bool MoveObjectTab(ObjectId id, const QPoint& viewPoint);
    // The tabs follow the view's satellites (group order for new ones).
    void SyncTabs();

    // ---- Settings --------------------------------------------------------------
    int CalcIntervalDays() const;
    void SetCalcIntervalDays(int days); // clamped to 1-30
    int NumberToReport() const;
    void SetNumberToReport(int number); // clamped to 1-255

    // Before the worker starts: the screening's clock, threads and grid, and
    // a probe called whenever the screen asks whether to stop (tests).
    void SetScreeningOptions(const NearCollisionScreeningOptions& options);
    void SetCancelProbe(std::function<void()> probe) { cancelProbe_ = std::move(probe); }
    // The outcome of the last screen the window received.
    NearCollisionScreening::Result LastScreening() const;

    ViewPropertyPage* GetOwnPage() override { return page_.get(); }
    void InitPropertyPage(ViewPropertyPage& page) override;
    bool ApplyPropertyPage(ViewPropertyPage& page) override;

protected:
    void CommitEditedSettings() override;
    std::shared_ptr<const ViewResult> Compute(const ViewObjectSnapshot& snapshot) override;
    void OnResult() override;
    void OnGPDataChanged() override;
    void OnSatellitesChanged() override;
    bool OnPrivateMessage(PrivateMessageEvent& message) override;
    void SaveProperties(pugi::xml_node& properties) override;
    void LoadProperties(const pugi::xml_node& properties) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    const NearCollisionSatellite* SelectedRecords(const ViewResult& result) const;
    const NearCollisionRecord* RecordAt(const ViewResult& result, size_t row) const;
    void OnTabChanged();
    void LayoutChildren();

    std::unique_ptr<ViewNearCollisionsPP> page_;
    HeaderTabBar* tabs_ = nullptr;
    SatelliteCatalog* catalog_ = nullptr;

    // Edited (user-interface thread) and committed (worker), settings lock.
    int calcIntervalDays_ = kDefaultCalcIntervalDays;
    int numberToReport_ = kDefaultNumberToReport;
    int committedIntervalDays_ = kDefaultCalcIntervalDays;
    int committedNumberToReport_ = kDefaultNumberToReport;

    std::unique_ptr<NearCollisionScreening> screening_; // worker
    std::function<void()> cancelProbe_;
    std::atomic<int> progressDone_{0};
    std::atomic<int> progressTotal_{0};
    std::atomic<bool> screeningRunning_{false};
};
