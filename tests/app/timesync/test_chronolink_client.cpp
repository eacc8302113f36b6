// The main frame's connection to the time-synchronisation helper: the real
// chronolink, started by a fake launcher with its recording clock, against
// fake SNTP servers on 127.0.0.1. No test sets the clock or runs pkexec.

#include "ui/QtDateTimeFormatter.h"
#include "app/timesync/Chronolink.h"
#include "app/timesync/ChronolinkClient.h"
#include "app/timesync/TimeSynchronization.h"
#include "app_test_support.h"
#include "model/astro/DateTimeFormat.h"
#include "model/core/ProfileStore.h"
#include "model/core/StringTable.h"
#include "timeserver/Registration.h"
#include "timeserver_test_support.h"
#include "timesync_test_support.h"
#include "tests/views/support/LocalTimeZone.h"

#include <QLocale>
#include <QMainWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <condition_variable>
#include <optional>
#include <csignal>

namespace {

using apptest::TestFolders;
using tstest_app::Drain;
using tstest_app::FakeLauncher;
using tstest_app::LogCapture;
using tstest_app::WaitUntil;
namespace fs = std::filesystem;

// The profile group from which the tool takes its settings; the tests fill it before they make the
// tool.
const char kSection[] = "TIME_UPDATE";
// The warning for a helper that had started and was then lost or stopped answering. A start that
// fails carries another code, 0x80080005.
const std::string kLost = "Failed to start the time synchronization server. [0x800706BA]";

// The events as the tool would get them.
class RecordingResults final : public QObject, public ChronolinkResults {
public:
    // Each call adds one word to the list, so a test can compare the kind, the number and the
    // order of the results in one step.
    void OnSyncPassed(const ChronolinkTimes& result) override { events.push_back("passed"), last = result; }
    void OnSyncChecked(const ChronolinkTimes& result) override { events.push_back("checked"), last = result; }
    // A failure keeps only its text and leaves the times of the last success as they were.
    void OnSyncFailed(std::int32_t code, const QString& text) override
    {
        events.push_back("failed");
        failedText = text.toStdString();
    }
    std::vector<std::string> events;
    ChronolinkTimes last;
    std::string failedText;
};

// An SNTP responder that holds each answer until released; it counts the
// requests as they arrive.
class Gate {
public:
    // Opening is final: the flag is never reset, so a request that comes later is answered at
    // once.
    void Open()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    std::vector<tstest::Bytes> Answer(const tstest::Bytes& request)
    {
        // Counted before the wait, so that WaitForArrival can see a request whose answer is still
        // being held.
        arrived_.fetch_add(1);
        std::unique_lock lock(mutex_);
        // The condition is tested before sleeping and after each wake-up, so neither an Open that
        // came first nor a spurious wake-up goes wrong.
        changed_.wait(lock, [this] { return open_; });
        return {tstest::BuildReply(request, tstest::ReplySpec{})};
    }
    // Proves that the request has reached the server and the exchange is under way. Tests wait for
    // this before they open the gate, kill the helper or close the client.
    bool WaitForArrival() const
    {
        return WaitUntil([this] { return arrived_.load() > 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    std::atomic<int> arrived_{0};
};

// Opens the gate before the server (declared earlier) is destroyed, so that
// its thread can end whatever a test assertion left behind.
struct GateOpener {
    Gate& gate;
    // Opening twice does no harm, so this also suits a test that has already opened the gate
    // itself.
    ~GateOpener() { gate.Open(); }
};

// Gives each test a private folder, a fake launcher, settings in memory, a list of results and a
// captured log. The clients are locals of the test bodies, so they are destroyed before these
// members.
class ChronolinkClientTest : public ::testing::Test {
protected:
    ChronolinkClientTest() : launcher_(folders_.Root())
    {
        // The registered helper: the launcher gets its absolute path.
        profile_.WriteString(kChronolinkSettingsGroup, kLocalServerKey, CHRONOLINK_EXECUTABLE);
        // A mask without bits means no privilege, so by default the client goes through the
        // launcher and shows the shield.
        options_.capabilities = [] { return std::optional<std::uint64_t>(0); };  // cannot set the clock
    }

    // Tests change options_ and the profile first and then call this, so that the new client is
    // made with those values.
    std::unique_ptr<ChronolinkClient> MakeClient()
    {
        auto client = std::make_unique<ChronolinkClient>(profile_, options_);
        // The recorder is passed twice, once as a QObject and once as the results interface. The
        // tool tests later put the tool in its place.
        client->SetResultsReceiver(&results_, &results_);
        return client;
    }

    // Waits for at least this many results, so an extra one does not cause a timeout; it shows
    // when the test compares the whole list.
    bool WaitForEvents(std::size_t count)
    {
        return WaitUntil([&] { return results_.events.size() >= count; });
    }

    // Connects and runs the event loop until the start's outcome arrives.
    static bool Connect(ChronolinkClient& client)
    {
        // Empty until the callback has run, which keeps "no answer yet" apart from "failed".
        std::optional<bool> outcome;
        client.ConnectChronolink([&](bool connected) { outcome = connected; });
        WaitUntil([&] { return outcome.has_value(); });
        // A start that never reports counts as one that failed.
        return outcome.value_or(false);
    }

    // The folders must stay declared before the launcher, which is constructed from their root
    // path; members are initialised in the order of declaration.
    TestFolders folders_{"chronolink-client", false};
    FakeLauncher launcher_;
    MemoryProfileStore profile_;
    ChronolinkClientOptions options_;
    RecordingResults results_;
    LogCapture log_;
};

TEST_F(ChronolinkClientTest, CheckRunsTheRegisteredHelperThroughTheLauncherWithTheRecordingClock)
{
    tstest::FakeSntpServer server(tstest::ReplySpec{});
    // The fake server's port is known only once it exists, and the launcher has to have it before
    // the first request starts the helper.
    launcher_.SetPort(server.Port());
    auto client = MakeClient();
    EXPECT_TRUE(client->ShowsShield());
    // The second argument chooses the kind of exchange: false only measures the offset and ends in
    // "checked", true also sets the clock and ends in "passed".
    client->SynchronizeTime("127.0.0.1", false);
    ASSERT_TRUE(WaitForEvents(1));
    EXPECT_EQ(results_.events, (std::vector<std::string>{"checked"}));
    EXPECT_TRUE(client->IsChronolinkConnected());
    // The shield announces an authentication still to come, so it goes once a helper is connected.
    EXPECT_FALSE(client->ShowsShield()) << "connected";
    EXPECT_EQ(launcher_.Launches(), (std::vector<std::string>{CHRONOLINK_EXECUTABLE}));
    EXPECT_TRUE(tstest::RecordedClockTimes(launcher_.HelperStderr()).empty());
    EXPECT_TRUE(log_.Lines().empty());

    // The same helper serves the next request.
    ASSERT_TRUE(WaitUntil([&] { return !client->IsSyncRunning(); }));
    // The result can arrive shortly before the exchange counts as finished, and a request made in
    // between would be dropped; hence the wait above.
    client->SynchronizeTime("127.0.0.1", true);
    ASSERT_TRUE(WaitForEvents(2));
    EXPECT_EQ(results_.events.back(), "passed");
    EXPECT_EQ(launcher_.Launches().size(), 1u);
    EXPECT_EQ(tstest::RecordedClockTimes(launcher_.HelperStderr()).size(), 1u) << "recorded, not set";
}

TEST_F(ChronolinkClientTest, ShieldOnlyWhenThisProcessCannotSetTheClock)
{
    auto client = MakeClient();
    EXPECT_TRUE(client->ShowsShield());
    // Bit 25 alone is enough to hide the shield; it is the capability that lets a process set the
    // system clock.
    options_.capabilities = [] { return std::optional<std::uint64_t>(std::uint64_t{1} << 25); };  // CAP_SYS_TIME
    auto elevated = MakeClient();
    EXPECT_FALSE(elevated->ShowsShield());
    EXPECT_FALSE(ChronolinkClient::ShieldIcon().isNull());
}

TEST_F(ChronolinkClientTest, AnElevatedProcessStartsTheHelperPlainly)
{
    // A stand-in helper that records how it was started and fails.
    const fs::path helper = folders_.Root() / "helper.sh";
    // Called without arguments, the script writes "plain " with a trailing space into the file
    // that Launches() reads. A start through the launcher would have left the helper's path there
    // instead.
    std::ofstream(helper) << "#!/bin/sh\necho \"plain $*\" >> \"" << (folders_.Root() / "launches").string()
                          << "\"\nexit 127\n";
    // Without the execute permission the client would report the file as one that cannot be run,
    // and would never start it.
    fs::permissions(helper, fs::perms::owner_all);
    profile_.WriteString(kChronolinkSettingsGroup, kLocalServerKey, helper.string());
    options_.capabilities = [] { return std::optional<std::uint64_t>(std::uint64_t{1} << 25); };
    auto client = MakeClient();
    EXPECT_FALSE(Connect(*client));
    EXPECT_EQ(launcher_.Launches(), (std::vector<std::string>{"plain "})) << "no launcher";
    // A helper that ends with 127 gives the same warning whether it was started plainly or through
    // the launcher.
    EXPECT_EQ(log_.Texts(), (std::vector<std::string>{"Failed to start the time synchronization server. [0x80080005]"}));
}

// Pins the fault where a helper that was never built was reported as a start
// code ("[0x80080005]"): the warning names the file, and nothing is launched.
TEST_F(ChronolinkClientTest, AMissingHelperIsReportedByItsFileName)
{
    const fs::path notBuilt = folders_.Root() / "not-built" / "chronolink";
    const fs::path notExecutable = folders_.Root() / "chronolink-text";
    std::ofstream(notExecutable) << "not a program\n";
    fs::permissions(notExecutable, fs::perms::owner_read | fs::perms::owner_write);
    // Two ways to be unusable: a path where nothing exists, and a file that exists but has no
    // execute permission. Both must give the same wording with their own path.
    for (const fs::path& helper : {notBuilt, notExecutable}) {
        // The log is shared by both turns, and each one expects exactly its own message.
        log_.Clear();
        profile_.WriteString(kChronolinkSettingsGroup, kLocalServerKey, helper.string());
        auto client = MakeClient();
        EXPECT_FALSE(Connect(*client));
        Drain();
        EXPECT_EQ(log_.Texts(), (std::vector<std::string>{"Failed to start the time synchronization server: '" +
                                                          helper.string() + "' does not exist or cannot be run."}));
        EXPECT_TRUE(launcher_.Launches().empty());
    }
}

TEST_F(ChronolinkClientTest, DismissedAuthenticationIsSilentAndTheNextRequestAsksAgain)
{
    // pkexec exits with 126 when the user dismisses the authentication dialog, and the fake
    // launcher does the same in this mode.
    launcher_.SetMode("126");
    auto client = MakeClient();
    client->SynchronizeTime("127.0.0.1", true);
    // No result and no message comes after a dismissal, so the end of the connecting state is the
    // only thing to wait for.
    ASSERT_TRUE(WaitUntil([&] { return !client->IsConnecting(); }));
    EXPECT_FALSE(client->IsChronolinkConnected());
    EXPECT_FALSE(client->IsSyncRunning());
    EXPECT_EQ(launcher_.Launches().size(), 1u);
    client->SynchronizeTime("127.0.0.1", true);
    ASSERT_TRUE(WaitUntil([&] { return !client->IsConnecting(); }));
    // A dismissal is not remembered: the second request runs the launcher again.
    EXPECT_EQ(launcher_.Launches().size(), 2u);
    Drain();
    EXPECT_TRUE(log_.Lines().empty());
    EXPECT_TRUE(results_.events.empty());
}

TEST_F(ChronolinkClientTest, LauncherExit127GivesOneWarning61680)
{
    // pkexec uses 127 for a refused authorisation or an error of its own. Unlike the dismissal
    // with 126, this one has to be reported.
    launcher_.SetMode("127");
    auto client = MakeClient();
    EXPECT_FALSE(Connect(*client));
    // Lets any message still in the queue arrive, so that the count of one below also rules out a
    // late second one.
    Drain();
    const std::vector<tstest_app::LogLine> lines = log_.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].severity, MessageSeverity::Warning);
    EXPECT_EQ(lines[0].text, "Failed to start the time synchronization server. [0x80080005]");
    EXPECT_FALSE(client->IsChronolinkConnected());
}

TEST_F(ChronolinkClientTest, TwoRequestsInQuickSuccessionStartOneExchange)
{
    Gate gate;
    tstest::FakeSntpServer server([&](const tstest::Bytes& request) { return gate.Answer(request); });
    GateOpener opener{gate};
    launcher_.SetPort(server.Port());
    // Far longer than the test holds the answer, so the helper does not give up while the gate is
    // closed.
    launcher_.SetTimeoutMs(30000);
    auto client = MakeClient();
    client->SynchronizeTime("127.0.0.1", false);
    // The two requests differ in kind on purpose. A single "checked" and a single server request
    // show that the second was dropped, neither queued nor put in place of the first.
    client->SynchronizeTime("127.0.0.1", true);
    EXPECT_TRUE(client->IsSyncRunning());
    ASSERT_TRUE(gate.WaitForArrival());
    gate.Open();
    ASSERT_TRUE(WaitUntil([&] { return !client->IsSyncRunning(); }));
    Drain();
    EXPECT_EQ(server.Requests(), 1);
    EXPECT_EQ(results_.events, (std::vector<std::string>{"checked"}));
}

// A window that counts its paints.
class PaintCounter final : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// The start behind a slow launcher (an authentication prompt) never holds
// the event loop: a timer fires and the window repaints while the helper is
// still starting, and the exchange asked for runs once it has started.
TEST_F(ChronolinkClientTest, AStartBehindASlowLauncherLeavesTheWindowPainting)
{
    // The launcher's "gated" mode keeps the helper from starting until Open() is called, in place
    // of a user who takes time over the prompt.
    tstest::FakeSntpServer server(tstest::ReplySpec{});
    launcher_.SetPort(server.Port());
    launcher_.SetMode("gated");
    auto client = MakeClient();
    PaintCounter window;
    window.resize(100, 60);
    window.show();
    // Gets the paints caused by showing the window out of the way, so that they are not taken for
    // the later repaint.
    Drain();

    std::optional<bool> started;
    // The callback tells how the start ended, not the exchange, whose outcome still goes to the
    // results receiver.
    client->SynchronizeTime("127.0.0.1", false, [&](bool connected) { started = connected; });
    EXPECT_TRUE(client->IsConnecting()) << "the request returned before the helper started";
    EXPECT_TRUE(client->IsSyncRunning());
    EXPECT_FALSE(started.has_value());
    // A second request meanwhile is dropped, as one during an exchange.
    std::optional<bool> dropped;
    client->SynchronizeTime("127.0.0.1", true, [&](bool connected) { dropped = connected; });
    // The refusal is reported before SynchronizeTime returns: the event loop has not run in
    // between.
    EXPECT_EQ(dropped, std::optional<bool>(false));

    bool timerRan = false;
    bool startingAtTimer = false;
    int paintsAtTimer = 0;
    // Notes the state and the paint count at the moment it fires, then asks for a repaint. The
    // wait below therefore ends only when a paint has followed the timer, which takes a live event
    // loop twice over.
    QTimer::singleShot(20, [&] {
        timerRan = true;
        startingAtTimer = client->IsConnecting();
        paintsAtTimer = window.paints;
        window.update();
    });
    ASSERT_TRUE(WaitUntil([&] { return timerRan && window.paints > paintsAtTimer; }));
    EXPECT_TRUE(startingAtTimer);
    EXPECT_TRUE(client->IsConnecting()) << "the launcher is still held";
    EXPECT_TRUE(results_.events.empty());

    // From here the first request goes on by itself: the helper starts, the callback gets true and
    // the check is made without being asked for again.
    launcher_.Open();
    ASSERT_TRUE(WaitUntil([&] { return started.has_value(); }));
    EXPECT_TRUE(*started);
    EXPECT_TRUE(client->IsChronolinkConnected());
    ASSERT_TRUE(WaitForEvents(1));
    EXPECT_EQ(results_.events, (std::vector<std::string>{"checked"}));
    EXPECT_EQ(launcher_.Launches().size(), 1u);
    EXPECT_EQ(server.Requests(), 1);
    EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(ChronolinkClientTest, ClosingWaitsForTheRunningExchangeWithTheEventLoopAlive)
{
    Gate gate;
    tstest::FakeSntpServer server([&](const tstest::Bytes& request) { return gate.Answer(request); });
    GateOpener opener{gate};
    launcher_.SetPort(server.Port());
    launcher_.SetTimeoutMs(30000);
    auto client = MakeClient();
    client->SynchronizeTime("127.0.0.1", false);
    ASSERT_TRUE(gate.WaitForArrival());
    // Only a running event loop delivers this timer.
    bool timerRan = false;
    // Nothing else opens the gate before WaitForSyncEnd returns, so a wait that blocked the event
    // loop would also hold up the exchange it is waiting for.
    QTimer::singleShot(20, [&] {
        timerRan = true;
        gate.Open();
    });
    client->WaitForSyncEnd();
    EXPECT_TRUE(timerRan);
    EXPECT_FALSE(client->IsSyncRunning());
    Drain();
    EXPECT_EQ(results_.events, (std::vector<std::string>{"checked"})) << "the exchange ended before the close";

    // Nothing starts after the close.
    client->SynchronizeTime("127.0.0.1", false);
    // The wait for the end is also the point of no return: the client stays in its closing state
    // and ignores the request above.
    EXPECT_TRUE(client->IsShuttingDown());
    EXPECT_EQ(server.Requests(), 1);
}

TEST_F(ChronolinkClientTest, AHelperKilledMidCallGives61680AndTheNextRequestStartsAFreshOne)
{
    Gate gate;
    tstest::FakeSntpServer server([&](const tstest::Bytes& request) { return gate.Answer(request); });
    GateOpener opener{gate};
    launcher_.SetPort(server.Port());
    launcher_.SetTimeoutMs(30000);
    auto client = MakeClient();
    client->SynchronizeTime("127.0.0.1", false);
    ASSERT_TRUE(gate.WaitForArrival());
    // The gate is still closed, so the helper is sure to be in the middle of its call when it
    // dies.
    ASSERT_EQ(::kill(launcher_.HelperPid(), SIGKILL), 0);
    ASSERT_TRUE(WaitUntil([&] { return !client->IsSyncRunning(); }));
    Drain();
    EXPECT_EQ(log_.Count(kLost), 1);
    EXPECT_FALSE(client->IsChronolinkConnected());
    // The loss is reported in the log only; the receiver gets no "failed" for it.
    EXPECT_TRUE(results_.events.empty());

    // The gate has to be open before the next request, or the fresh helper would be held just as
    // the first one was.
    gate.Open();
    client->SynchronizeTime("127.0.0.1", false);
    ASSERT_TRUE(WaitForEvents(1));
    EXPECT_EQ(results_.events, (std::vector<std::string>{"checked"}));
    EXPECT_EQ(launcher_.Launches().size(), 2u);
    // The count stays at one, so the recovery added no second warning.
    EXPECT_EQ(log_.Count(kLost), 1);
}

TEST_F(ChronolinkClientTest, AHelperThatNeverAnswersIsAbandonedAfterTheBound)
{
    // In this mode the helper connects normally but leaves the call unanswered, so only the
    // client's own bound can end the exchange.
    launcher_.SetMode("silent");
    options_.answerBound = std::chrono::milliseconds(300);
    auto client = MakeClient();
    ASSERT_TRUE(Connect(*client));
    client->SynchronizeTime("127.0.0.1", false);
    ASSERT_TRUE(WaitUntil([&] { return !client->IsSyncRunning(); }));
    Drain();
    // For the user it is the same as a helper that died: one warning, and the connection is given
    // up.
    EXPECT_EQ(log_.Count(kLost), 1);
    EXPECT_FALSE(client->IsChronolinkConnected());
}

TEST_F(ChronolinkClientTest, ReleasedHelperIsKeptForTheDelayAndTakenBack)
{
    tstest::FakeSntpServer server(tstest::ReplySpec{});
    launcher_.SetPort(server.Port());
    // Long enough that the delay cannot run out during the test, so the second connect must find
    // the released helper.
    options_.keepAfterRelease = std::chrono::minutes(10);
    auto client = MakeClient();
    ASSERT_TRUE(Connect(*client));
    client->Disconnect();
    // The client counts as disconnected at once, even though the helper process is kept for a
    // while.
    EXPECT_FALSE(client->IsChronolinkConnected());
    ASSERT_TRUE(Connect(*client));
    EXPECT_EQ(launcher_.Launches().size(), 1u) << "the kept helper came back";
    client->SynchronizeTime("127.0.0.1", false);
    ASSERT_TRUE(WaitForEvents(1)) << "its events reach the sink again";

    ASSERT_TRUE(WaitUntil([&] { return !client->IsSyncRunning(); }));
    // With no delay the released helper is let go as soon as the event loop runs, which is why the
    // queue is drained before the next connect.
    options_.keepAfterRelease = std::chrono::milliseconds(0);
    auto quick = MakeClient();
    ASSERT_TRUE(Connect(*quick));
    quick->Disconnect();
    Drain();
    ASSERT_TRUE(Connect(*quick));
    // One launch belongs to the first client and two to this one, whose released helper was no
    // longer there to be taken back.
    EXPECT_EQ(launcher_.Launches().size(), 3u) << "after the delay a new helper starts";
}

// The tool, the client and the real helper together, in a German locale.
class ChronolinkToolTest : public ChronolinkClientTest {
protected:
    // The formatter is process-wide and points at a member of this fixture, so TearDown has to
    // take it out before the member is destroyed.
    void SetUp() override { SetDateTimeFormatter(&formatter_); }
    void TearDown() override { SetDateTimeFormatter(nullptr); }

    // The tool looks for its server list in the user folder, so each test writes it before it
    // makes the tool.
    void WriteServers(const std::string& servers)
    {
        std::ofstream(folders_.User() / "TimeSrvrs.xml") << "<TimeServers>" << servers << "</TimeServers>";
    }

    QtDateTimeFormatter formatter_{QLocale(QLocale::German, QLocale::Germany)};
};

TEST_F(ChronolinkToolTest, CheckFillsTheFieldsInTheUsersFormats)
{
    tstest::FakeSntpServer server(tstest::ReplySpec{});
    launcher_.SetPort(server.Port());
    WriteServers("<Server Address=\"127.0.0.1\"/>");
    profile_.WriteString(kSection, "SERVER", "127.0.0.1");
    auto client = MakeClient();
    CChronolink tool(*client, profile_);
    client->SetResultsReceiver(&tool, &tool);
    // The buttons are found by object name, which is their control number: "1013" checks the time
    // and "1014" synchronises it.
    QTest::mouseClick(tool.findChild<QPushButton*>("1013"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !tool.FieldText(CChronolink::kOffset).isEmpty(); }));

    // German order with points and a 24-hour clock, such as "05.03.2024 14:07:09.250". An English
    // format with slashes or AM and PM would not match.
    const QRegularExpression time(R"(^\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\.\d{3}$)");
    // Spaces may pad the number on the left and a minus may stand before it, as in " -0.012";
    // three decimals are required.
    const QRegularExpression seconds(R"(^ *-?\d+\.\d{3}$)");
    // Relies on the time fields having consecutive ids from the first to the last constant.
    for (int id = CChronolink::kSentLocal; id <= CChronolink::kReceivedLocal; ++id)
        EXPECT_TRUE(time.match(tool.FieldText(id)).hasMatch()) << id << ": " << tool.FieldText(id).toStdString();
    EXPECT_TRUE(seconds.match(tool.FieldText(CChronolink::kRoundTrip)).hasMatch());
    EXPECT_TRUE(seconds.match(tool.FieldText(CChronolink::kOffset)).hasMatch());
    // A check leaves the clock alone, so it must not claim an update either.
    EXPECT_EQ(tool.FieldText(CChronolink::kLastUpdate), "");
    EXPECT_TRUE(log_.Lines().empty());
    EXPECT_TRUE(tstest::RecordedClockTimes(launcher_.HelperStderr()).empty());
}

TEST_F(ChronolinkToolTest, SynchronizeSetsLastUpdateAndLogs61255)
{
    tstest::ReplySpec ahead;
    ahead.offsetSeconds = 2.5;
    tstest::FakeSntpServer server(ahead);
    launcher_.SetPort(server.Port());
    WriteServers("<Server Address=\"127.0.0.1\"/>");
    profile_.WriteString(kSection, "SERVER", "127.0.0.1");
    auto client = MakeClient();
    CChronolink tool(*client, profile_);
    client->SetResultsReceiver(&tool, &tool);
    QTest::mouseClick(tool.findChild<QPushButton*>("1014"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !tool.FieldText(CChronolink::kLastUpdate).isEmpty(); }));
    const std::vector<std::string> texts = log_.Texts();
    ASSERT_EQ(texts.size(), 1u);
    // The measured offset takes in the delays of the exchange and will rarely be exactly 2.500, so
    // only the whole seconds are fixed.
    const QRegularExpression applied(R"(^Synchronized time\. Offset of 2\.\d{3} seconds was applied\.$)");
    EXPECT_TRUE(applied.match(QString::fromStdString(texts[0])).hasMatch()) << texts[0];
    EXPECT_EQ(tstest::RecordedClockTimes(launcher_.HelperStderr()).size(), 1u) << "only the recording clock moved";
}

// The last update is the computer's time in the display zone: in local time
// the UTC reading moved to the zone's.
class LocalTimeChronolink : public ChronolinkClientTest {};

// Built on the plain client fixture, so the German formatter is not installed here.
TEST_F(LocalTimeChronolink, TheLastUpdateFollowsTheComputersZone)
{
    // Nepal is 5 hours 45 minutes ahead of UTC, so a conversion that only knew whole hours would
    // show.
    localtime_test::KathmanduZone zone;
    auto client = MakeClient();
    CChronolink tool(*client, profile_);
    // Switches the display between UTC and local time, reports a pass with empty times and reads
    // the field back. The time shown has to come from the computer's clock, as the result carries
    // none.
    const auto lastUpdate = [&](bool local) {
        localtime_test::KathmanduZone::ShowLocal(local);
        tool.OnSyncPassed(ChronolinkTimes{});
        return tool.FieldText(CChronolink::kLastUpdate).toStdString();
    };
    // The clock may pass a second between the readings: three tries to have
    // the two UTC readings around the local one agree.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::string before = lastUpdate(false);
        const std::string local = lastUpdate(true);
        // Equal UTC readings before and after mean that the local one was taken within the same
        // second. If the first shows 12:00:07 and the last 12:00:08, it could belong to either, so
        // the round is repeated.
        if (lastUpdate(false) != before)
            continue;
        EXPECT_TRUE(localtime_test::IsKathmanduTimeOf(before, local));
        return;
    }
    // Reached only when all three rounds were given up; without it the test would pass having
    // compared nothing.
    ADD_FAILURE() << "the clock never stood still for a second";
}

TEST_F(ChronolinkToolTest, AFailureLogs61556AndClearsLastUpdate)
{
    WriteServers("<Server Address=\"127.0.0.1\"/>");
    profile_.WriteString(kSection, "SERVER", "127.0.0.1");
    // Nothing listens on this port, so the system refuses the request and the failure comes
    // quickly, without waiting for a timeout.
    launcher_.SetPort(tstest::ClosedUdpPort());
    launcher_.SetTimeoutMs(300);
    auto client = MakeClient();
    CChronolink tool(*client, profile_);
    client->SetResultsReceiver(&tool, &tool);
    ChronolinkTimes before;
    // Reports a pass straight to the tool, so that the field holds something the failure can
    // clear.
    tool.OnSyncPassed(before);
    // The pass writes a line of its own, which must not count as the failure's message.
    log_.Clear();
    ASSERT_FALSE(tool.FieldText(CChronolink::kLastUpdate).isEmpty());
    QTest::mouseClick(tool.findChild<QPushButton*>("1014"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !log_.Lines().empty(); }));
    const std::vector<tstest_app::LogLine> lines = log_.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].severity, MessageSeverity::Warning);
    // The host and this system's reason, then the number the helper reports.
    EXPECT_EQ(lines[0].text, "Failed to synchronize the client time. [Could not connect to 127.0.0.1: connection "
                             "refused (socket error 10054)] [0x00002746]");
    // The two numbers in the message are the same one: 10054 in decimal is 2746 in hexadecimal.
    EXPECT_EQ(tool.FieldText(CChronolink::kLastUpdate), "");
}

TEST_F(ChronolinkToolTest, AtIntervalWithoutAtLaunchChecksAtStartAndLeavesTheClockAlone)
{
    tstest::FakeSntpServer server(tstest::ReplySpec{});
    launcher_.SetPort(server.Port());
    WriteServers("<Server Address=\"127.0.0.1\"/>");
    profile_.WriteString(kSection, "SERVER", "127.0.0.1");
    // Settings must be in the profile before the tool is made, because it acts on them by itself:
    // no button is pressed in this test.
    profile_.WriteInt(kSection, "AT_INTERVAL", 1);
    auto client = MakeClient();
    CChronolink tool(*client, profile_);
    // The receiver is set before the event loop runs again, so the result of the tool's own check
    // still reaches it.
    client->SetResultsReceiver(&tool, &tool);
    ASSERT_TRUE(WaitUntil([&] { return !tool.FieldText(CChronolink::kOffset).isEmpty(); }));
    EXPECT_EQ(server.Requests(), 1);
    EXPECT_TRUE(tstest::RecordedClockTimes(launcher_.HelperStderr()).empty());
    EXPECT_TRUE(log_.Lines().empty());
    // The check at the start does not use up the interval: the schedule is running for the later
    // ones.
    EXPECT_TRUE(tool.Schedule().IsActive());
}

TEST_F(ChronolinkToolTest, AtLaunchWithoutAHelperLogs61685)
{
    // The same dismissal that stays silent for a plain client request is an error here, since the
    // tool was told to synchronise at launch and could not.
    launcher_.SetMode("126");
    WriteServers("<Server Address=\"127.0.0.1\"/>");
    profile_.WriteString(kSection, "SERVER", "127.0.0.1");
    profile_.WriteInt(kSection, "AT_LAUNCH", 1);
    auto client = MakeClient();
    CChronolink tool(*client, profile_);
    // The error comes once the start has ended.
    ASSERT_TRUE(WaitUntil([&] { return !log_.Lines().empty(); }));
    // Gives a second message the chance to arrive before the lines are counted.
    Drain();
    const std::vector<tstest_app::LogLine> lines = log_.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].severity, MessageSeverity::Error);
    EXPECT_EQ(lines[0].text, LoadStringText(IDS_TIME_SERVER_NOT_RUNNING));
}

TEST_F(ChronolinkToolTest, TheFramesPartsTogether)
{
    tstest::FakeSntpServer server(tstest::ReplySpec{});
    launcher_.SetPort(server.Port());
    WriteServers("<Server Address=\"127.0.0.1\"/>");
    {
        // The inner block ends the window before the settings are checked, because the tool writes
        // them only as it goes away.
        auto window = std::make_unique<QMainWindow>();
        // Created with the window as parent, which deletes it; the test must not delete it as
        // well.
        auto* sync = new TimeSynchronization(profile_, window.get(), options_);
        ASSERT_NE(sync->Tool(), nullptr);
        EXPECT_FALSE(sync->Tool()->isVisible());
        EXPECT_TRUE(sync->ShowsShield());
        Drain();
        // The profile names no server in this test, so the tool takes the only one on the list and
        // logs that choice.
        EXPECT_EQ(log_.Texts(), (std::vector<std::string>{"The time synchronization server has been set to '127.0.0.1'."}));

        // "Synchronize time" sets the (recording) clock through the tool.
        sync->SynchronizeNow();
        ASSERT_TRUE(WaitUntil([&] { return !sync->Tool()->FieldText(CChronolink::kLastUpdate).isEmpty(); }));
        EXPECT_TRUE(sync->IsConnected());
        EXPECT_FALSE(sync->ShowsShield());
        // With a helper already connected this succeeds without another start, as the launch count
        // below confirms.
        EXPECT_TRUE(sync->ConnectForTool());
        EXPECT_EQ(launcher_.Launches().size(), 1u);
        // Lets the exchange finish before the window is destroyed and the clock records are
        // counted.
        sync->WaitForSyncEnd();
        EXPECT_EQ(tstest::RecordedClockTimes(launcher_.HelperStderr()).size(), 1u);
    }
    // Gone with the window: the tool wrote its settings.
    EXPECT_EQ(profile_.GetString(kSection, "SERVER", "?"), "127.0.0.1");
}

}  // namespace
