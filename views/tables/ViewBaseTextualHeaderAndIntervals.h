#pragma once
// The base of the passes and listing views: a strip of tabs across the view
// (one per header object: by default the observers, with "Sort by
// satellite" the satellites and SPICE bodies) over the report list, whose
// rows are the other kind's objects, one per interval (pass or time step,
// numbered from 0 in the rows' sub-index) for the selected tab.
//
// Tabs and rows change only on the user-interface thread, from the
// published result: the worker applies the tabs' rules (HeaderTabs) to the
// tabs the window had at the commit, computes the rows of the tab that ends
// up selected and publishes both; the window adopts the tabs unless the user
// changed them meanwhile (then it brings its own in line and recalculates).
// Printing and CSV give one section per header object: the tab shown with
// the table's rows in the table's order, every other tab with its rows
// computed on the job's thread from the result's instances and put in the
// order its own table would show them under the same sort.
//
// Derived views answer the settings (IsSatelliteOnHeader, GetIntervalCount,
// edited), the columns and cells, the comparison, the worker's Compute (with
// CommittedHeader in the commit) and FillHeaderSection.

#include "views/framework/tables/ViewBaseTextual.h"
#include "views/tables/HeaderIntervalsResult.h"
#include "views/tables/HeaderTabs.h"

#include <string>

class HeaderTabBar;

class ViewBaseTextualHeaderAndIntervals : public ViewBaseTextual {
    Q_OBJECT
public:
    explicit ViewBaseTextualHeaderAndIntervals(QWidget* parent = nullptr);
    ~ViewBaseTextualHeaderAndIntervals() override;

    // The edited header kind and interval count.
    virtual bool IsSatelliteOnHeader() const = 0;
    virtual int GetIntervalCount() const = 0;

    HeaderTabBar* Header() const { return header_; }
    const HeaderTabs& Tabs() const { return tabs_; }
    // The selected tab's object; 0 for the placeholder.
    ObjectId GetSelectedTabObject() const { return tabs_.SelectedObject(); }
    // As the user's click on a tab: the rows of that tab are computed.
    void SelectTab(int index);
    // A drop of an object that is already in the view, at a point of the
    // view: when its kind is on the header and a tab lies under the point,
    // its tab moves there and is selected. True when it moved.
    bool MoveObjectTab(ObjectId id, const QPoint& viewPoint);
    // The view states that it moves both kinds' tabs: a drop of one object
    // it already shows posts UWM_MOVE_OBJECT_TAB or UWM_MOVE_OBSERVER_TAB,
    // and only the kind on the header moves.
    // A header object exists.
    bool ReadyToOutput(ViewOutputKind kind) const override;
    void CopyCurrentItem() override;
    // The print and save commands' threads through the table.
    void StartPrint() override;
    void StartSave() override;
    size_t GetRowCount(const ViewResult& result) const override;
    // The rows' sort when the worker sorted them.
    std::optional<TextualRowOrder> ResultRowOrder(const ViewResult& result) const override;
    ObjectId GetRowId(const ViewResult& result, size_t row) const override;
    // The ids the worker kept beside the rows (HeaderIntervalsResultBase).
    std::span<const ObjectId> ResultRowIds(const ViewResult& result) const override;
    // A satellite row "name (number)", a body or observer row its name.
    QString GetRowInfoTip(const ViewResult& result, size_t row) const override;
    // Delete removes the selected rows' objects; B and I only while the
    // observers are on the header; other keys go to the time keys.
    bool OnListKey(QKeyEvent* event) override;
    // One section per header object in group order, titled with its tab
    // text; each tab's rows in the order its table shows them or would
    // under the sort shown, columns in the order shown.
    bool BuildPrintableTable(const TextualPrintSnapshot& snapshot, TextualTable& table) const override;
    // The same sections written to the file as they are made.
    void SaveSnapshotCsv(const TextualPrintSnapshot& snapshot, const QString& path) const override;
    // Time columns 5/4 of a date's width, the others 100.
    int GetDefaultColumnWidth(int column) const override;

protected:
    // The end of a derived view's construction, after its page exists: its
    // help topic, then its saved element (read last: LoadProperties is the
    // derived view's).
    void FinishConstruction(const QString& helpTopic, const pugi::xml_node* element);
    // The first thing a derived view's destructor does: the job thread, the
    // worker and the list call its members, so all end while it is whole;
    // the sheet goes before the page it shows.
    void ShutDownHeaderView();

    // The tabs of the window at the commit, for the worker's request.
    struct CommittedHeaderState {
        HeaderTabs tabs;
        bool satellitesOnHeader = false; // the kind those tabs were built for
        uint64_t generation = 0;
    };
    // Worker, in the commit (any lock order: takes the settings lock).
    CommittedHeaderState CommittedHeader() const;

    // The header kind of the tabs and rows shown.
    bool ShownSatellitesOnHeader() const { return tabsSatellitesOnHeader_; }
    // The first column's heading for the kind shown: "Observer" or "Satellite".
    QString NameColumnHeading() const;
    virtual bool IsTimeColumn(int /*column*/) const { return false; }
    // Observer tabs show "name [mask]" (passes) or the name (listing).
    virtual bool ObserverTabsShowMask() const { return true; }
    // Job thread: the rows of one header object's section (titled, its
    // columns and headings set): sizes its rows and fills their cells, the
    // tab the result holds from the result in the order shown (the
    // snapshot's rows), another in its own table's order under the
    // snapshot's sort; columns as the snapshot gives them, cells of rows
    // that cannot be computed left empty.
    virtual void FillHeaderSection(const HeaderIntervalsResultBase& result, const ViewObjectSnapshot& objects,
                                   ObjectId header, const TextualPrintSnapshot& print,
                                   TextualTableSection& section) const = 0;
    // Job thread: the same rows written to a CSV file, one line each. The
    // default fills a section and writes it; a view with many rows writes
    // each row as it formats it.
    virtual void WriteHeaderRowsCsv(const HeaderIntervalsResultBase& result, const ViewObjectSnapshot& objects,
                                    ObjectId header, const TextualPrintSnapshot& print, TextualCsvFile& file) const;

    void OnResult() override;
    bool OnPrivateMessage(PrivateMessageEvent& message) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

    static const HeaderIntervalsResultBase* HeaderResult(const ViewResult& result);

private:
    void ShowTabs();
    void ShareTabs();
    void PlaceChildren();
    void OnTabClicked(int index);

    HeaderTabBar* header_ = nullptr;
    HeaderTabs tabs_;
    bool tabsSatellitesOnHeader_ = false;
    uint64_t generation_ = 0;
    bool showingTabs_ = false;
    bool listMade_ = false;

    // The worker's copy, under HandOver().SettingsLock().
    CommittedHeaderState shared_;
};
