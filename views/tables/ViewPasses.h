#pragma once
// The passes view: for the selected tab's observer (or, with "Sort by
// satellite", object) the next passes of every object (observer) of the
// view, one row per pass: AoS, LoS, their azimuths, the maximum elevation
// and the duration. The worker keeps every pair's pass list in the object
// instances' caches (refraction flag, the observer's horizon mask; the part
// above the mask is shown when the pass rises above it) and publishes the
// selected tab's rows; horizon-mask changes wake it.

#include "views/tables/PassRows.h"
#include "views/tables/ViewBaseTextualHeaderAndIntervals.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class ViewPassesPP;

class ViewPasses final : public ViewBaseTextualHeaderAndIntervals {
    Q_OBJECT
public:
    static constexpr int kDefaultPassCount = 50;

    explicit ViewPasses(const pugi::xml_node* element = nullptr);
    ~ViewPasses() override;

    QString GetViewClassName() const override { return QStringLiteral("ViewPasses"); }
    QString GetTitlePrefix() const override;
    QString GetPrintDocumentName() const override;
    void StartWorkerThread() override { HandOver().StartRecalculationWorker(Groups()); }

    // Edited settings (user-interface thread; the worker commits them).
    bool IsSatelliteOnHeader() const override;
    int GetIntervalCount() const override;
    // Clamped to 1-255.
    void SetPassCount(long long count);
    void SetSatelliteOnHeader(bool on);

    ViewPropertyPage* GetOwnPage() override;
    void InitPropertyPage(ViewPropertyPage& page) override;
    bool ApplyPropertyPage(ViewPropertyPage& page) override;

    int GetColumnCount() const override { return kPassColumnCount; }
    QString GetColumnHeading(int column) const override;
    QString GetCellText(const ViewResult& result, size_t row, int column) const override;
    int CompareRows(const ViewResult& result, size_t a, size_t b) const override;
    // A catalogue's passes are too many rows to sort on the user-interface
    // thread: the worker hands them over sorted.
    bool SortsOnWorker() const override { return true; }

protected:
    void CommitEditedSettings() override;
    std::shared_ptr<const ViewResult> Compute(const ViewObjectSnapshot& snapshot) override;
    void SaveProperties(pugi::xml_node& properties) override;
    void LoadProperties(const pugi::xml_node& properties) override;
    bool OnPrivateMessage(PrivateMessageEvent& message) override;
    bool IsTimeColumn(int column) const override;
    void FillHeaderSection(const HeaderIntervalsResultBase& result, const ViewObjectSnapshot& objects,
                           ObjectId header, const TextualPrintSnapshot& print,
                           TextualTableSection& section) const override;
    void WriteHeaderRowsCsv(const HeaderIntervalsResultBase& result, const ViewObjectSnapshot& objects,
                            ObjectId header, const TextualPrintSnapshot& print, TextualCsvFile& file) const override;

private:
    static const PassRow& RowOf(const ViewResult& result, size_t row);
    // The rows of a header's printed section, in order: the tab the result
    // holds its own rows as the table shows them (a row null past the
    // result's), any other its rows from the caches in the order its table
    // would show them under the same sort. made holds the latter.
    struct PrintedRows {
        PassRows made;
        std::vector<const PassRow*> rows;
    };
    static PrintedRows RowsOfSection(const HeaderIntervalsResultBase& result, const ViewObjectSnapshot& objects,
                                     ObjectId header, const TextualPrintSnapshot& print);

    // Under HandOver().SettingsLock().
    int passCount_ = kDefaultPassCount;
    bool satellitesOnHeader_ = false;
    PassesRequest committed_;
    uint64_t committedGeneration_ = 0;
    // What the last rows were built from (worker thread only).
    struct RowsKey {
        int count = 0;
        bool satellitesOnHeader = false;
        bool tabsSatellitesOnHeader = false;
        std::vector<HeaderTab> tabs;
        int selected = 0;
        uint64_t generation = 0;
        std::vector<std::pair<ObjectId, std::string>> objects;
        // The window applies these when a result arrives.
        FontSettings font;
        TextualListColors colors;
        int sortColumn = -1;
        bool sortReverse = false;
        bool operator==(const RowsKey&) const = default;
    };
    std::optional<RowsKey> lastRowsKey_;
    // The rows' storage, passed from result to result (worker and reclaimer).
    const std::shared_ptr<RowStoragePool<PassRow>> rowPool_ = std::make_shared<RowStoragePool<PassRow>>();
    std::unique_ptr<ViewPassesPP> page_;
};
