#pragma once
// The SATCAT box-score view: for every owner code of the global or the local
// box score, the payloads and other objects on orbit and decayed with their
// totals, and the "All" row with the sums (green). No objects, centre or
// time of its own: the title shows the box score's update date. The view
// keeps its own copy of the box score, taken at creation, after every
// element-set data change and when GLOBAL changes.
//
// Threads: GLOBAL is edited on the user-interface thread and committed by
// the worker under the group lock; the copy is taken by the worker (once by
// the constructor) and published as an immutable SatcatResult.

#include "views/framework/tables/ViewBaseTextual.h"
#include "views/tables/SatcatRows.h"

#include <pugixml.hpp>

#include <atomic>
#include <memory>

class ViewSATCATPP;

class SatcatResult final : public ViewResult {
public:
    std::shared_ptr<const ViewResult> WithoutRemoved() const override
    {
        return std::make_shared<SatcatResult>(*this);
    }

    std::shared_ptr<const SatcatTable> table = std::make_shared<const SatcatTable>();
};

class ViewSATCAT final : public ViewBaseTextual {
    Q_OBJECT
public:
    // A new view (null: GLOBAL on) or one read from its document element;
    // the box score is copied at once so that the title shows its date.
    explicit ViewSATCAT(const pugi::xml_node* element = nullptr);
    ~ViewSATCAT() override;

    QString GetViewClassName() const override;
    QString GetTitlePrefix() const override;
    // "Global", or the application's title for the local box score.
    QString GetSubtitle() const override;
    void StartWorkerThread() override { HandOver().StartRecalculationWorker(Groups()); }
    // Printed and saved with no rows too.
    bool ReadyToOutput(ViewOutputKind) const override { return true; }

    // ---- The table ---------------------------------------------------------
    int GetColumnCount() const override { return kSatcatColumnCount; }
    QString GetColumnHeading(int column) const override;
    size_t GetRowCount(const ViewResult& result) const override;
    ObjectId GetRowId(const ViewResult& result, size_t row) const override;
    QString GetCellText(const ViewResult& result, size_t row, int column) const override;
    int CompareRows(const ViewResult& result, size_t a, size_t b) const override;
    TextualCellColors GetCellColors(const ViewResult& result, size_t row, int column, bool selected) const override;
    QString GetRowInfoTip(const ViewResult& result, size_t row) const override;
    QString GetPrintDocumentName() const override;
    void ShowTableObjectMenu(ObjectId id, const QPoint& viewPoint) override;
    bool OnListKey(QKeyEvent* event) override;

    // ---- Settings ----------------------------------------------------------
    // The edited GLOBAL (user-interface thread).
    bool Global() const { return editedGlobal_; }
    void SetGlobal(bool global);
    // The GLOBAL the subtitle shows (the committed one).
    bool CommittedGlobal() const { return committedGlobal_.load(); }

    // ---- Property page -----------------------------------------------------
    ViewPropertyPage* GetOwnPage() override;
    void InitPropertyPage(ViewPropertyPage& page) override;
    bool ApplyPropertyPage(ViewPropertyPage& page) override;

    // The table the view holds now (user-interface thread).
    std::shared_ptr<const SatcatTable> Table() const;

protected:
    void CommitEditedSettings() override;
    std::shared_ptr<const ViewResult> Compute(const ViewObjectSnapshot& snapshot) override;
    void OnResult() override;
    void OnGPDataChanged() override;
    void SaveProperties(pugi::xml_node& properties) override;
    void LoadProperties(const pugi::xml_node& properties) override;

private:
    static const SatcatTable& TableOf(const ViewResult& result);
    // A copy of the chosen box score (empty without the application's catalogues).
    static std::shared_ptr<const SatcatTable> LoadTable(bool global);
    // The view's date becomes the table's update date (user-interface thread).
    void ShowUpdateDate(const SatcatTable& table);

    bool editedGlobal_ = true;
    std::atomic<bool> committedGlobal_{true};
    // Set at creation and by every element-set data change; the worker
    // clears it when it took a new copy.
    std::atomic<bool> reload_{true};
    // Worker side.
    bool builtGlobal_ = true;
    std::shared_ptr<const SatcatTable> table_;
    // The table taken by the constructor, published by the first recalculation.
    std::shared_ptr<const SatcatTable> initial_;
    std::unique_ptr<ViewSATCATPP> ownPage_;
};
