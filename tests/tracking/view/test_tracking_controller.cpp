// The tracking controller without a widget, on a fake of its owner: TRACK|OFF
// and the rotor apply's retry on the owner's timers, the Track toggle, the
// elements each kind of object sends, tracking that stops when the view lets
// the object go, the plug-in's setup, time and offset from the owner, the
// rotor page's fill, the TRACKING_STATUS values at the committed date, the decision's command and
// status lines, the preposition throttle and the rotor log on the owner's
// clock, and the exit PARK after the first commit only.
#include "FakeTrackingControllerOwner.h"
#include "satellite_test_support.h"

#include "model/core/Formatting.h"
#include "model/instances/CachedRange.h"
#include "model/observers/HorizonMask.h"
#include "model/search/PassSearch.h"
#include "tracking/PointingDecision.h"
#include "tracking/RotorLog.h"
#include "tracking/view/TrackingController.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr CLSID kControllerTestClass{0x71717171, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr CLSID kControllerTestOtherClass{0x72727272, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
const ObjectId kControllerTestMoon = MakeSPICEBodyId(301);

// The rotor page as the host drives it: a class chosen, the object it shows,
// the object it holds as applied, and the fills it went through.
class ControllerTestPage final : public RotorPageLink {
public:
    void SetLoading(bool loading) override { fills += loading ? 1 : 0; }
    bool SelectRotorControl(const CLSID& clsid) override
    {
        selected = clsid;
        return true;
    }
    HRESULT GetSelectedClsid(CLSID& clsid) override
    {
        clsid = selected;
        return selected == GUID_NULL ? E_FAIL : S_OK;
    }
    IRotorControl* CommitSelection() override { return shown.Detach(); }
    void SetAppliedRotorControl(IRotorControl* plugin, const CLSID&) override
    {
        applied = ComPtr<IRotorControl>(plugin);
        ++appliedSets;
    }
    IRotorControl* AppliedObject() const override { return applied.Get(); }

    CLSID selected = GUID_NULL;
    ComPtr<IRotorControl> shown;
    ComPtr<IRotorControl> applied;
    int appliedSets = 0;
    int fills = 0;
};

// Another thread holds the tracking lock, as the worker does during a slow
// rotor call, until Release() (or the end of the scope).
class ControllerTestLockHolder {
public:
    explicit ControllerTestLockHolder(RotorHost& host)
    {
        gate_.Hold();
        thread_ = std::thread([this, &host] {
            std::lock_guard lock(host.TrackingLock());
            gate_.Pass();
        });
    }
    ~ControllerTestLockHolder() { Release(); }
    ControllerTestLockHolder(const ControllerTestLockHolder&) = delete;
    ControllerTestLockHolder& operator=(const ControllerTestLockHolder&) = delete;

    // True once the other thread holds the lock.
    bool Holding() { return gate_.WaitForCaller(std::chrono::seconds(30)); }
    void Release()
    {
        gate_.Open();
        if (thread_.joinable())
            thread_.join();
    }

private:
    RotorCallGate gate_;
    std::thread thread_;
};

class TrackingControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        satellite_ = satellite_test::MakeSatellite("ISS-LIKE");
        ASSERT_TRUE(satellite_);
        iss_ = MakeSatelliteId(satellite_->GetCatalogNumber());
        owner_.AddSatellite(*satellite_, "ISS-LIKE");
        owner_.bodies.insert(kControllerTestMoon);
        owner_.names[kControllerTestMoon] = "Moon";
        observer_ = satellite_test::Observer(8.5, 47.4, 500.0);
        owner_.center = observer_;
        PassInformation info;
        ASSERT_TRUE(PassSearch(*satellite_).FindPassFrom(observer_, satellite_test::kEpoch, info, false, {}));
        pass_ = PassSummaryFrom(info);
        ASSERT_TRUE(pass_.valid);
    }
    void TearDown() override
    {
        if (plugin_) {
            controller_.Host().AttachRotorControl(nullptr, GUID_NULL);
            plugin_->Release();
        }
    }

    // The recording plug-in attached; the test keeps a reference.
    FakeRotorPlugin& Attach()
    {
        plugin_ = FakeRotorPlugin::Make();
        plugin_->AddRef();
        controller_.Host().AttachRotorControl(plugin_, kControllerTestClass);
        plugin_->ClearCalls();
        return *plugin_;
    }
    // The plug-in's calls that begin with `prefix`.
    std::vector<std::string> Calls(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& call : plugin_->Calls())
            if (call.rfind(prefix, 0) == 0)
                found.push_back(call);
        return found;
    }
    std::string SatelliteTle() const
    {
        return "SetTLE ISS-LIKE|" + satellite_->FormatTwoLineElements(1) + "|" + satellite_->FormatTwoLineElements(2);
    }
    // What the view's worker commits at jd, with the owner's centre.
    TrackingCommit CommitAt(double jd, const TrackingSettings& settings = {})
    {
        TrackingCommit state;
        state.settings = settings;
        state.julianDate = jd;
        state.centerValid = true;
        state.center = observer_;
        state.viewName = owner_.viewName;
        return state;
    }
    // One update as the view's worker makes it: the commit, then the
    // decision with the tracked object when the snapshot holds it.
    void Update(TrackingCommit state)
    {
        controller_.Commit(state);
        const TrackingCommit committed = controller_.Committed();
        const ViewObjectSnapshot snapshot = owner_.Snapshot();
        const bool held = FindSnapshotEntry(snapshot.satellites, committed.tracked) ||
                          FindSnapshotEntry(snapshot.bodies, committed.tracked);
        controller_.Decide(committed, held ? committed.tracked : kNoObjectId, snapshot);
    }
    double MidPass() const { return (pass_.aos + pass_.los) / 2; }
    // The status at mid-pass from `center` behind a flat mask of `wallDeg`
    // committed with the view's state; false when there is none.
    bool StatusBehindFlatMask(float wallDeg, const GeodeticPosition& center, TrackingStatusValues& values)
    {
        CSharedPtr<HorizonMask> mask(new HorizonMask(&owner_.observers, {{0.0f, wallDeg}, {360.0f, wallDeg}}));
        EXPECT_TRUE(mask->RebuildRegion());
        TrackingCommit state = CommitAt(MidPass());
        state.center = center;
        state.mask = mask;
        state.hasMask = true;
        mask->GetEntries(state.maskEntries);
        Update(state);
        return controller_.GetTrackingStatus(values);
    }

    FakeTrackingControllerOwner owner_;
    FakeRotorFactory factory_;
    TrackingController controller_{owner_, &factory_};
    FakeRotorPlugin* plugin_ = nullptr;
    CSharedPtr<Satellite> satellite_;
    ObjectId iss_ = kNoObjectId;
    GeodeticPosition observer_;
    PassSummary pass_;
};

// ---- The tracked object --------------------------------------------------------------------

TEST_F(TrackingControllerTest, TrackOffWaitsForItsTimerAndANewObjectCancelsIt)
{
    controller_.Track(iss_);
    controller_.ArmTrackingOff();
    const FakeTrackingControllerOwner::Timer armed = owner_.TimerState(TrackingTimer::TrackingOff);
    EXPECT_TRUE(armed.running);
    EXPECT_EQ(armed.delay, std::chrono::milliseconds(IDT_TRACKING_OFF_MS));
    EXPECT_EQ(controller_.Host().TrackedObject(), iss_) << "not at once";

    // A name before the delay ends cancels the OFF.
    controller_.Track(kControllerTestMoon);
    EXPECT_FALSE(owner_.Running(TrackingTimer::TrackingOff));
    EXPECT_EQ(controller_.Host().TrackedObject(), kControllerTestMoon);

    // Armed again, the delay restarts and its end stops tracking with a new update.
    controller_.ArmTrackingOff();
    controller_.ArmTrackingOff();
    EXPECT_EQ(owner_.TimerState(TrackingTimer::TrackingOff).starts, 3);
    const int before = owner_.recalculations;
    controller_.OnTimer(TrackingTimer::TrackingOff);
    EXPECT_EQ(controller_.Host().TrackedObject(), kNoObjectId);
    EXPECT_EQ(owner_.recalculations, before + 1);
}

// New element sets and the rotor page's setup resend the tracked object to
// the plug-in, but are no choice of what to track: the OFF still ends
// tracking, the rotor is no longer commanded and the document keeps no
// object. A choice (a TRACK with a name, the Track command) calls it off.
TEST_F(TrackingControllerTest, OnlyAChoiceOfWhatToTrackCallsOffAWaitingOff)
{
    FakeRotorPlugin& plugin = Attach();
    TrackingSettings settings;
    settings.parkWhenNotTracking = 0;
    ControllerTestPage page;
    page.selected = kControllerTestClass;
    const struct {
        const char* what;
        std::function<void()> resend;
    } resends[] = {
        {"new element sets", [&] { controller_.OnGPDataChanged(); }},
        {"the rotor page applied", [&] { controller_.ApplyRotorPage(page); }},
    };
    for (const auto& r : resends) {
        SCOPED_TRACE(r.what);
        controller_.Track(iss_);
        Update(CommitAt(MidPass(), settings));
        controller_.ArmTrackingOff();
        plugin.ClearCalls();
        r.resend();
        EXPECT_EQ(Calls("SetTLE"), std::vector<std::string>{SatelliteTle()}) << "the plug-in still gets them";
        EXPECT_TRUE(owner_.Running(TrackingTimer::TrackingOff));
        EXPECT_EQ(controller_.Host().TrackedObject(), iss_) << "tracked until the delay ends";
        EXPECT_EQ(controller_.DocumentTrackedObject(), kNoObjectId);

        // The delay ends, as the owner's timer runs out only while it runs.
        if (owner_.Running(TrackingTimer::TrackingOff))
            controller_.OnTimer(TrackingTimer::TrackingOff);
        EXPECT_EQ(controller_.Host().TrackedObject(), kNoObjectId);
        const size_t commands = plugin.Commands().size();
        Update(CommitAt(MidPass() + 30.0 / 86400.0, settings));
        EXPECT_EQ(plugin.Commands().size(), commands) << "the rotor is no longer driven";
        EXPECT_EQ(controller_.DocumentTrackedObject(), kNoObjectId);
    }

    const struct {
        const char* what;
        std::function<void()> choose;
        ObjectId tracked;
    } choices[] = {
        {"TRACK with the tracked object's name", [&] { controller_.Track(iss_); }, iss_},
        {"TRACK with another name", [&] { controller_.Track(kControllerTestMoon); }, kControllerTestMoon},
        {"Track on another object", [&] { controller_.ToggleTrack(kControllerTestMoon); }, kControllerTestMoon},
        {"Track on the tracked object", [&] { controller_.ToggleTrack(iss_); }, kNoObjectId},
    };
    for (const auto& c : choices) {
        SCOPED_TRACE(c.what);
        controller_.Track(iss_);
        controller_.ArmTrackingOff();
        controller_.OnGPDataChanged();
        c.choose();
        EXPECT_FALSE(owner_.Running(TrackingTimer::TrackingOff));
        EXPECT_EQ(controller_.Host().TrackedObject(), c.tracked);
        EXPECT_EQ(controller_.DocumentTrackedObject(), c.tracked);
    }
}

TEST_F(TrackingControllerTest, TheTrackCommandTracksTheCurrentObjectOrStops)
{
    const ObjectId other = MakeSatelliteId(90001);
    struct Case {
        const char* what;
        ObjectId trackedBefore, current, trackedAfter;
        bool update;
    } const cases[] = {
        {"no current object", iss_, kNoObjectId, iss_, false},
        {"nothing tracked", kNoObjectId, iss_, iss_, true},
        {"the tracked one again", iss_, iss_, kNoObjectId, true},
        {"another object", iss_, other, other, true},
        {"a body", iss_, kControllerTestMoon, kControllerTestMoon, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        controller_.SendTrackedObjectTLE(c.trackedBefore);
        const int before = owner_.recalculations;
        controller_.ToggleTrack(c.current);
        EXPECT_EQ(controller_.Host().TrackedObject(), c.trackedAfter);
        EXPECT_EQ(owner_.recalculations, before + (c.update ? 1 : 0));
    }
}

TEST_F(TrackingControllerTest, EachKindOfObjectSendsItsOwnElements)
{
    FakeRotorPlugin& plugin = Attach();
    struct Case {
        const char* what;
        ObjectId id;
        std::optional<std::string> sent; // none: no SetTLE
    } const cases[] = {
        {"a held satellite: its name and two lines", iss_, SatelliteTle()},
        {"a held body: its name and no lines", kControllerTestMoon, "SetTLE Moon||"},
        {"a satellite the view does not hold", MakeSatelliteId(90001), std::nullopt},
        {"a body the view does not hold", MakeSPICEBodyId(499), std::nullopt},
        {"nothing", kNoObjectId, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plugin.ClearCalls();
        controller_.SendTrackedObjectTLE(c.id);
        EXPECT_EQ(controller_.Host().TrackedObject(), c.id) << "tracked at once, held or not";
        const std::vector<std::string> sent = Calls("SetTLE");
        if (c.sent)
            EXPECT_EQ(sent, std::vector<std::string>{*c.sent});
        else
            EXPECT_TRUE(sent.empty()) << sent.front();
    }
}

TEST_F(TrackingControllerTest, AnObjectTheViewLetsGoStopsTrackingWhenAskedFor)
{
    FakeRotorPlugin& plugin = Attach();
    controller_.Track(iss_);
    EXPECT_EQ(controller_.ResolveTrackedObject(), iss_);
    // New element sets go to the plug-in while the view holds the object.
    plugin.ClearCalls();
    controller_.OnGPDataChanged();
    EXPECT_EQ(Calls("SetTLE"), std::vector<std::string>{SatelliteTle()});

    owner_.RemoveObject(iss_);
    plugin.ClearCalls();
    controller_.OnGPDataChanged();
    EXPECT_TRUE(plugin.Calls().empty());
    EXPECT_EQ(controller_.Host().TrackedObject(), iss_) << "new elements alone do not stop tracking";
    const int before = owner_.recalculations;
    EXPECT_EQ(controller_.ResolveTrackedObject(), kNoObjectId);
    EXPECT_EQ(controller_.Host().TrackedObject(), kNoObjectId);
    EXPECT_EQ(owner_.recalculations, before + 1);
    EXPECT_EQ(controller_.ResolveTrackedObject(), kNoObjectId);
}

// ---- The plug-in -------------------------------------------------------------------------------

TEST_F(TrackingControllerTest, TheDocumentsPluginGetsTheSetupFromTheOwner)
{
    factory_.Register("Skyvane.RotorControl.ControllerTest", kControllerTestClass);
    FakeRotorPlugin* plugin = FakeRotorPlugin::Make();
    plugin->AddRef(); // the test's own
    factory_.Prepare(kControllerTestClass, plugin);
    owner_.timeOffsetSeconds = 5400;
    owner_.clock.utc = 1709820201;
    owner_.edited.parkAzimuthDegrees = 170;
    owner_.edited.parkElevationDegrees = 80;
    owner_.edited.azimuthOffsetDegrees = 1.5;
    owner_.edited.elevationOffsetDegrees = -0.5;
    owner_.edited.presetElevationDegrees = 7;
    pugi::xml_document doc;
    pugi::xml_node element = doc.append_child("ViewTracking");
    element.append_child("RotorSettings").append_attribute("ROTOR_PROGID") = "Skyvane.RotorControl.ControllerTest";

    controller_.RestoreTrackedObject(iss_);
    controller_.LoadRotorSettings(element, nullptr);
    std::vector<std::string> setup;
    for (const std::string& call : plugin->Calls())
        if (call.rfind("Set", 0) == 0 && call.rfind("SetProperty", 0) != 0 && call.rfind("SetInterface", 0) != 0)
            setup.push_back(call);
    const std::vector<std::string> want = {
        SatelliteTle(),
        "SetControllerLocation " + std::to_string(observer_.GetLongitudeDeg()) + " " +
            std::to_string(observer_.GetLatitudeDeg()) + " " + std::to_string(observer_.GetAltitude()),
        "SetTimeOffset 5400.000000",
        "SetControllerTime 1709820201.000000",
        "SetParkPosition 170.000000 80.000000",
        "SetPositionOffset 1.500000 -0.500000",
        "SetMinimumElevation 7.000000",
    };
    EXPECT_EQ(setup, want);
    controller_.Host().AttachRotorControl(nullptr, GUID_NULL);
    plugin->Release();
}

TEST_F(TrackingControllerTest, TimeAndOffsetFollowTheOwner)
{
    Attach();
    struct Case {
        double offsetSeconds;
        std::int64_t utc;
        const char* offsetCall;
        const char* timeCall;
    } const cases[] = {
        {0, 1709820201, "SetTimeOffset 0.000000", "SetControllerTime 1709820201.000000"},
        {-86400, 1709820202, "SetTimeOffset -86400.000000", "SetControllerTime 1709820202.000000"},
        // A clock before 1970 sends 0 rather than a wrapped number.
        {3600.5, -5, "SetTimeOffset 3600.500000", "SetControllerTime 0.000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offsetCall);
        owner_.timeOffsetSeconds = c.offsetSeconds;
        owner_.clock.utc = c.utc;
        plugin_->ClearCalls();
        controller_.SendTimeOffset();
        controller_.SendControllerTime();
        EXPECT_EQ(plugin_->Calls(), (std::vector<std::string>{c.offsetCall, c.timeCall}));
    }
}

// A page built again holds no applied object: the fill gives it the view's
// plug-in, so that it edits that one; a page that holds it keeps it. While an
// apply waits for the tracking lock, the page keeps the choice it is about to
// apply and is not filled.
TEST_F(TrackingControllerTest, TheRotorPageIsFilledWithTheViewsPluginUnlessAnApplyWaits)
{
    FakeRotorPlugin& plugin = Attach();
    ControllerTestPage page;
    controller_.FillRotorPage(page);
    EXPECT_EQ(page.fills, 1);
    EXPECT_EQ(page.selected, kControllerTestClass);
    EXPECT_EQ(page.AppliedObject(), static_cast<IRotorControl*>(&plugin));
    EXPECT_EQ(page.appliedSets, 1);
    controller_.FillRotorPage(page);
    EXPECT_EQ(page.fills, 2);
    EXPECT_EQ(page.appliedSets, 1) << "the page holds the view's plug-in already";

    page.selected = kControllerTestOtherClass;
    page.shown = ComPtr<IRotorControl>::Adopt(FakeRotorPlugin::Make());
    ControllerTestLockHolder call(controller_.Host());
    ASSERT_TRUE(call.Holding());
    controller_.ApplyRotorPage(page);
    ASSERT_TRUE(controller_.IsRotorApplyPending());
    ControllerTestPage rebuilt;
    controller_.FillRotorPage(rebuilt);
    controller_.FillRotorPage(page);
    EXPECT_EQ(rebuilt.fills, 0);
    EXPECT_EQ(page.fills, 2);
    EXPECT_EQ(page.selected, kControllerTestOtherClass) << "the choice about to be applied stays";
    call.Release();
    controller_.OnTimer(TrackingTimer::RotorApplyRetry);
    ASSERT_FALSE(controller_.IsRotorApplyPending());
}

// A rotor call holding the tracking lock holds the apply, not the caller:
// the choice waits on the owner's retry timer and is exchanged at the first
// run out after the lock is free; closing drops a choice still waiting.
TEST_F(TrackingControllerTest, TheRotorApplyRetriesOnItsTimerWhileTheLockIsHeld)
{
    for (const bool closeFirst : {false, true}) {
        SCOPED_TRACE(closeFirst ? "closed while waiting" : "applied once free");
        Attach();
        ControllerTestPage page;
        page.selected = kControllerTestOtherClass;
        FakeRotorPlugin* chosen = FakeRotorPlugin::Make();
        page.shown = ComPtr<IRotorControl>::Adopt(chosen);

        ControllerTestLockHolder call(controller_.Host());
        ASSERT_TRUE(call.Holding());
        controller_.ApplyRotorPage(page);
        EXPECT_TRUE(controller_.IsRotorApplyPending());
        const FakeTrackingControllerOwner::Timer retry = owner_.TimerState(TrackingTimer::RotorApplyRetry);
        EXPECT_TRUE(retry.running);
        EXPECT_EQ(retry.delay, std::chrono::milliseconds(TrackingController::kRotorApplyRetryMs));
        // Run out while the call still holds the lock: started again.
        controller_.OnTimer(TrackingTimer::RotorApplyRetry);
        EXPECT_TRUE(controller_.IsRotorApplyPending());
        EXPECT_EQ(owner_.TimerState(TrackingTimer::RotorApplyRetry).starts, retry.starts + 1);
        EXPECT_EQ(controller_.Host().AttachedClsid(), kControllerTestClass) << "no exchange during the call";
        call.Release();

        if (closeFirst)
            controller_.BeginClose();
        else
            controller_.OnTimer(TrackingTimer::RotorApplyRetry);
        EXPECT_FALSE(controller_.IsRotorApplyPending());
        EXPECT_FALSE(owner_.Running(TrackingTimer::RotorApplyRetry));
        // A run out already on its way changes nothing more.
        controller_.OnTimer(TrackingTimer::RotorApplyRetry);
        if (closeFirst) {
            EXPECT_EQ(controller_.Host().AttachedClsid(), kControllerTestClass);
        } else {
            EXPECT_EQ(controller_.Host().AttachedClsid(), kControllerTestOtherClass);
            EXPECT_EQ(controller_.Host().Plugin().Get(), static_cast<IRotorControl*>(chosen));
        }
        TearDown();
        plugin_ = nullptr;
    }
}

// ---- The worker --------------------------------------------------------------------------------

TEST_F(TrackingControllerTest, TheStatusIsTheEnginesValuesAtTheCommittedDate)
{
    FakeRotorPlugin& plugin = Attach();
    TrackingStatusValues values;
    EXPECT_FALSE(controller_.GetTrackingStatus(values)) << "before any update";
    controller_.SendTrackedObjectTLE(kControllerTestMoon);
    controller_.Commit(CommitAt(MidPass()));
    controller_.Decide(controller_.Committed(), kControllerTestMoon, owner_.Snapshot());
    EXPECT_FALSE(controller_.GetTrackingStatus(values)) << "a body has no status";

    for (const int without : {0, 1}) {
        SCOPED_TRACE(without);
        TrackingSettings settings;
        settings.azimuthOffsetDegrees = 5;
        settings.reportWithoutOffsets = without;
        controller_.SendTrackedObjectTLE(iss_);
        controller_.Host().Positions().Reset();
        Update(CommitAt(MidPass(), settings));
        ASSERT_FALSE(plugin.Commands().empty());
        controller_.Host().RecordReportedPosition(123.5, 45.25, 0, 0);
        ASSERT_TRUE(controller_.GetTrackingStatus(values));

        double el = 0, az = 0;
        GeodeticPosition position;
        ASSERT_TRUE(satellite_->GetLookAnglesAndPosition(MidPass(), observer_, el, az, position, false));
        RangeInformation range;
        ASSERT_TRUE(satellite_->GetRangeRate(MidPass(), observer_, range));
        EXPECT_EQ(values.id, iss_);
        EXPECT_EQ(values.julianDate, MidPass());
        EXPECT_EQ(values.azimuth, az);
        EXPECT_EQ(values.elevation, el);
        EXPECT_EQ(values.rangeKm, range.rangeKm);
        EXPECT_EQ(values.rangeRateKmPerSec, range.rangeRateKmPerSec);
        EXPECT_EQ(values.longitude, position.GetLongitudeDeg());
        EXPECT_EQ(values.latitude, position.GetLatitudeDeg());
        EXPECT_EQ(values.altitudeKm, position.GetAltitudeKm());
        const FakeRotorPlugin::Command sent = plugin.Commands().back();
        EXPECT_NEAR(std::remainder(sent.azimuth - values.commandedAzimuth - (without ? 5 : 0), 360.0), 0, 1e-9);
        EXPECT_NEAR(values.commandedElevation, sent.elevation, 1e-9);
        EXPECT_EQ(values.reportedAzimuth, 123.5);
        EXPECT_EQ(values.reportedElevation, 45.25);
        EXPECT_FALSE(values.belowMask) << "no mask";
    }

    // The view lets the satellite go: no status, though the last update found it.
    owner_.RemoveObject(iss_);
    EXPECT_FALSE(controller_.GetTrackingStatus(values));
}

// Mid-pass the rotor falls silent: the status gives no reported position
// (as the antenna line, which says it does not answer), and the commanded
// fields keep the last command the rotor took, also while it refuses
// pointings. Its next position is reported again.
TEST_F(TrackingControllerTest, TheStatusOfASilentRotorHasNoPositionAndKeepsTheCommand)
{
    FakeRotorPlugin& plugin = Attach();
    controller_.SendTrackedObjectTLE(iss_);
    Update(CommitAt(MidPass()));
    ASSERT_FALSE(plugin.Commands().empty());
    const FakeRotorPlugin::Command taken = plugin.Commands().back();
    controller_.Host().RecordReportedPosition(123.5, 45.25, kRotorNoValue, kRotorNoValue);

    plugin.positionResult = E_FAIL;
    plugin.setPositionResult = E_FAIL;
    controller_.Host().PollRotorPosition();
    ASSERT_TRUE(controller_.Host().RotorSilent());
    EXPECT_NE(owner_.Posted().antenna.back().find("does not answer"), std::string::npos)
        << owner_.Posted().antenna.back();
    Update(CommitAt(MidPass() + 20.0 / 86400.0));
    TrackingStatusValues values;
    ASSERT_TRUE(controller_.GetTrackingStatus(values));
    EXPECT_EQ(values.reportedAzimuth, kNoAntennaPosition);
    EXPECT_EQ(values.reportedElevation, kNoAntennaPosition);
    EXPECT_NEAR(std::remainder(values.commandedAzimuth - taken.azimuth, 360.0), 0, 1e-9);
    EXPECT_NEAR(values.commandedElevation, taken.elevation, 1e-9);

    controller_.Host().RecordReportedPosition(124, 46, kRotorNoValue, kRotorNoValue);
    ASSERT_TRUE(controller_.GetTrackingStatus(values));
    EXPECT_EQ(values.reportedAzimuth, 124);
    EXPECT_EQ(values.reportedElevation, 46);
}

TEST_F(TrackingControllerTest, TheStatusTellsWhetherTheSatelliteIsBelowTheCommittedMask)
{
    double el = 0, az = 0;
    GeodeticPosition position;
    ASSERT_TRUE(satellite_->GetLookAnglesAndPosition(MidPass(), observer_, el, az, position, false));
    ASSERT_GT(el, 2);
    ASSERT_LT(el, 88);
    controller_.SendTrackedObjectTLE(iss_);
    struct Case {
        float wall;
        bool below;
    } const cases[] = {{static_cast<float>(el + 1), true}, {static_cast<float>(el - 1), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wall);
        TrackingStatusValues values;
        ASSERT_TRUE(StatusBehindFlatMask(c.wall, observer_, values));
        EXPECT_EQ(values.belowMask, c.below);
    }
    // A centre without a position: no status.
    TrackingCommit state = CommitAt(MidPass());
    state.centerValid = false;
    Update(state);
    TrackingStatusValues values;
    EXPECT_FALSE(controller_.GetTrackingStatus(values));
}

// Regression: a satellite within half an arc-minute of due north read as
// above every mask (its azimuth rounded to the arc-minute column 21600, which
// lies outside every region), where the pass search takes it as north. The
// centre is placed 5 degrees south of the satellite's ground point at mid-pass
// and moved east until the satellite lies just west of north.
TEST_F(TrackingControllerTest, TheStatusTakesASatelliteJustWestOfNorthAsNorth)
{
    GeodeticPosition below;
    ASSERT_TRUE(satellite_->GetGeodeticPosition(MidPass(), below));
    const auto lookFrom = [&](double eastDeg, double& el, double& az) {
        const GeodeticPosition centre =
            satellite_test::Observer(below.GetLongitudeDeg() + eastDeg, below.GetLatitudeDeg() - 5.0, 0.0);
        EXPECT_TRUE(satellite_->GetLookAngles(MidPass(), centre, el, az, false));
        return centre;
    };
    // West of north (a little under 360) once the centre lies east of the
    // ground point's meridian: bisected to 359.996 degrees.
    double lo = 0.0, hi = 0.5, el = 0.0, az = 0.0;
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2.0;
        lookFrom(mid, el, az);
        ((az > 180.0 ? 360.0 - az : -az) < 0.004 ? lo : hi) = mid;
    }
    const GeodeticPosition centre = lookFrom(lo, el, az);
    ASSERT_GT(az, 359.992);
    ASSERT_LT(az, 360.0);
    ASSERT_GT(el, 2.0);
    controller_.SendTrackedObjectTLE(iss_);
    TrackingStatusValues values;
    ASSERT_TRUE(StatusBehindFlatMask(static_cast<float>(el + 1), centre, values));
    EXPECT_NEAR(values.azimuth, az, 1e-9);
    EXPECT_TRUE(values.belowMask) << "azimuth " << values.azimuth << ", elevation " << values.elevation;
}

TEST_F(TrackingControllerTest, AnUpdateCommandsTheTrackedObjectAndPostsTheCommandLines)
{
    FakeRotorPlugin& plugin = Attach();
    EXPECT_EQ(owner_.Posted().antenna, std::vector<std::string>{"Antenna: no reply from the rotor"});
    controller_.SendTrackedObjectTLE(iss_);
    TrackingSettings settings;
    settings.parkWhenNotTracking = 0;
    Update(CommitAt(MidPass(), settings));
    const std::vector<FakeRotorPlugin::Command> commands = plugin.Commands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_TRUE(commands[0].reason == "TRACK" || commands[0].reason == "SLEW") << commands[0].reason;
    const std::vector<std::pair<std::string, std::string>> lines = owner_.Posted().commands;
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first.rfind("Azimuth (degrees): ", 0), 0u) << lines[0].first;
    EXPECT_EQ(lines[0].second.rfind("Elevation (degrees): ", 0), 0u) << lines[0].second;

    // Reports reach the antenna line.
    controller_.Host().RecordReportedPosition(123.4, 21.5, 0, 0);
    EXPECT_EQ(owner_.Posted().antenna.back(), "Antenna: El: 21.5 Az: 123.4 [+0.00, +0.00]");

    // Nothing tracked and no parking: nothing sent, the lines keep the last command.
    controller_.SendTrackedObjectTLE(kNoObjectId);
    Update(CommitAt(MidPass() + 30.0 / 86400.0, settings));
    EXPECT_EQ(plugin.Commands().size(), 1u);
    EXPECT_EQ(owner_.Posted().commands.size(), 1u);
}

// The throttle counts the owner's monotonic clock: a second PREPOSITION
// within a quarter of the preset minutes is held, one after it goes out.
TEST_F(TrackingControllerTest, PrepositionsAreThrottledOnTheOwnersClock)
{
    FakeRotorPlugin& plugin = Attach();
    controller_.SendTrackedObjectTLE(iss_);
    const double before = pass_.aos - 60.0 / 86400.0;
    // The update finds the pass the view's column cached.
    {
        CSharedPtr<SatelliteInstance> instance = owner_.HeldSatellite(iss_);
        CachedPassInformation cached;
        ASSERT_TRUE(instance->GetOrFindPass(*satellite_, observer_, before, false, CSharedPtr<HorizonMask>(), nullptr, cached));
    }
    TrackingSettings settings;
    settings.presetMinutes = 2;
    const auto prepositions = [&] {
        int n = 0;
        for (const FakeRotorPlugin::Command& command : plugin.Commands())
            n += command.reason == "PREPOSITION";
        return n;
    };
    struct Step {
        double advanceSeconds;
        int want;
    } const steps[] = {{0, 1}, {29, 1}, {2, 2}, {0, 2}, {31, 3}};
    for (const Step& step : steps) {
        SCOPED_TRACE(owner_.clock.seconds + step.advanceSeconds);
        owner_.clock.seconds += step.advanceSeconds;
        // The same target again would be held by the deadband alone.
        controller_.Host().Positions().Reset();
        Update(CommitAt(before, settings));
        EXPECT_EQ(prepositions(), step.want);
    }
}

// Reported positions go to the committed log file, dated by the owner's
// UTC clock; before the first commit there is none.
TEST_F(TrackingControllerTest, ReportedPositionsAreLoggedByTheOwnersClock)
{
    Attach();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string setting = folder.path().toStdString() + "/rotor.csv";
    owner_.clock.utc = 1709820201;
    controller_.Host().RecordReportedPosition(10.5, 20.25, 0, 0);
    const std::string file = RotorLogFileName(setting, owner_.clock.utc);
    EXPECT_FALSE(std::ifstream(file).good()) << "nothing committed yet";

    TrackingSettings settings;
    settings.logToFile = 1;
    settings.logFileName = setting;
    settings.parkWhenNotTracking = 0;
    Update(CommitAt(MidPass(), settings));
    controller_.Host().RecordReportedPosition(11.5, 21.25, 0, 0);
    std::ifstream in(file);
    ASSERT_TRUE(in.good()) << file;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // The file's heading, then the one report; CRLF line ends.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "2024-03-07 14:03:21,---,---,11.5,21.2,Reported,,,+0.00,+0.00\r");
}

// ---- Closing -----------------------------------------------------------------------------------

TEST_F(TrackingControllerTest, TheExitParkNeedsACommitThatAsksForIt)
{
    struct Case {
        const char* what;
        std::optional<int> parkWhenExiting; // none: no commit at all
        bool park;
    } const cases[] = {
        {"closed before the first update", std::nullopt, false},
        {"parking when exiting", 1, true},
        {"not parking when exiting", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeTrackingControllerOwner owner;
        owner.center = observer_;
        FakeRotorPlugin* plugin = FakeRotorPlugin::Make();
        plugin->AddRef();
        {
            TrackingController controller(owner, &factory_);
            controller.Host().AttachRotorControl(plugin, kControllerTestClass);
            if (c.parkWhenExiting) {
                TrackingSettings settings;
                settings.parkWhenNotTracking = 0;
                settings.parkWhenExiting = *c.parkWhenExiting;
                TrackingCommit state = CommitAt(MidPass(), settings);
                controller.Commit(state);
            }
            controller.BeginClose();
            controller.FinishClose();
            EXPECT_FALSE(controller.Host().Plugin()) << "the plug-in is let go";
        }
        const std::vector<FakeRotorPlugin::Command> commands = plugin->Commands();
        if (c.park) {
            ASSERT_EQ(commands.size(), 1u);
            EXPECT_EQ(commands[0].reason, "PARK");
            EXPECT_EQ(commands[0].azimuth, 180);
            EXPECT_EQ(commands[0].elevation, 90);
        } else {
            EXPECT_TRUE(commands.empty());
        }
        plugin->Release();
    }
}

} // namespace
