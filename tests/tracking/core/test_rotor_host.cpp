// The tracking host with an in-process recording plug-in: attaching, the
// document's RotorSettings, the setup, reported positions and bad replies.

#include "FakeRotorPlugin.h"
#include "RecordingTrackingSink.h"

#include "tracking/RotorHost.h"
#include "tracking/RotorSettingsElement.h"

#include "model/core/Xml.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Drives a RotorHost directly and compares what reaches its three neighbours: the plug-in, the
// sink and the rotor page. The fake plug-in writes down each call as text, so most checks are on
// whole lists of strings and catch a missing, extra or misplaced call alike. Attaching hands one
// reference to the host. A test that still reads the plug-in after detaching it therefore adds a
// reference of its own first and releases it at the end.
constexpr CLSID kFakeClass{0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr CLSID kOtherClass{0x44444444, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr char kFakeProgId[] = "Skyvane.RotorControl.Fake";

// Rotor page without a user interface. A test sets what the user would have chosen (selected,
// listed, shown); the host fills in applied and appliedClsid, and the calls list keeps the order
// of loading, selecting and committing.
class RecordingPage final : public RotorPageLink {
public:
    void SetLoading(bool loading) override { calls.push_back(loading ? "loading" : "loaded"); }
    bool SelectRotorControl(const CLSID& clsid) override
    {
        calls.push_back("select " + GuidToString(clsid));
        // Choosing no rotor succeeds whatever the list holds; any other class is found only while
        // listed is true.
        return clsid == GUID_NULL || listed;
    }
    HRESULT GetSelectedClsid(CLSID& clsid) override
    {
        clsid = selected;
        // No selection is told by a failure code as well as by the null class, so the host must
        // cope with E_FAIL as an ordinary answer here.
        return selected == GUID_NULL ? E_FAIL : S_OK;
    }
    IRotorControl* CommitSelection() override
    {
        calls.push_back("commit");
        // Detach passes the page's reference to the caller and empties shown, so a second commit
        // without a new object returns null.
        return shown.Detach();
    }
    void SetAppliedRotorControl(IRotorControl* plugin, const CLSID& clsid) override
    {
        applied = ComPtr<IRotorControl>(plugin);
        appliedClsid = clsid;
    }
    IRotorControl* AppliedObject() const override { return applied.Get(); }

    std::vector<std::string> calls;
    bool listed = true;
    CLSID selected = GUID_NULL;
    ComPtr<IRotorControl> shown;
    ComPtr<IRotorControl> applied;
    CLSID appliedClsid = GUID_NULL;
};

struct HostFixture : ::testing::Test {
    // The ProgID has to be registered before a document is loaded, because the document names the
    // plug-in by ProgID and the host works with the class.
    HostFixture() { factory.Register(kFakeProgId, kFakeClass); }

    // Loads a "ViewTracking" element from its text.
    void Load(const std::string& xml)
    {
        ASSERT_TRUE(LoadXmlText(xml, document)) << xml;
        // The page is passed along so that a test can see which plug-in the host reports to it as
        // applied after loading.
        host.LoadRotorSettings(DocumentElement(document), &page);
    }
    // A prepared plug-in that the next document load creates.
    FakeRotorPlugin* Prepare(FakeRotorPlugin::Options options = {})
    {
        FakeRotorPlugin* plugin = FakeRotorPlugin::Make(std::move(options));
        // The object goes to the factory, and the test keeps a plain pointer without a reference
        // of its own. Use it only while the host still holds the plug-in.
        factory.Prepare(kFakeClass, plugin);
        return plugin;
    }

    RecordingTrackingSink sink;
    FakeRotorFactory factory;
    // Declared after the sink and the factory because it is built from both; members are destroyed
    // in reverse order, so the host goes before them.
    RotorHost host{sink, factory};
    RecordingPage page;
    pugi::xml_document document;
};

using RotorHostTest = HostFixture;

// The values all differ from one another, so two swapped arguments or two swapped calls show up in
// the recorded text. Changing a value here means changing ExampleSetupCalls() too.
TrackingSetup ExampleSetup()
{
    TrackingSetup setup;
    setup.tracked = {MakeSatelliteId(25544), TrackedObjectElements::Kind::Satellite, "ISS (ZARYA)", "1 25544U", "2 25544"};
    setup.longitudeDegrees = -1.5;
    setup.latitudeDegrees = 52.25;
    setup.altitudeMetres = 120;
    setup.timeOffsetSeconds = 3600;
    setup.unixSeconds = 1700000000;
    setup.settings.parkAzimuthDegrees = 170;
    setup.settings.parkElevationDegrees = 80;
    setup.settings.azimuthOffsetDegrees = 1.5;
    setup.settings.elevationOffsetDegrees = -0.5;
    setup.settings.presetElevationDegrees = 3;
    return setup;
}

// What a self-tracking controller receives for ExampleSetup(), in order.
std::vector<std::string> ExampleSetupCalls()
{
    return {
        "SetTLE ISS (ZARYA)|1 25544U|2 25544",
        "SetControllerLocation -1.500000 52.250000 120.000000",
        "SetTimeOffset 3600.000000",
        "SetControllerTime 1700000000.000000",
        "SetParkPosition 170.000000 80.000000",
        "SetPositionOffset 1.500000 -0.500000",
        "SetMinimumElevation 3.000000",
    };
}

} // namespace

TEST_F(RotorHostTest, AttachingTheSameObjectChangesNothing)
{
    FakeRotorPlugin* plugin = FakeRotorPlugin::Make();
    plugin->AddRef(); // the test's own
    host.AttachRotorControl(plugin, kFakeClass);
    plugin->AddRef();
    // The same object under another class: the host keeps the first class and does not call
    // SetInterface again, but it must still release the extra reference it was handed.
    host.AttachRotorControl(plugin, kOtherClass);
    EXPECT_EQ(host.AttachedClsid(), kFakeClass);
    EXPECT_EQ(plugin->Calls(), (std::vector<std::string>{"SetInterface object"}));
    host.AttachRotorControl(nullptr, GUID_NULL);
    EXPECT_EQ(plugin->Calls().back(), "SetInterface null");
    EXPECT_EQ(host.AttachedClsid(), GUID_NULL);
    // Traced: one from Make and two from AddRef make three; the two handed to the attaches are
    // gone after the detach, which leaves the test's own.
    EXPECT_EQ(plugin->References(), 1u) << "every reference the host took or was given is released";
    plugin->Release();
}

TEST_F(RotorHostTest, AnotherPluginGetsFeedbackOnlyAfterTheOldOneWasGivenNull)
{
    std::vector<std::string> order;
    FakeRotorPlugin* first = FakeRotorPlugin::Make();
    FakeRotorPlugin* second = FakeRotorPlugin::Make();
    first->AddRef();
    second->AddRef();
    host.AttachRotorControl(first, kFakeClass);
    // Held past the exchange on purpose, since a real plug-in may keep its reporter longer than it
    // should and use it late.
    const ComPtr<IMessageFeedback> oldReporter = first->Reporter();
    host.AttachRotorControl(second, kOtherClass);
    ASSERT_EQ(first->Calls(), (std::vector<std::string>{"SetInterface object", "SetInterface null"}));
    ASSERT_EQ(second->Calls(), (std::vector<std::string>{"SetInterface object"}));
    // A report through the withdrawn interface does nothing.
    oldReporter->ReportWarning(Bstr(u"late").Get());
    // The old reporter is still a live object, so the late call must be harmless and must not
    // appear as a message of the new plug-in.
    EXPECT_TRUE(sink.Reports().empty());
    second->Reporter()->ReportWarning(Bstr(u"now").Get());
    ASSERT_EQ(sink.Reports().size(), 1u);
    EXPECT_EQ(sink.Reports()[0].second, "now");
    host.AttachRotorControl(nullptr, GUID_NULL);
    first->Release();
    second->Release();
}

TEST_F(RotorHostTest, SetupInOrderAndOnlyWithTLETracking)
{
    FakeRotorPlugin::Options plain;
    // A plug-in without the tracking interface can still be attached, but it has no calls to
    // receive the setup, the time or the offset.
    plain.tracking = false;
    FakeRotorPlugin* withoutTracking = FakeRotorPlugin::Make(plain);
    withoutTracking->AddRef();
    host.AttachRotorControl(withoutTracking, kOtherClass);
    host.SendTrackingSetup(ExampleSetup());
    host.SendControllerTime(1);
    host.SendTimeOffset(2);
    // The three sends leave no trace beyond the attach itself.
    EXPECT_EQ(withoutTracking->Calls(), (std::vector<std::string>{"SetInterface object"}));
    // Gives up only the test's reference; the host's own keeps the object alive until the next
    // attach replaces it.
    withoutTracking->Release();

    FakeRotorPlugin* plugin = FakeRotorPlugin::Make();
    plugin->AddRef();
    host.AttachRotorControl(plugin, kFakeClass);
    // Drops the SetInterface entry, so the list below can be compared with the setup calls alone.
    plugin->ClearCalls();
    host.SendTrackingSetup(ExampleSetup());
    EXPECT_EQ(plugin->Calls(), ExampleSetupCalls());
    EXPECT_EQ(host.TrackedObject(), MakeSatelliteId(25544));

    plugin->ClearCalls();
    // The element lines x and y are there to be dropped: for a body the plug-in gets the name with
    // two empty lines, hence "SetTLE Moon||".
    TrackedObjectElements body{MakeSPICEBodyId(301), TrackedObjectElements::Kind::Body, "Moon", "x", "y"};
    host.SendTrackedObjectTLE(body);
    // An empty object sends nothing to the plug-in but clears the tracked object, as the two
    // checks below show together.
    host.SendTrackedObjectTLE({});
    EXPECT_EQ(plugin->Calls(), (std::vector<std::string>{"SetTLE Moon||"}));
    EXPECT_EQ(host.TrackedObject(), kNoObjectId);
    plugin->Release();
}

// A waiting TRACK|OFF is called off by a choice of what to track alone: the
// setup (after an apply of the rotor page) and new elements of the tracked
// object still reach the plug-in, and leave it to end tracking.
TEST_F(RotorHostTest, OnlyAChoiceOfWhatToTrackCallsOffAWaitingOff)
{
    FakeRotorPlugin* plugin = FakeRotorPlugin::Make();
    plugin->AddRef();
    host.AttachRotorControl(plugin, kFakeClass);
    const TrackedObjectElements iss = ExampleSetup().tracked;
    TrackedObjectElements newer = iss;
    newer.line1 = "1 25544U newer";
    const TrackedObjectElements moon{MakeSPICEBodyId(301), TrackedObjectElements::Kind::Body, "Moon", "", ""};
    const struct {
        const char* what;
        std::function<void()> send;
        int cancels;
        ObjectId tracked;
        const char* sent;
    } cases[] = {
        {"the setup", [&] { host.SendTrackingSetup(ExampleSetup()); }, 0, iss.id,
         "SetTLE ISS (ZARYA)|1 25544U|2 25544"},
        {"new elements of the tracked object", [&] { host.SendTrackedObjectTLE(newer); }, 0, iss.id,
         "SetTLE ISS (ZARYA)|1 25544U newer|2 25544"},
        {"another object chosen", [&] { host.ChooseTrackedObject(moon); }, 1, moon.id, "SetTLE Moon||"},
        {"the same object chosen again", [&] { host.ChooseTrackedObject(moon); }, 1, moon.id, "SetTLE Moon||"},
        {"a stop chosen", [&] { host.ChooseTrackedObject({}); }, 1, kNoObjectId, nullptr},
    };
    // The cases share one host and run in order: choosing the same object again needs the Moon
    // left by the case before, and the stop needs something to stop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        plugin->ClearCalls();
        // The sink counts cancels over the whole test, so each case looks at the difference it
        // made: 0 for sends, 1 for choices.
        const int before = sink.Cancels();
        c.send();
        EXPECT_EQ(sink.Cancels() - before, c.cancels);
        EXPECT_EQ(host.TrackedObject(), c.tracked);
        std::vector<std::string> sent;
        // The setup also sends location, times, park position and more; only the SetTLE entries
        // tell the cases apart. A null c.sent stands for no such call.
        for (const std::string& call : plugin->Calls())
            if (call.rfind("SetTLE", 0) == 0)
                sent.push_back(call);
        EXPECT_EQ(sent, c.sent ? std::vector<std::string>{c.sent} : std::vector<std::string>{});
    }
    host.AttachRotorControl(nullptr, GUID_NULL);
    plugin->Release();
}

// The worker polls a rotor that holds the call for seconds: the user
// interface's calls return at once (tracking stops at once too), reach the
// rotor in their order once the poll has returned, and the references can
// be read meanwhile.
TEST_F(RotorHostTest, CallsWhileTheWorkerWaitsForAHeldRotorAreQueuedNotWaitedFor)
{
    FakeRotorPlugin* plugin = FakeRotorPlugin::Make();
    plugin->AddRef();
    host.AttachRotorControl(plugin, kFakeClass);
    // Closed before the worker starts, so the position query is sure to stop inside the plug-in.
    plugin->positionGate.Hold();
    std::thread worker([&] {
        RotorHost::DecisionScope scope(host);
        host.PollRotorPosition();
    });
    // The calls below mean something only once the worker is inside the rotor; without this wait
    // they could run before the poll and go straight through.
    ASSERT_TRUE(plugin->positionGate.WaitForCaller(std::chrono::seconds(5)));
    plugin->ClearCalls();
    {
        // Bounds the wait at five seconds. Should a call below block on the rotor, the test
        // reports it through Fired() instead of leaving the reason unclear.
        GateWatchdog watchdog(plugin->positionGate, std::chrono::seconds(5));
        host.SendTrackedObjectTLE(ExampleSetup().tracked);
        host.SendControllerTime(5);
        host.SendTimeOffset(6);
        host.SendTrackingSetup(ExampleSetup());
        host.SendTrackedObjectTLE({});
        EXPECT_EQ(host.Plugin().Get(), static_cast<IRotorControl*>(plugin));
        EXPECT_EQ(host.AttachedClsid(), kFakeClass);
        EXPECT_TRUE(host.HasTLETracking());
        EXPECT_FALSE(watchdog.Fired()) << "a call waited for the held rotor";
        EXPECT_TRUE(plugin->positionGate.Held());
        EXPECT_TRUE(plugin->Calls().empty());
        // The queue counts sends, not plug-in calls: elements, time, offset and the setup make
        // four, though the setup alone becomes seven calls. The empty object adds none.
        EXPECT_EQ(host.PendingCalls(), 4u) << "stopping sends nothing";
        // The tracked object changes at once and does not wait for the queue, so tracking has
        // stopped while the rotor is still held.
        EXPECT_EQ(host.TrackedObject(), kNoObjectId);
        watchdog.Disarm();
        plugin->positionGate.Open();
    }
    worker.join();
    // Nobody sends anything after the gate opens, so the queue was emptied on the way out of the
    // worker's poll, before the thread ended.
    EXPECT_EQ(host.PendingCalls(), 0u);
    std::vector<std::string> expected{"SetTLE ISS (ZARYA)|1 25544U|2 25544", "SetControllerTime 5.000000",
                                      "SetTimeOffset 6.000000"};
    const std::vector<std::string> setup = ExampleSetupCalls();
    // Three single calls and then the seven of the setup, ten in all, in the order in which they
    // were sent.
    expected.insert(expected.end(), setup.begin(), setup.end());
    EXPECT_EQ(plugin->Calls(), expected);

    // Calls queued for a plug-in reach it before it is exchanged.
    plugin->ClearCalls();
    {
        std::lock_guard hold(host.TrackingLock());
        // The join is part of the test: if SendTimeOffset waited for the lock held by this thread,
        // it would never return.
        std::thread([&] { host.SendTimeOffset(8); }).join(); // queued: the lock is held here
        EXPECT_EQ(host.PendingCalls(), 1u);
    }
    // The lock is free again here, and the detach first delivers the waiting offset and then
    // withdraws the interface. The other order would call a plug-in that has already been given
    // null.
    host.AttachRotorControl(nullptr, GUID_NULL);
    EXPECT_EQ(plugin->Calls(), (std::vector<std::string>{"SetTimeOffset 8.000000", "SetInterface null"}));
    plugin->Release();
}

TEST_F(RotorHostTest, TargetPositionWithoutAzimuthChangesOnlyElevations)
{
    // Stands for a plug-in that controls elevation alone. The missing azimuth must leave the three
    // azimuth fields unset and not be stored as a position.
    host.RecordTargetPosition(kRotorNoValue, 30);
    const AntennaPositionMemory& p = host.Positions();
    EXPECT_EQ(p.commandedAzimuth.load(), kNoAntennaPosition);
    EXPECT_EQ(p.commandedAzimuthWithoutOffsets.load(), kNoAntennaPosition);
    EXPECT_EQ(p.previousTargetAzimuth.load(), kNoAntennaPosition);
    EXPECT_EQ(p.commandedElevation.load(), 30);
    EXPECT_EQ(p.commandedElevationWithoutOffsets.load(), 30);
    EXPECT_EQ(p.previousTargetElevation.load(), 30);
    // A target is what the antenna should do, not where it is, so the reported position stays
    // untouched.
    EXPECT_EQ(p.reportedElevation.load(), kNoAntennaPosition);
}

TEST_F(RotorHostTest, ReportedPositionsPostAndLogOnlyChanges)
{
    TrackingSettings committed;
    // Logging needs both this flag and a file name; the end of the test takes the name away and
    // keeps the flag.
    committed.logToFile = 1;
    host.SetReportLogging(committed);
    struct Step {
        double az, el, dAz, dEl;
        const char* text; // nullptr: no new post
    };
    // Azimuth 370.04 is brought into one turn as 10.04 and shown as 10.0. The brackets give
    // elevation difference first, then azimuth, and vanish when one of the two is missing. A NaN
    // azimuth is shown as dashes, like the missing value.
    const Step steps[] = {
        {370.04, 12.34, 0.5, -0.25, "Antenna: El: 12.3 Az: 10.0 [-0.25, +0.50]"},
        {370.04, 12.34, 0.5, -0.25, nullptr},
        {370.04, 12.34, 0.51, -0.25, "Antenna: El: 12.3 Az: 10.0 [-0.25, +0.51]"},
        {370.04, 12.34, kRotorNoValue, -0.25, "Antenna: El: 12.3 Az: 10.0"},
        {kRotorNoValue, -5, kRotorNoValue, kRotorNoValue, "Antenna: El: -5.0 Az: ---"},
        {std::numeric_limits<double>::quiet_NaN(), -5, 0, 0, "Antenna: El: -5.0 Az: --- [+0.00, +0.00]"},
    };
    std::vector<std::string> expected;
    for (const Step& s : steps) {
        host.RecordReportedPosition(s.az, s.el, s.dAz, s.dEl);
        if (s.text)
            expected.emplace_back(s.text);
        // Compared after each step, so a repeated post is caught at the report that caused it and
        // not just at the end.
        EXPECT_EQ(sink.AntennaTexts(), expected);
    }
    // The log follows the posts: the repeated second report adds no line, so six reports give five
    // lines.
    EXPECT_EQ(sink.LogLines().size(), expected.size());
    EXPECT_EQ(sink.LogLines()[0].azimuth, "10.0");
    EXPECT_EQ(sink.LogLines()[0].azimuthDifference, "+0.50");
    // The last report had no usable azimuth, and the stored one is cleared with it; the old 10
    // degrees must not pass for a current position.
    EXPECT_EQ(host.Positions().reportedAzimuth.load(), kNoAntennaPosition);
    EXPECT_EQ(host.Positions().reportedElevation.load(), -5);

    committed.logFileName.clear();
    host.SetReportLogging(committed);
    // A position not reported before, so it would be logged as a change; the missing file name is
    // what stops it.
    host.RecordReportedPosition(1, 2, kRotorNoValue, kRotorNoValue);
    EXPECT_EQ(sink.LogLines().size(), expected.size()) << "no log without a file name";
}

// What the antenna line and the message log say as a rotor is attached,
// answers, falls silent (a failing poll or a refused pointing), stays silent
// and answers again, and when it goes. Each step: the plug-in's answers, the
// new antenna line (nullptr: unchanged) and the new log line (nullptr: none).
TEST_F(RotorHostTest, TheAntennaLineSaysWhatTheRotorDoesAndSilenceIsSaidOnce)
{
    FakeRotorOptions options;
    // The COM5 in the texts below comes from this COMPORT property, which is the first in the list
    // and therefore index 0 for ChangeProperty later.
    options.properties = {{u"COMPORT", Variant::FromI4(5)}, {u"BAUD_RATE", Variant::FromUI4(600)}};
    FakeRotorPlugin* plugin = FakeRotorPlugin::Make(options);
    host.ShowRotorState();
    EXPECT_EQ(sink.AntennaTexts(), (std::vector<std::string>{"Antenna: no rotor"}));
    plugin->AddRef();
    host.AttachRotorControl(plugin, kFakeClass);
    // Attached but not heard from yet. This is a state of its own: no warning is logged, and the
    // rotor does not count as silent.
    EXPECT_EQ(sink.AntennaTexts().back(), "Antenna: no reply from the rotor");

    const std::string silent = "Antenna: Skyvane.RotorControl.Fake on COM5 does not answer";
    const std::string silentLine =
        "The rotor Skyvane.RotorControl.Fake on COM5 does not answer; tracking goes on as soon as it does.";
    const std::string answersLine = "The rotor Skyvane.RotorControl.Fake on COM5 answers again.";
    struct Step {
        HRESULT poll;
        HRESULT pointing; // S_OK: no refused pointing in this step
        double azimuth;
        const char* text;
        const char* line;
        bool silentAfter;
    };
    // The steps build on one another, since what is said depends on the state before. S_FALSE and
    // E_NOTIMPL are not failures and do not end a silence either; E_FAIL starts one and S_OK ends
    // it.
    const Step steps[] = {
        {S_FALSE, S_OK, 90, nullptr, nullptr, false},   // nothing known yet: no failure
        {E_NOTIMPL, S_OK, 90, nullptr, nullptr, false}, // a plug-in that polls nothing
        {S_OK, S_OK, 90, "Antenna: El: 45.0 Az: 90.0", nullptr, false},
        {E_FAIL, S_OK, 91, silent.c_str(), silentLine.c_str(), true},
        {E_FAIL, S_OK, 91, nullptr, nullptr, true},     // still silent: said once
        {S_FALSE, E_FAIL, 91, nullptr, nullptr, true},  // a refused pointing while silent
        {S_OK, S_OK, 92, "Antenna: El: 45.0 Az: 92.0", answersLine.c_str(), false},
        {S_FALSE, E_FAIL, 92, silent.c_str(), silentLine.c_str(), true}, // a refused pointing alone
        {S_OK, S_OK, 92, "Antenna: El: 45.0 Az: 92.0", answersLine.c_str(), false}, // the same position again
    };
    std::vector<std::string> texts = sink.AntennaTexts();
    std::vector<std::string> lines;
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message() << std::hex << s.poll << " " << s.pointing);
        // Set anew in each step, so the check at the end of the loop shows that neither a failure
        // nor an answer wipes the commanded position.
        host.Positions().commandedAzimuth = 10;
        if (s.pointing != S_OK)
            host.NoticeCommandFailure(s.pointing);
        plugin->positionResult = s.poll;
        plugin->positionAzimuth = s.azimuth;
        plugin->positionElevation = 45;
        host.PollRotorPosition();
        if (s.text)
            texts.emplace_back(s.text);
        if (s.line)
            lines.emplace_back(s.line);
        // The complete list is compared, so a line posted twice fails just as a wrong one does.
        EXPECT_EQ(sink.AntennaTexts(), texts);
        std::vector<std::string> logged;
        for (const auto& [severity, text] : sink.Reports())
            logged.push_back(text);
        EXPECT_EQ(logged, lines);
        EXPECT_EQ(host.RotorSilent(), s.silentAfter);
        if (s.silentAfter) {
            // Until a pointing is taken again (none here).
            EXPECT_TRUE(host.CommandedPositionStale()) << "the antenna may be anywhere";
        }
        EXPECT_EQ(host.Positions().commandedAzimuth.load(), 10) << "kept for the status replies";
    }
    // Falling silent is a warning, answering again is information.
    EXPECT_EQ(sink.Reports()[0].first, MessageSeverity::Warning);
    EXPECT_EQ(sink.Reports()[1].first, MessageSeverity::Information);

    // A port changed while the rotor is silent: the antenna line and the log
    // name the new port, once.
    plugin->positionResult = E_FAIL;
    host.PollRotorPosition();
    ASSERT_TRUE(host.RotorSilent());
    // Taken after the rotor has gone silent on COM5, so the one report expected below belongs to
    // the change of port.
    const std::size_t reportsBefore = sink.Reports().size();
    plugin->ChangeProperty(0, Variant::FromI4(7));
    host.PollRotorPosition();
    // The second poll finds the same port and the same failure and must add nothing.
    host.PollRotorPosition();
    EXPECT_EQ(sink.AntennaTexts().back(), "Antenna: Skyvane.RotorControl.Fake on COM7 does not answer");
    ASSERT_EQ(sink.Reports().size(), reportsBefore + 1);
    EXPECT_EQ(sink.Reports().back().second,
              "The rotor Skyvane.RotorControl.Fake on COM7 does not answer; tracking goes on as soon as it does.");
    // Applied on the rotor page: nothing heard yet on the new settings; the
    // next failure names the port.
    plugin->ChangeProperty(0, Variant::FromI4(8));
    page.selected = kFakeClass;
    // The selected class is the attached one, so the plug-in object stays and only its state
    // starts afresh: silence ends without an "answers again" line.
    host.ApplyRotorPage(page, ExampleSetup());
    EXPECT_FALSE(host.RotorSilent());
    EXPECT_EQ(sink.AntennaTexts().back(), "Antenna: no reply from the rotor");
    host.PollRotorPosition();
    EXPECT_EQ(sink.AntennaTexts().back(), "Antenna: Skyvane.RotorControl.Fake on COM8 does not answer");
    EXPECT_EQ(sink.Reports().back().second,
              "The rotor Skyvane.RotorControl.Fake on COM8 does not answer; tracking goes on as soon as it does.");
    plugin->positionResult = S_OK;
    host.PollRotorPosition();
    EXPECT_EQ(sink.Reports().back().second, "The rotor Skyvane.RotorControl.Fake on COM8 answers again.");
    // A good poll proves that the rotor talks, not that it went where it was last sent, so the
    // mark outlives the silence.
    EXPECT_TRUE(host.CommandedPositionStale()) << "until a pointing is taken";

    // Silence ends with the plug-in; a new one starts without a reply.
    plugin->positionResult = E_FAIL;
    host.PollRotorPosition();
    ASSERT_TRUE(host.RotorSilent());
    host.AttachRotorControl(nullptr, GUID_NULL);
    // Silence belongs to the attached plug-in. If it survived the detach, the next rotor would
    // begin as silent without having failed.
    EXPECT_FALSE(host.RotorSilent());
    EXPECT_EQ(sink.AntennaTexts().back(), "Antenna: no rotor");
    plugin->Release();
}

TEST_F(RotorHostTest, DocumentPushesStoredPropertiesWithTheirTypes)
{
    FakeRotorPlugin* plugin = Prepare();
    // The element name is matched without regard to case and the first match wins, so the
    // lower-case element is used and HOST="ignored" reaches nobody.
    Load(R"(<ViewTracking><rotorsettings ROTOR_PROGID="Skyvane.RotorControl.Fake" HOST="example.net" PORT="5000"/>)"
         R"(<RotorSettings ROTOR_PROGID="Skyvane.RotorControl.Fake" HOST="ignored"/></ViewTracking>)");
    EXPECT_EQ(host.AttachedClsid(), kFakeClass);
    // The values arrive before Initiate, each in the type of the plug-in's own property: vt 8 is a
    // string and vt 18 an unsigned 16-bit number, so the text "5000" was converted.
    EXPECT_EQ(plugin->Calls(), (std::vector<std::string>{"SetInterface object", "SetProperty 0 vt 8 example.net",
                                                         "SetProperty 1 vt 18 5000", "Initiate"}));
    EXPECT_EQ(page.applied.Get(), static_cast<IRotorControl*>(plugin));
    EXPECT_EQ(page.appliedClsid, kFakeClass);
    EXPECT_TRUE(sink.Reports().empty());

    // Written back: the ProgID, then the properties in index order.
    pugi::xml_document out;
    pugi::xml_node view = out.append_child("ViewTracking");
    // Saving asks the plug-in for its values and does not copy the loaded document: this fake
    // still answers localhost and 4533 after being sent other values.
    host.SaveRotorSettings(view);
    std::vector<std::string> attributes;
    for (const pugi::xml_attribute a : view.child("RotorSettings").attributes())
        attributes.push_back(std::string(a.name()) + "=" + a.value());
    EXPECT_EQ(attributes, (std::vector<std::string>{"ROTOR_PROGID=Skyvane.RotorControl.Fake", "HOST=localhost",
                                                    "PORT=4533"}));
}

TEST_F(RotorHostTest, PropertyFailureWritesNoElement)
{
    FakeRotorPlugin::Options four;
    four.properties = {{u"A", Variant::FromI4(1)},
                       {u"B", Variant::FromI4(2)},
                       {u"C", Variant::FromI4(3)},
                       {u"D", Variant::FromI4(4)}};
    // Indexes start at 0, so A and B are read before C fails. The element must not be written with
    // just those two, as it would load later as a complete set.
    four.failGetPropertyAt = 2;
    FakeRotorPlugin* plugin = FakeRotorPlugin::Make(four);
    host.AttachRotorControl(plugin, kFakeClass);
    pugi::xml_document out;
    pugi::xml_node view = out.append_child("ViewTracking");
    // An element that was there before, to show that the failed save leaves the rest of the view
    // alone.
    view.append_child("Properties");
    host.SaveRotorSettings(view);
    EXPECT_FALSE(view.child("RotorSettings"));
    EXPECT_TRUE(view.child("Properties"));
}

TEST_F(RotorHostTest, PluginNamesThatCannotBeAttributesWriteNoElement)
{
    // Each name breaks the element in its own way: empty, with a space, with a quote, beginning
    // with a digit, and one that would collide with the ProgID attribute.
    for (const char16_t* name : {u"", u"A B", u"x\"y", u"1st", u"ROTOR_PROGID"}) {
        FakeRotorPlugin::Options options;
        options.properties = {{name, Variant::FromI4(1)}};
        // The new object's only reference goes straight to the host, and each round replaces the
        // plug-in of the one before.
        host.AttachRotorControl(FakeRotorPlugin::Make(options), kFakeClass);
        pugi::xml_document out;
        pugi::xml_node view = out.append_child("ViewTracking");
        host.SaveRotorSettings(view);
        EXPECT_FALSE(view.child("RotorSettings")) << Utf8FromBstr(Bstr(name).Get());
    }
}

TEST_F(RotorHostTest, DocumentFailures)
{
    constexpr CLSID kMissingLibrary{0x55555555, 0, 0, {0}};
    factory.Register("Skyvane.RotorControl.Missing", kMissingLibrary);
    // The loader's own text must reach the user, as it names the file that is missing. A ProgID
    // that was never registered is passed over without a report.
    factory.FailLoading(kMissingLibrary, "/opt/rotor/Missing.so: cannot open shared object file");
    struct Case {
        const char* what;
        FakeRotorPlugin::Options options;
        const char* xml;
        std::vector<std::pair<MessageSeverity, std::string>> reports;
    };
    FakeRotorPlugin::Options failingInitiate;
    failingInitiate.initiateResult = E_FAIL;
    failingInitiate.initiateMessage = u"a\r\nb";
    // Line breaks are taken out of plug-in messages, so "a\r\nb" is reported as "ab". The port
    // 70000 is above 65535, the most an unsigned 16-bit property can hold, and like "many" it
    // makes the load fail without a report.
    const Case cases[] = {
        {"an unregistered ProgID", {}, R"(<ViewTracking><RotorSettings ROTOR_PROGID="Nobody.Rotor"/></ViewTracking>)",
         {}},
        {"no ProgID", {}, R"(<ViewTracking><RotorSettings/></ViewTracking>)", {}},
        {"a registered library that is missing",
         {},
         R"(<ViewTracking><RotorSettings ROTOR_PROGID="Skyvane.RotorControl.Missing"/></ViewTracking>)",
         {{MessageSeverity::Warning, "The rotor plug-in Skyvane.RotorControl.Missing could not be loaded: "
                                     "/opt/rotor/Missing.so: cannot open shared object file"}}},
        {"Initiate failing with a message on two lines", failingInitiate,
         R"(<ViewTracking><RotorSettings ROTOR_PROGID="Skyvane.RotorControl.Fake"/></ViewTracking>)",
         {{MessageSeverity::Error, "Rotor configuration failed: ab"}}},
        {"a value of the wrong type", {},
         R"(<ViewTracking><RotorSettings ROTOR_PROGID="Skyvane.RotorControl.Fake" PORT="many"/></ViewTracking>)", {}},
        {"a value out of range", {},
         R"(<ViewTracking><RotorSettings ROTOR_PROGID="Skyvane.RotorControl.Fake" PORT="70000"/></ViewTracking>)", {}},
        {"a ProgID of control characters", {},
         "<ViewTracking><RotorSettings ROTOR_PROGID=\"&#x9;&#xA;&#xD;\"/></ViewTracking>", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has its own sink, host and page, so reports or an attached plug-in cannot leak
        // into the next; the factory with its registrations is shared.
        RecordingTrackingSink caseSink;
        RotorHost caseHost(caseSink, factory);
        RecordingPage casePage;
        factory.Prepare(kFakeClass, FakeRotorPlugin::Make(c.options));
        pugi::xml_document doc;
        ASSERT_TRUE(LoadXmlText(c.xml, doc));
        caseHost.LoadRotorSettings(DocumentElement(doc), &casePage);
        // Whatever step fails, the result is the same: no plug-in, no class and nothing applied on
        // the page, never a half-configured rotor.
        EXPECT_FALSE(caseHost.Plugin());
        EXPECT_EQ(caseHost.AttachedClsid(), GUID_NULL);
        EXPECT_FALSE(casePage.applied) << "no applied selection for the page";
        EXPECT_EQ(caseSink.Reports(), c.reports);
    }
}

TEST_F(RotorHostTest, BadAttributesOpenWithoutACrash)
{
    // A value far longer than any real host name, beside an attribute the plug-in does not know;
    // neither may stop the plug-in from being attached.
    const std::string huge(100000, 'x');
    const std::string xml = R"(<ViewTracking><RotorSettings ROTOR_PROGID="Skyvane.RotorControl.Fake" UNKNOWN="1" HOST=")" +
                            huge + R"(" /></ViewTracking>)";
    FakeRotorPlugin* plugin = Prepare();
    Load(xml);
    ASSERT_TRUE(host.Plugin());
    const std::vector<std::string> calls = plugin->Calls();
    // SetInterface, one SetProperty and Initiate: the unknown attribute has led to no call.
    ASSERT_EQ(calls.size(), 3u);
    // Compares lengths, the call's prefix plus 100000 characters, which shows that the value was
    // not cut.
    EXPECT_EQ(calls[1].size(), std::string("SetProperty 0 vt 8 ").size() + huge.size());
}

TEST_F(RotorHostTest, RotorPageFillAndApply)
{
    FakeRotorPlugin* attached = Prepare();
    Load(R"(<ViewTracking><RotorSettings ROTOR_PROGID="Skyvane.RotorControl.Fake"/></ViewTracking>)");
    ASSERT_TRUE(host.Plugin());

    // Same class applied: the same object, its position memory kept, Apply and the setup again.
    host.RecordTargetPosition(10, 20);
    // Clears the calls made while loading, so that Apply can be expected at index 0.
    attached->ClearCalls();
    page.selected = kFakeClass;
    host.ApplyRotorPage(page, ExampleSetup());
    EXPECT_EQ(host.Plugin().Get(), static_cast<IRotorControl*>(attached));
    // The antenna has not moved because settings were applied, so the memory of the same plug-in
    // stays valid.
    EXPECT_EQ(host.Positions().commandedAzimuth.load(), 10);
    ASSERT_GE(attached->Calls().size(), 2u);
    // Apply comes before the setup, so the controller receives its elements on the new settings.
    EXPECT_EQ(attached->Calls()[0], "Apply");
    EXPECT_EQ(attached->Calls()[1].rfind("SetTLE", 0), 0u);

    // Another class: the page's object, the memory reset.
    FakeRotorPlugin::Options failingApply;
    failingApply.applyResult = E_FAIL;
    failingApply.applyMessage = u"bad\nport";
    FakeRotorPlugin* shown = FakeRotorPlugin::Make(failingApply);
    // Adopt lets the page take over the reference from Make without adding one; CommitSelection
    // then passes it on to the host.
    page.shown = ComPtr<IRotorControl>::Adopt(shown);
    page.selected = kOtherClass;
    host.ApplyRotorPage(page, ExampleSetup());
    EXPECT_EQ(host.Plugin().Get(), static_cast<IRotorControl*>(shown));
    // The remembered 10 degrees belonged to the other rotor and say nothing about where this one
    // stands.
    EXPECT_EQ(host.Positions().commandedAzimuth.load(), kNoAntennaPosition);
    ASSERT_EQ(sink.Reports().size(), 1u);
    EXPECT_EQ(sink.Reports()[0].second, "Rotor configuration failed: badport");
    EXPECT_TRUE(host.Plugin()) << "a failed Apply keeps the plug-in";

    // Filling a page that no longer lists the class detaches.
    page.listed = false;
    // SelectRotorControl now answers false for the attached class, and the host takes that as the
    // sign to let the plug-in go.
    host.FillRotorPage(page);
    EXPECT_FALSE(host.Plugin());
    // Filling again with nothing attached must also work and still end by switching the page's
    // loading state off.
    host.FillRotorPage(page);
    EXPECT_EQ(page.calls.back(), "loaded");

    // "<None>" applied.
    host.AttachRotorControl(FakeRotorPlugin::Make(), kFakeClass);
    // With the null class GetSelectedClsid returns E_FAIL, and applying must read that as a wish
    // for no rotor and detach, not give up and keep the old one.
    page.selected = GUID_NULL;
    host.ApplyRotorPage(page, ExampleSetup());
    EXPECT_FALSE(host.Plugin());
    EXPECT_GE(sink.Recalculations(), 4);
}
