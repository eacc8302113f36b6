#pragma once
// What every view is: a window that is the only pane of a view frame, with a
// name and id, three object groups, a centre and a font, and the queries and
// commands the main frame, the frames, the document and the remote command
// language call. The rest are parts the base holds, each in its own
// sub-folder (README.md): its time (Time(), time/), its object handling
// (Objects(), objects/), its property sheet (Sheet(), properties/), print,
// save and record (Output(), output/), and the worker with the hand-over of
// its results (HandOver(), worker/). This header declares the hooks a
// concrete view overrides; the parts call them, never a concrete view.
//
// Threads: the user-interface thread owns the window and the edited
// settings. The worker (ViewWorker) holds the group lock only to commit the
// edited settings and to take a snapshot of the groups; it computes outside
// the lock and hands its result over as one immutable ViewResult carried by
// the refresh event (UWM_RESULTS_READY), which the window swaps in. So the
// user-interface thread never waits on a recalculation.

#include "ui/CommandIds.h"
#include "ui/EditorControls.h"
#include "ui/PrivateMessages.h"
#include "model/astro/GeodeticPosition.h"
#include "model/core/ObjectId.h"
#include "model/core/SmartPtr.h"
#include "model/instances/ViewCenter.h"
#include "model/observers/HorizonMask.h"
#include "views/framework/ViewCapabilities.h"
#include "views/framework/objects/ViewObjectHandler.h"
#include "views/framework/output/FontSettings.h"
#include "views/framework/output/ViewOutput.h"
#include "views/framework/properties/ViewSheet.h"
#include "views/framework/time/ViewTime.h"
#include "views/framework/worker/ViewEvent.h"
#include "views/framework/worker/ViewObjects.h"
#include "views/framework/worker/ViewResult.h"
#include "views/framework/worker/ViewResultHandOver.h"
#include "views/framework/worker/ViewWorker.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <pugixml.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

class ClipboardData;
class CViewProperties;
class QKeyEvent;
class QMenu;
class QMouseEvent;
class QMimeData;
class QPrinter;
class ViewDropTarget;
class ViewObserversPP;
class ViewPropertyPage;
class ViewSatellitesPP;

// Where a view was last placed, as its document element keeps it.
struct ViewPlacement {
    int showCommand = -1; // -1: none saved; 1 normal, 2 minimised, 3 maximised
    QRect normal;         // LEFT, TOP, RIGHT, BOTTOM
    QPoint minPosition;   // MIN_X, MIN_Y
    QPoint maxPosition;   // MAX_X, MAX_Y
};

// The objects as the engine's text formats, one entry per kind with the
// indexes comma-joined in id order; true when an entry was put.
bool PutObjectTextsOnDataSource(ClipboardData& data, const std::set<ObjectId>& ids);
// The payload of one object, as the object tab strips drag and copy it: its
// index as decimal text in the format of its kind (SATELLITE, SPICE_BODY,
// OBSERVER); null for any other id.
std::unique_ptr<QMimeData> ObjectPayload(ObjectId id);

class ViewBase : public QWidget, public EditorControlHost {
    Q_OBJECT
    // The parts call the hooks below.
    friend class ViewObjectHandler;
    friend class ViewOutput;
    friend class ViewResultHandOver;
    friend class ViewSheet;
    friend class ViewTime;
public:
    explicit ViewBase(QWidget* parent = nullptr);
    // Stops and joins the worker. Derived views whose worker calls their own
    // members stop it (HandOver().Worker().Stop()) in their destructors first.
    ~ViewBase() override;

    // ---- Identity ------------------------------------------------------------
    const QString& Name() const { return name_; }
    void SetName(const QString& name) { name_ = name; }
    int32_t ViewId() const { return viewId_; }
    void SetViewId(int32_t id) { viewId_ = id; }
    virtual QString GetViewClassName() const = 0;
    // The text before the date in the title when the view has no name.
    virtual QString GetTitlePrefix() const;
    virtual QString GetSubtitle() const { return {}; }
    // The help page of the view's kind (F1).
    const QString& HelpTopic() const { return helpTopic_; }
    void SetHelpTopic(const QString& topic) { helpTopic_ = topic; }

    // Places a new or loaded view in its frame (see ViewServices); a view
    // no frame could be made for is deleted. Nothing for null.
    static bool PlaceViewInFrame(ViewBase* view);

    // ---- Persistence ---------------------------------------------------------
    // Appends the view's element (named by its class name) under parent:
    // concrete views create it and call SaveBaseElements into it.
    virtual void SaveToXml(pugi::xml_node& parent) = 0;
    // The base's two children of the view's element: "ViewBase" (NAME, the
    // placement, TOPLEVEL, then the satellite, observer and SPICE-body
    // groups) and "Properties" (SaveProperties).
    void SaveBaseElements(pugi::xml_node& viewElement);
    // Reads the children "ViewBase" and "Properties" (names compared
    // case-insensitively; others ignored). Missing or unreadable values keep
    // their defaults. Concrete views call it last in their construction.
    void LoadFromXml(const pugi::xml_node& viewElement);
    const ViewPlacement& SavedPlacement() const { return placement_; }
    void SetSavedPlacement(const ViewPlacement& placement) { placement_ = placement; }
    // TOPLEVEL of the document: the view reopens in a floating frame.
    bool IsTopLevel() const { return topLevel_; }
    void SetTopLevel(bool topLevel) { topLevel_ = topLevel; }

    // ---- Object groups (lock HandOver().Worker().GroupLock() around every use)
    SatelliteInstanceGroup& GetSatelliteGroup() { return groups_.Satellites(); }
    SPICEBodyInstanceGroup& GetSPICEBodyGroup() { return groups_.Bodies(); }
    ObserverInstanceGroup& GetObserverGroup() { return groups_.Observers(); }
    ViewObjectGroups& Groups() { return groups_; }
    // Removes one object: its tool tip goes, the current object is cleared
    // when it was this one, the group loses it and the view recalculates once
    // however many removals came in a row. send: handle the change now
    // instead of posting it. False for an id of no known kind or one the view
    // no longer holds (a later frame listing an object already taken out).
    bool RemoveObject(ObjectId objectId, bool send = false);
    // The object a text command names: a satellite by name, catalogue
    // number or international designator (case-insensitive), else a SPICE
    // body by name. kNoObjectId when none matches or the view has no
    // satellites page.
    ObjectId FindObjectIdByName(const QString& text);
    // The same as an instance; bodies only in views that show them.
    CSharedPtr<TrackableObjectInstance> FindInstanceByName(const QString& text);
    // Marks every instance deleted so that the worker stops using them.
    virtual void MarkInstancesDeleted();
    // ---- What the view offers ------------------------------------------------
    // Stated once by the view's constructor (SetCapabilities).
    const ViewCapabilities& Capabilities() const { return capabilities_; }

    // The remote text command after its topic ("KEYWORD|args"); true on
    // success, with the answer, if any, in reply.
    virtual bool ExecuteCommand(const QString& arguments, QString& reply);
    // ExecuteCommand for a caller that can take the reply later (the command
    // server): a command that searches for a pass calls done once its search
    // ended off this thread; any other goes through ExecuteCommand and done
    // before this returns. A view destroyed before its answer refuses the
    // command (done from the event loop, with false and no text).
    void ExecuteCommandLater(const QString& arguments, std::function<void(bool ok, const QString& reply)> done);

    // ---- Print, save and record (output/ViewOutput.h) --------------------------
    ViewOutput& Output() { return output_; }
    const ViewOutput& Output() const { return output_; }
    // Whether the view has something to print or save now; asked only for
    // what its capabilities offer (Output().CanPrint, CanSave).
    virtual bool ReadyToOutput(ViewOutputKind /*kind*/) const { return true; }
    // The view's threads that print, save and record with the choices
    // Output() kept; nothing in the base.
    virtual void StartPrint() {}
    virtual void StartSave() {}
    virtual void StartRecord() {}

    virtual void CopyCurrentItem() {}

    // The horizon mask of the observer the view is centred on (the mask its
    // name gives in the application's collection); false when the view is
    // not centred on an observer of the database or that has no mask.
    virtual bool GetCenterObserverHorizonMask(CSharedPtr<HorizonMask>& mask) const;
    // A copy of that mask's entries; false without one.
    bool GetCenterHorizonMaskEntries(HorizonMaskEntryList& entries) const;

    // Menu commands reach the active view before the main frame. OnCommand
    // returns true when the view handled the command; UpdateCommand returns
    // true when the view decides the command's state.
    virtual bool OnCommand(int commandId);
    virtual bool UpdateCommand(int commandId, bool& enabled, bool& checked) const;
    // The menu text of a command whose text depends on the view (the speed
    // commands); empty for the others.
    QString CommandText(int commandId) const;

    // Set while the view's frame is in its move or size loop.
    void SetSizeMove(bool inSizeMove) { inSizeMove_ = inSizeMove; }
    bool IsInSizeMove() const { return inSizeMove_; }

    // ---- Object handling (objects/ViewObjectHandler.h) --------------------------
    ViewObjectHandler& Objects() { return objects_; }
    const ViewObjectHandler& Objects() const { return objects_; }
    // Whether the view uses the display attribute of an editor control.
    bool ShowsSatellitesPageControl(int /*controlId*/) const override { return true; }
    // Every accepted kind of the data, satellites, bodies, observers; what a
    // drop on the view and Paste do. True when a kind was handed over.
    virtual bool DropData(const ClipboardData& data, const QPoint& point);
    virtual void OnDragOverView(const ClipboardData& /*data*/, const QPoint& /*point*/) {}
    virtual void OnDragLeaveView() {}
    // Object information and context menus (ViewObjectMenus.cpp), at a point
    // in view coordinates.
    virtual void ShowObjectInformation(ObjectId id);
    virtual void ShowObjectNssdcPage(ObjectId id, bool newWindow = false);
    virtual void ShowViewContextMenu(const QPoint& point);
    virtual void ShowObjectContextMenu(ObjectId id, const QPoint& point);
    // The text of the tool tip of an object's tool, asked when the pointer
    // rests on it: the object's own text (Objects().ToolTipTextOf); a view
    // with tips of its own answers them. Empty: no tip, and a view drops
    // the tool of an object it no longer holds.
    virtual QString ObjectToolTipText(ObjectId id) { return objects_.ToolTipTextOf(id); }

    // ---- View time (time/ViewTime.h) -------------------------------------------
    ViewTime& Time() { return time_; }
    const ViewTime& Time() const { return time_; }
    // Every view's keys: the time keys, then the object keys (Delete, B, C,
    // E, I on the current object; F5). Table lists end their keys here.
    bool HandleViewKey(QKeyEvent* event) { return time_.HandleTimeKey(event) || objects_.HandleObjectKey(event); }

    // ---- Worker thread and result hand-over (worker/ViewResultHandOver.h) ------
    // The worker with its events and the group lock (HandOver().Worker()),
    // the settings lock, the target the worker posts to, the result shown.
    ViewResultHandOver& HandOver() { return handOver_; }
    const ViewResultHandOver& HandOver() const { return handOver_; }
    // Starts the view's worker, usually
    // HandOver().StartRecalculationWorker(Groups()).
    virtual void StartWorkerThread() = 0;

    // ---- Property sheet and its pages (properties/) ----------------------------
    ViewSheet& Sheet() { return sheet_; }
    const ViewSheet& Sheet() const { return sheet_; }
    // The pages the view owns (made in its constructor, parentless); null:
    // the view has no such page.
    virtual ViewPropertyPage* GetOwnPage() { return nullptr; }
    // Every view has a satellites and an observers page (ViewDrops.cpp);
    // a view without one answers null.
    virtual ViewPropertyPage* GetSatellitesPage();
    virtual ViewPropertyPage* GetObserversPage();
    virtual ViewPropertyPage* GetExtraPage() { return nullptr; }
    // Fill and read a page. Base: the name (edit 1090) of the own page while
    // it is initialised (reading also retitles the sheet); then the worker is
    // woken. Views fill and read their own controls and call the base.
    virtual void InitPropertyPage(ViewPropertyPage& page);
    virtual bool ApplyPropertyPage(ViewPropertyPage& page);

    // ---- Centre (ViewCenter) ------------------------------------------------
    // Kinds the view can centre on: 1 objects, 2 observers, 4 positions.
    int32_t CenterKinds() const { return centerKinds_; }
    void SetCenterKinds(int32_t kinds) { centerKinds_ = kinds; }
    // The edited centre becomes the application's default centre, resolved
    // for the kinds the view allows (objects too while no kinds are set, as
    // in the base's constructor). A constructor calls it after
    // SetCenterKinds and before loading the view's element, whose centre
    // then wins.
    void ResolveDefaultCenter();
    // Guarded by the group lock.
    ViewCenter& EditedCenter() { return editedCenter_; }
    ViewCenter& CommittedCenter() { return committedCenter_; }
    // The committed centre's position at the view's date (settings lock).
    GeodeticPosition CenterPosition() const;
    ViewCenterSources CenterSources() const;
    // The own page's centre controls through CenterForm's rules.
    bool ReadCenterControls();
    void RefreshCenterControls();
    void UpdateCenterControls();
    // Moves the edited centre; the worker is woken when signal is set.
    void PanCenter(double julianDate, double longitudeChangeDeg, double latitudeChangeDeg, bool signal);

    // ---- Font ------------------------------------------------------------------
    FontSettings& EditedFont() { return editedFont_; }
    const FontSettings& CommittedFont() const { return committedFont_; }
    int GetScaledFontSize(const QRect& rect) const { return ViewFont::ScaledFontSize(committedFont_, rect); }
    int GetMinFontSize() const { return ViewFont::MinFontSize(committedFont_); }
    // Font controls (1080, 1086, 1168, 1169) of the own page. Get: false when
    // the size is not a whole number in range. SetFontControls selects the
    // face, else the family the system substitutes for it.
    bool GetFontControls(FontSettings& font);
    bool ReadFontControls();
    void SetFontControls(FontSettings& font);
    void RefreshFontControls() { SetFontControls(editedFont_); }

protected:
    // The view's constructor states what it offers; a view deriving from
    // another states its whole record again.
    void SetCapabilities(const ViewCapabilities& capabilities) { capabilities_ = capabilities; }
    // Worker thread, group lock held: edited settings become committed.
    // The base commits the time offset, the view date, the font and the
    // centre with its position at that date.
    virtual void CommitEditedSettings();
    // Worker thread, no lock held: the result for the snapshot; checks
    // HandOver().Worker().StopRequested() between objects. Null publishes
    // nothing.
    virtual std::shared_ptr<const ViewResult> Compute(const ViewObjectSnapshot& snapshot);
    // The publishing thread (the worker), before the result is posted:
    // sets what the window will read the result by (its windowIndex).
    virtual void IndexResult(const ViewResult& /*result*/) const {}
    // User-interface thread: the new result has been swapped in.
    virtual void OnResult() {}

    // The view's own attributes of "Properties"; views call
    // Time().SaveTimeOffset and Time().LoadTimeOffset among their own keys.
    virtual void SaveProperties(pugi::xml_node& /*properties*/) {}
    virtual void LoadProperties(const pugi::xml_node& /*properties*/) {}
    // FONT_NAME, FONT_SIZE, FONT_BOLD, FONT_ITALIC of the edited font.
    void SaveFont(pugi::xml_node& properties) const { ViewFont::Save(editedFont_, properties); }
    void LoadFont(const pugi::xml_node& properties) { ViewFont::Load(editedFont_, properties); }
    // Worker commit (settings lock held by the caller's commit): the edited
    // copies become the committed ones; the centre position at the view date.
    void CommitFont() { committedFont_ = editedFont_; }
    void CommitCenter();
    void UpdateCenterPosition();

    // Called to refresh the time controls after the offset changed; the
    // base updates the own page's offset controls.
    virtual void RefreshTimeControls() { time_.UpdateTimeOffsetControls(); }
    // The private messages every view handles; derived views extend
    // OnPrivateMessage and call the base for what they do not handle.
    virtual bool OnPrivateMessage(PrivateMessageEvent& message);
    virtual void OnGPDataChanged() { handOver_.Worker().RequestRecalc(); }
    virtual void OnGlobalOffsetChanged() { handOver_.Worker().RequestRecalc(); }
    // An editor changed or deleted satellites (observers): the page's list is
    // refilled and the view recalculates.
    virtual void OnRefreshSatellitesPage();
    virtual void OnRefreshOtherPage();
    // The system clock or zone changed: the title is rebuilt.
    virtual void OnTimeChange() { time_.BuildTitle(); }
    // After removals: one recalculation however many came.
    virtual void OnSatellitesChanged() { handOver_.Worker().RequestRecalc(); }
    virtual void OnObserversChanged() { handOver_.Worker().RequestRecalc(); }
    virtual void OnSPICEBodiesChanged() { handOver_.Worker().RequestRecalc(); }
    // The pages drop the row of a removed object.
    virtual void OnObjectRemoved(ObjectId /*id*/) {}
    void customEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The view's hover (the frame's UWM_HOVER_UPDATE): the object under the
    // point, drawing views; nothing in the base.
    virtual void OnHover(const QPoint& /*point*/) {}
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // The frame the view is the pane of (an MDI child or a floating window).
    QWidget* FrameWindow() const;

private:
    void ReadViewBaseElement(const pugi::xml_node& element);
    void PostToFrame(uint32_t message, WParam wParam, MessagePayload payload = {});
    void HandleRemoval(uint32_t message);

    QString name_;
    QString helpTopic_;
    ViewCapabilities capabilities_;
    int32_t viewId_ = 0;
    ViewPlacement placement_;
    bool topLevel_ = false;
    bool inSizeMove_ = false;

    // Removal messages posted and not yet handled, by kind.
    bool satellitesChangePending_ = false;
    bool observersChangePending_ = false;
    bool bodiesChangePending_ = false;

    // The groups outlive the worker that snapshots them.
    ViewObjectGroups groups_;
    ViewResultHandOver handOver_{*this};
    ViewTime time_{*this};
    ViewObjectHandler objects_{*this};
    ViewSheet sheet_{*this};
    ViewOutput output_{*this};

    // Centre and font.
    int32_t centerKinds_ = 0;
    ViewCenter editedCenter_;
    ViewCenter committedCenter_;
    GeodeticPosition centerPosition_;
    FontSettings editedFont_{ViewFont::SystemFaceName(), false, false, 0};
    FontSettings committedFont_{QString(), false, false, 12};
};
