#pragma once
// A TrackingControllerOwner without a view, so that the controller's tests
// need no widget: a settings lock of its own, the pointing tests' manual
// clock, timers that only record (the test runs them out through the
// controller's OnTimer), the satellites of a real instance group plus bodies
// by id, names the test gives, the edited centre and settings the test sets,
// and a receiver that keeps what is posted to the target.

#include "CommanderHarness.h"

#include "tracking/view/TrackingControllerOwner.h"
#include "ui/AppMessages.h"
#include "views/framework/worker/ViewObjects.h"
#include "model/observers/ObserverRegistry.h"

#include <QCoreApplication>
#include <QObject>

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

// Keeps the status lines posted to it: the antenna line and the two command lines.
class TrackingPostedLines final : public QObject {
public:
    std::vector<std::string> antenna;
    std::vector<std::pair<std::string, std::string>> commands;

protected:
    void customEvent(QEvent* event) override
    {
        const PrivateMessageEvent* message = AsPrivateMessage(event);
        if (!message)
            return;
        if (message->Message() == UWM_TRACKING_STATUS_TEXT) {
            if (const auto* text = message->PayloadAs<std::string>())
                antenna.push_back(*text);
        } else if (message->Message() == UWM_TRACKING_POSITION_TEXT) {
            if (const auto* lines = message->PayloadAs<std::pair<std::string, std::string>>())
                commands.push_back(*lines);
        }
    }
};

class FakeTrackingControllerOwner final : public TrackingControllerOwner {
public:
    struct Timer {
        bool running = false;
        std::chrono::milliseconds delay{0};
        int starts = 0;
    };

    FakeTrackingControllerOwner() : groups(observers, nullptr) {}

    // ---- TrackingControllerOwner
    std::recursive_mutex& SettingsLock() const override { return settingsLock; }
    const TrackingClock& Clock() const override { return clock; }
    double TimeOffsetSeconds() const override { return timeOffsetSeconds; }
    void StartTimer(TrackingTimer timer, std::chrono::milliseconds delay) override
    {
        std::lock_guard lock(timerMutex_);
        Timer& state = timers_[timer];
        state.running = true;
        state.delay = delay;
        ++state.starts;
    }
    void StopTimer(TrackingTimer timer) override
    {
        std::lock_guard lock(timerMutex_);
        timers_[timer].running = false;
    }
    bool HoldsObject(ObjectId id) const override
    {
        std::lock_guard lock(groupLock);
        if (IsSatelliteId(id))
            return groups.Satellites().Contains(GetIdIndex(id));
        return IsSPICEBodyId(id) && bodies.count(id) != 0;
    }
    CSharedPtr<SatelliteInstance> HeldSatellite(ObjectId id) const override
    {
        std::lock_guard lock(groupLock);
        return groups.Satellites().Lookup(id);
    }
    std::string ObjectName(ObjectId id) const override
    {
        const auto it = names.find(id);
        return it == names.end() ? std::string() : it->second;
    }
    std::string ViewName() const override { return viewName; }
    bool EditedCenterPosition(GeodeticPosition& position) const override
    {
        if (center)
            position = *center;
        return center.has_value();
    }
    TrackingSettings EditedSettings() const override { return edited; }
    const MessageTargetPtr& Target() const override { return target_.Get(); }
    void RequestRecalc() override { ++recalculations; }

    // ---- For the tests
    Timer TimerState(TrackingTimer timer)
    {
        std::lock_guard lock(timerMutex_);
        return timers_[timer];
    }
    bool Running(TrackingTimer timer) { return TimerState(timer).running; }
    void AddSatellite(Satellite& satellite, const std::string& name)
    {
        std::lock_guard lock(groupLock);
        groups.Satellites().AddSatellite(satellite.GetCatalogNumber(), &satellite);
        names[MakeSatelliteId(satellite.GetCatalogNumber())] = name;
    }
    void RemoveObject(ObjectId id)
    {
        std::lock_guard lock(groupLock);
        groups.Remove(id);
        bodies.erase(id);
    }
    ViewObjectSnapshot Snapshot()
    {
        std::lock_guard lock(groupLock);
        return groups.TakeSnapshot();
    }
    // What was posted so far.
    TrackingPostedLines& Posted()
    {
        QCoreApplication::sendPostedEvents(&posted_);
        return posted_;
    }

    mutable std::recursive_mutex settingsLock;
    mutable std::recursive_mutex groupLock;
    ManualClock clock;
    double timeOffsetSeconds = 0;
    ObserverRegistry observers;
    ViewObjectGroups groups;
    std::set<ObjectId> bodies;
    std::map<ObjectId, std::string> names;
    std::string viewName = "Antenna";
    std::optional<GeodeticPosition> center;
    TrackingSettings edited;
    std::atomic<int> recalculations{0};

private:
    std::mutex timerMutex_;
    std::map<TrackingTimer, Timer> timers_;
    TrackingPostedLines posted_;
    OwnedMessageTarget target_{&posted_};
};
