#pragma once
// What every view is to the shell: a window with a name and id, its own time
// (offset, pause, speed), a worker thread driven by four events, and the
// queries and commands the main frame, the frames, the document and the remote
// command language call. The full view (groups, properties, centre, tool tips)
// builds on this class.
//
// User-interface thread, except the events, the instance-group lock and
// Target(), which the worker uses.

#include "app/core/PrivateMessages.h"
#include "model/core/SmartPtr.h"
#include "model/observers/HorizonMask.h"
#include "views/framework/ViewEvent.h"

#include <QRect>
#include <QString>
#include <QWidget>

#include <pugixml.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

// Where a view was last placed, as its document element keeps it.
struct ViewPlacement {
    int showCommand = -1; // -1: none saved
    QRect normal;         // LEFT, TOP, RIGHT, BOTTOM
    QPoint minPosition;   // MIN_X, MIN_Y
    QPoint maxPosition;   // MAX_X, MAX_Y
};

// Units of the edited time offset.
enum class ViewOffsetUnit { Seconds, Minutes, Hours, Days, Other };

class ViewBase : public QWidget {
    Q_OBJECT
public:
    static constexpr int32_t kMaxSpeedIndex = 14;

    explicit ViewBase(QWidget* parent = nullptr);
    // Stops and joins the worker. Derived views whose worker calls their own
    // members call StopWorkerThread in their destructors first.
    ~ViewBase() override;

    // Identity and persistence.
    const QString& Name() const { return name_; }
    void SetName(const QString& name) { name_ = name; }
    int32_t ViewId() const { return viewId_; }
    void SetViewId(int32_t id) { viewId_ = id; }
    virtual QString GetViewClassName() const = 0;
    // Appends the view's element (named by its class name) under parent.
    virtual void SaveToXml(pugi::xml_node& parent) = 0;
    const ViewPlacement& SavedPlacement() const { return placement_; }
    void SetSavedPlacement(const ViewPlacement& placement) { placement_ = placement; }

    // View time. The clock advances unpaused views by their speed.
    bool IsPaused() const { return paused_; }
    // Pausing freezes the instant given (the view's time at that moment).
    void SetPaused(bool paused, double frozenJulianDate = 0.0);
    double PausedJulianDate() const { return pausedJulianDate_; }
    int32_t SpeedIndex() const { return speedIndex_; }
    // Clamped to -14..14.
    void SetSpeedIndex(int32_t index);
    // The accelerate and decelerate commands: change the index only while it
    // stays inside -15 < index < 15; NormalSpeed resets it to 0.
    void Accelerate();
    void Decelerate();
    void NormalSpeed() { speedIndex_ = 0; }
    double TimeOffset() const { return timeOffset_; }
    ViewOffsetUnit TimeOffsetUnits() const { return timeOffsetUnit_; }
    void SetTimeOffset(double value, ViewOffsetUnit unit);
    // Adds seconds to the edited offset in its unit (nothing for Other),
    // refreshes the time controls, and wakes the worker when signal is set.
    virtual void AddTimeOffset(double seconds, bool signal);

    // Worker thread and its events.
    virtual void StartWorkerThread() = 0;
    // Sets the stop event and joins the worker; safe to call twice.
    void StopWorkerThread();
    bool HasWorkerThread() const { return worker_.joinable(); }
    void RequestRecalc() { recalcEvent_.Set(); }
    ViewEvent& RecalcEvent() { return recalcEvent_; }
    ViewEvent& WorkerFinishedEvent() { return workerFinishedEvent_; }
    ViewEvent& StopEvent() { return stopEvent_; }
    ViewEvent& JobIdleEvent() { return jobIdleEvent_; }
    std::recursive_mutex& InstanceGroupLock() const { return instanceGroupLock_; }
    // Where the worker posts to the view; closed when the view goes.
    const MessageTargetPtr& Target() const { return target_.Get(); }
    // Marks every instance deleted so that the worker stops using them.
    virtual void MarkInstancesDeleted() {}

    // What the view takes by drop or Paste.
    virtual bool AcceptsSatellites() const { return false; }
    virtual bool AcceptsObservers() const { return false; }
    virtual bool AcceptsSolarSystemBodies() const { return false; }

    // The remote text command after its topic ("KEYWORD|args"); true on
    // success, with the answer, if any, in reply.
    virtual bool ExecuteCommand(const QString& arguments, QString& reply);

    // Print, save and record.
    virtual bool CanPrint() const { return false; }
    virtual bool CanSave(bool* savesAsText = nullptr) const;
    virtual bool CanRecord() const { return false; }
    virtual void PrintView() {}
    virtual void SaveViewToFile() {}
    virtual void RecordViewToAvi() {}

    // The property sheet.
    virtual void HidePropertySheet() {}
    virtual void ShowPropertySheet(bool /*restore*/) {}
    virtual void ShowProperties(bool /*switchModeOn*/, int /*page*/, bool /*restore*/) {}

    virtual void CopyCurrentItem() {}

    // The horizon mask of the observer the view is centred on; false when the
    // view is not centred on an observer or the observer has no mask.
    virtual bool GetCenterObserverHorizonMask(CSharedPtr<HorizonMask>& /*mask*/) const { return false; }

    // Menu commands reach the active view before the main frame. OnCommand
    // returns true when the view handled the command; UpdateCommand returns
    // true when the view decides the command's state.
    virtual bool OnCommand(int /*commandId*/) { return false; }
    virtual bool UpdateCommand(int /*commandId*/, bool& /*enabled*/, bool& /*checked*/) const { return false; }

    // Set while the view's frame is in its move or size loop.
    void SetSizeMove(bool inSizeMove) { inSizeMove_ = inSizeMove; }
    bool IsInSizeMove() const { return inSizeMove_; }

protected:
    // Runs body on the worker thread; the worker-finished event is set when it
    // returns. The body watches StopEvent().
    void StartWorker(std::function<void()> body);
    // Called to refresh time controls after the offset changed.
    virtual void RefreshTimeControls() {}
    // The private messages every view handles; derived views extend
    // OnPrivateMessage and call the base for what they do not handle.
    virtual bool OnPrivateMessage(PrivateMessageEvent& message);
    virtual void OnGPDataChanged() { RequestRecalc(); }
    virtual void OnGlobalOffsetChanged() { RequestRecalc(); }
    virtual void OnTimeChange() { RequestRecalc(); }
    void customEvent(QEvent* event) override;

private:
    QString name_;
    int32_t viewId_ = 0;
    ViewPlacement placement_;
    bool paused_ = false;
    double pausedJulianDate_ = 0.0;
    int32_t speedIndex_ = 0;
    double timeOffset_ = 0.0;
    ViewOffsetUnit timeOffsetUnit_ = ViewOffsetUnit::Minutes;
    bool inSizeMove_ = false;

    ViewEvent recalcEvent_{ViewEvent::Reset::Auto, true};
    ViewEvent workerFinishedEvent_{ViewEvent::Reset::Manual, false};
    ViewEvent stopEvent_{ViewEvent::Reset::Manual, false};
    ViewEvent jobIdleEvent_{ViewEvent::Reset::Manual, true};
    mutable std::recursive_mutex instanceGroupLock_;
    std::thread worker_;
    OwnedMessageTarget target_{this};
};
