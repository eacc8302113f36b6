#pragma once
// The tracking view: points an antenna at one of its objects. A textual view
// whose window shows three status lines (the last commanded elevation and
// azimuth, the antenna's reported position) over a status table turned on
// its side: 16 fixed rows, one column per object (satellites and bodies, at
// most 50). Its TrackingController holds the antenna side (the rotor host,
// the commander, the rotor log, TRACK|OFF) and reaches the view only as its
// TrackingControllerOwner; the view keeps the table, its interaction and the
// pages.
//
// Threads: the user-interface thread owns the window, the columns, the
// edited settings and the tracked object (set under the group lock). The
// worker holds the group lock only for its commit and snapshot; it refreshes
// every object's caches through the instances' own locks, decides the
// antenna's command under the tracking lock, and publishes one
// TrackingResult per update (the 16 texts of every object, whether it is in
// its pass and whether it is the tracked one). The list paints from that
// copy and reads only the instances' selection flags (atomics).

#include "tracking/view/TrackingController.h"
#include "tracking/view/TrackingStatusRows.h"
#include "ui/ControlIds.h"
#include "views/framework/tables/ViewBaseTextual.h"

#include <pugixml.hpp>

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

class QLineEdit;
class RotorPluginFactory;
class TrackableObjectInstance;
class TrackingListCtrl;
class ViewRotorPP;
class ViewTrackingPP;

// One object's column as the worker made it.
struct TrackingColumnCells {
    ObjectId id = kNoObjectId;
    bool isBody = false;
    bool inPass = false;
    bool tracked = false;
    // Rows 1-16 as shown (index 0 is the name).
    std::array<std::string, kTrackingRowCount + 1> texts;
    // The catalogue and orbit numbers as the printed table gives them
    // (the object's own formatting: empty for bodies).
    std::string printCatalogue;
    std::string printOrbit;
    CSharedPtr<TrackableObjectInstance> instance;
};

// What the list shows: the worker's columns, and the column object list of
// the user-interface thread at the time it was put in.
class TrackingResult final : public ViewResult {
public:
    std::shared_ptr<const ViewResult> WithoutRemoved() const override
    {
        return std::make_shared<TrackingResult>(*this);
    }
    // The object's column, or null.
    const TrackingColumnCells* Find(ObjectId id) const;

    std::shared_ptr<const std::vector<TrackingColumnCells>> cells =
        std::make_shared<const std::vector<TrackingColumnCells>>();
    std::vector<ObjectId> columns; // entry i: the object of column i + 1
    bool updated = false;          // false until the first update
};

class ViewTracking final : public ViewBaseTextual {
    Q_OBJECT
public:
    static constexpr int kMaxObjects = 50;
    static constexpr int kDefaultLoadedColumnWidth = 300;
    // Centre kinds: observers and fixed positions.
    static constexpr int32_t kCenterKinds = ViewCenter::kDatabaseObserver | ViewCenter::kFixedPosition |
                                            ViewCenter::kNamedObserver;
    // The status lines' and the list's control ids.
    static constexpr int kElevationLineId = control_id::kTrackingElevationLine;
    static constexpr int kAzimuthLineId = control_id::kTrackingAzimuthLine;
    static constexpr int kAntennaLineId = control_id::kTrackingAntennaLine;
    static constexpr int kListId = control_id::kTrackingList;

    // A new view (null) or one read from its document element. factory:
    // where plug-ins come from (null: the program's catalogue).
    explicit ViewTracking(const pugi::xml_node* element = nullptr, RotorPluginFactory* factory = nullptr);
    // Joins the worker first, so that the exit PARK is the last command.
    ~ViewTracking() override;

    // The factory entry: makes the view, places it in a frame and, for a
    // loaded view, posts UWM_TRACKING_OBJECT_LOADED per satellite, then per
    // body (lParam 1 on the last).
    static bool CreateView(const pugi::xml_node* element, RotorPluginFactory* factory = nullptr);

    QString GetViewClassName() const override;
    QString GetTitlePrefix() const override;
    QString GetSubtitle() const override;
    void StartWorkerThread() override { HandOver().StartRecalculationWorker(Groups()); }
    // The rotor page follows the satellites page.
    ViewPropertyPage* GetExtraPage() override;
    ViewRotorPP* RotorPage() const { return rotorPage_.get(); }
    bool ReadyToOutput(ViewOutputKind) const override { return true; }
    void SaveToXml(pugi::xml_node& parent) override;
    bool OnCommand(int commandId) override;
    bool UpdateCommand(int commandId, bool& enabled, bool& checked) const override;

    // ---- The table ---------------------------------------------------------
    TextualListCtrl* CreateList() override;
    TrackingListCtrl* TrackingList();
    int GetColumnCount() const override { return static_cast<int>(columns_.size()) + 1; }
    QString GetColumnHeading(int column) const override;
    // Column 0: 5/4 of the widest of a sample date and the titles; objects:
    // a sample date's width and the cell's indents.
    int GetDefaultColumnWidth(int column) const override;
    bool IsColumnSortable(int /*column*/) const override { return false; }
    size_t GetRowCount(const ViewResult& result) const override;
    // Rows are their titles' string ids (no object).
    ObjectId GetRowId(const ViewResult& result, size_t row) const override;
    QString GetCellText(const ViewResult& result, size_t row, int column) const override;
    int CompareRows(const ViewResult& result, size_t a, size_t b) const override;
    TextualCellColors GetCellColors(const ViewResult& result, size_t row, int column, bool selected) const override;
    bool BuildPrintableTable(const TextualPrintSnapshot& snapshot, TextualTable& table) const override;
    QString GetPrintDocumentName() const override;

    // The column object list (user-interface thread).
    const std::vector<ObjectId>& ColumnObjects() const { return columns_; }
    // The object of a column (from 1), or kNoObjectId.
    ObjectId ColumnObject(int column) const;
    // The column of an object, or -1.
    int ColumnOf(ObjectId id) const;

    // The object's name from the application's catalogues; empty when gone.
    std::string ObjectName(ObjectId id) const;
    bool HoldsObject(ObjectId id) const;

    // ---- Tracking (user-interface thread) ------------------------------------
    // The antenna side: the tracked object, the plug-in and its host,
    // TRACK|OFF, the rotor page's apply, the committed tracking state.
    TrackingController& Controller() { return *controller_; }

    // ---- Text commands (TrackingCommands.cpp) -------------------------------
    // TRACK, TRACKING, TRACKING_STATUS, TRACKING_STATUS_EXT0; the rest and
    // every false answer go on to the base.
    bool ExecuteCommand(const QString& arguments, QString& reply) override;

    // ---- Interaction with the table (TrackingInteraction.cpp) ---------------
    // The column's object and the view's instance of it; false when the view
    // does not hold it.
    bool GetColumnObject(int column, ObjectId& id, CSharedPtr<TrackableObjectInstance>& instance) const;
    // The header insertion index for x (view coordinates): 1 + the object
    // columns whose middle lies left of x; -1 without object columns.
    int GetDividerIndexAt(int x) const;
    // Every object column's selection: on between the anchor and index b.
    void SelectColumnRange(int objectIndex);
    int AnchorIndex() const { return anchor_; }
    // Menu 176 for the object at the view point; false (nothing shown) for
    // an object without a name.
    bool ShowTrackingObjectMenu(ObjectId id, const QPoint& point);
    // The selected satellites' catalogue numbers, or bodies' numbers, "%u"
    // joined by ",".
    std::string GetSelectedSatellitesText() const;
    std::string GetSelectedSPICEBodiesText() const;
    // The selected satellites on the data (Ctrl+C); false when none.
    bool PutSelectedSatellitesOnDataSource(ClipboardData& data) const;
    // The column of a view point moved there (the drop of a shown object).
    void OnMoveColumn(ObjectId id, int x);
    void OnDragOverView(const ClipboardData& data, const QPoint& point) override;
    void OnDragLeaveView() override;
    bool OnListKey(QKeyEvent* event) override;
    QString GetCellToolTip(const ViewResult& result, size_t row, int column, const QRect& cell,
                           const QPoint& point) const override;
    TrackingSettings EditedSettings() const;
    void SetEditedSettings(const TrackingSettings& settings);
    // The status lines' texts.
    QString StatusLineText(int id) const;

    // ---- Its own settings page -------------------------------------------
    ViewPropertyPage* GetOwnPage() override;
    ViewTrackingPP* SettingsPage() const { return ownPage_.get(); }
    // Fills the own page and the rotor page.
    void InitPropertyPage(ViewPropertyPage& page) override;
    // The rotor page attaches its choice. A failed check of the own page
    // stores nothing and answers false (after the base has taken the name),
    // so the sheet stays open on that tab.
    bool ApplyPropertyPage(ViewPropertyPage& page) override;

protected:
    void CommitEditedSettings() override;
    std::shared_ptr<const ViewResult> Compute(const ViewObjectSnapshot& snapshot) override;
    void OnResult() override;
    bool OnPrivateMessage(PrivateMessageEvent& message) override;
    void OnObjectRemoved(ObjectId id) override;
    // The self-tracking rotor controller's updates: the system clock, the global
    // and the view's time offset, new element sets of the tracked object.
    void OnTimeChange() override;
    void OnGlobalOffsetChanged() override;
    void OnGPDataChanged() override;
    void RefreshTimeControls() override;
    void SaveProperties(pugi::xml_node& properties) override;
    void LoadProperties(const pugi::xml_node& properties) override;
    void resizeEvent(QResizeEvent* event) override;
    // The list's mouse handling before the list's own.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the controller reaches of the view (ViewTracking.cpp).
    class ControllerOwner;

    bool ExecuteTrackingCommand(const QString& arguments, QString& reply);
    bool ExecuteTrackCommand(const QString& name);
    // The document keeps the tracked object as a save writes it
    // (DocumentTrackedObject): marks it modified when that is no longer
    // `saved`, the value before a TRACK or the Track command. The running
    // view's object is no measure: it stays while a TRACK|OFF waits, which
    // a save already writes as none.
    void MarkTrackedObjectChange(ObjectId saved);
    // The object column (from 1) at a point of the list's viewport, or -1.
    int ObjectColumnAt(const QPoint& viewportPoint) const;
    // The object column for a key: the one under the mouse, else the
    // current cell's; -1 when neither is one.
    int KeyObjectColumn() const;
    std::vector<ObjectId> SelectedObjects(bool satellites) const;
    bool OnListMouse(QEvent* event);
    // A plain click's selection: this column's object alone, the anchor.
    void SelectColumnAlone(int column, TrackableObjectInstance& instance);
    void StartObjectDrag();

    void CreateStatusLines();
    void LayOut();
    // Inserts an object's column at `column` (1: left of the others); false
    // when the view does not hold the object or it has a column already.
    bool InsertObjectColumn(ObjectId id, int column);
    void RemoveObjectColumn(ObjectId id);
    void OnObjectLoaded(ObjectId id, bool last);
    // A document read: at most kMaxObjects objects, as a drop allows. Keeps
    // the tracked object, then the saved column order, then the groups'
    // order (satellites first), and says in the message log how many were
    // left out.
    void KeepObjectLimit();
    // The model shows the worker's columns under the present column list.
    void ShowColumns();
    void ApplyLoadedColumnWidths();
    TrackingColumnCells ComputeColumn(ObjectId id, TrackableObjectInstance& instance, TrackableObject& object,
                                      bool isBody, const TrackingCommit& state) const;

    // Made first and let go last: the controller reaches the view through it.
    std::unique_ptr<ControllerOwner> controllerOwner_;
    // Made next and let go before it: the pages hold its factory.
    std::unique_ptr<TrackingController> controller_;
    std::unique_ptr<ViewRotorPP> rotorPage_;
    std::unique_ptr<ViewTrackingPP> ownPage_;

    QLineEdit* elevationLine_ = nullptr;
    QLineEdit* azimuthLine_ = nullptr;
    QLineEdit* antennaLine_ = nullptr;

    // User-interface thread.
    std::vector<ObjectId> columns_;
    std::vector<ObjectId> pendingOrder_;
    bool pendingFiltered_ = false;
    std::shared_ptr<const std::vector<TrackingColumnCells>> shownCells_ =
        std::make_shared<const std::vector<TrackingColumnCells>>();
    bool shownUpdated_ = false;
    // Edited under the group lock (committed by the controller).
    TrackingSettings edited_;
    // The centre's description as the last commit found it (settings lock).
    QString committedSubtitle_;
    // The object index of the last plain click (-1: none).
    int anchor_ = -1;
    // Where a left press on an object column began a possible drag.
    QPoint pressPoint_;
    bool pressOnObject_ = false;
    // A plain press on a selected column keeps the selection for a drag;
    // the release without one selects that column alone (its index + 1).
    int soleSelectionOnRelease_ = 0;
};
