// The GP Data Updates tool: its settings and their defaults, the schedule and
// the CelesTrak minimum, the controls of each source, the update gate, the
// progress text and file imports, against a local TLS server.

#include "app/tools/GPFileImport.h"
#include "app/tools/GPUpdateSchedule.h"
#include "app/tools/TLEUpdate.h"
#include "model/acquisition/GPUpdateWorker.h"
#include "model/core/Messages.h"
#include "model/core/Notifications.h"

#include "updater_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>

namespace {

using namespace gptest;
using namespace std::chrono_literals;

// One group means one request per update, so the tests can count requests to count updates. The
// element is named after the host that the local server answers for.
constexpr const char* kOneGroup =
    R"(<localhost Location="/NORAD/elements/gp.php" Query="GROUP=%s&amp;FORMAT=csv">)"
    R"(<Group Name="stations" Description="Space Stations"/></localhost>)";

// The epoch 24060.5 is noon on day 60 of 2024; January has 31 days, which leaves 29 February. The
// import tests compare against that date.
constexpr const char* kTle =
    "ISS (ZARYA)\n"
    "1 25544U 98067A   24060.50000000  .00016717  00000-0  10270-3 0  9004\n"
    "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537\n";
// Same epoch as the set above but another catalogue number, so a test that imports both files can
// tell which of them was read.
constexpr const char* kTle2 =
    "NOAA 19\n"
    "1 33591U 09005A   24060.50000000  .00000180  00000-0  12345-3 0  9999\n"
    "2 33591  99.1234 100.0000 0013000  90.0000 270.0000 14.12500000770001\n";

// Handling one event can post another, hence several rounds. It does not wait for the worker
// thread; Settle() does that.
void Pump()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Every dialog a test opens through Context() shares one worker, one applied-settings record and
// the base fixture's profile, clock and log. Tests steer a dialog by changing now_ and chosen_,
// and see its effects in record_, status_, the log and, once it is destroyed, the profile.
class GPUpdateToolTest : public UpdaterFixture {
protected:
    GPUpdateToolTest() : worker_(*updater_) { WriteGPUpdate(kOneGroup); }
    // This body runs before any member is destroyed, so the worker is shut down while record_,
    // status_ and the base's updater_ still exist.
    ~GPUpdateToolTest() override { worker_.Shutdown(); }

    // The callbacks capture the fixture and read its members when called, so a test may change the
    // time or the chosen files after the dialog is open. A test that needs another callback
    // changes the returned copy before building its dialog.
    GPUpdateToolContext Context()
    {
        GPUpdateToolContext context;
        context.profile = &profile_;
        context.worker = &worker_;
        context.updater = updater_.get();
        context.applicationRecord = &record_;
        context.clock = [this] { return now_.load(); };
        context.statusText = [this](const std::string& text) {
            std::lock_guard lock(statusMutex_);
            status_.push_back(text);
        };
        context.chooseFiles = [this] { return chosen_; };
        return context;
    }
    // Held by pointer so that a test can destroy the dialog at a chosen moment and then look at
    // what it wrote to the profile.
    std::unique_ptr<CTLEUpdate> Open() { return std::make_unique<CTLEUpdate>(Context()); }
    // The same on another profile.
    std::unique_ptr<CTLEUpdate> OpenOn(ProfileStore& profile)
    {
        GPUpdateToolContext context = Context();
        context.profile = &profile;
        return std::make_unique<CTLEUpdate>(context);
    }

    // Lets posted work run and waits for the worker.
    void Settle()
    {
        // Updates are started by posted events. Without this first round the worker could still be
        // idle because nothing had reached it yet, and the wait would end too early.
        Pump();
        // A failed assertion here leaves only Settle(); the calling test goes on and fails at its
        // own checks.
        ASSERT_TRUE(worker_.WaitUntilIdle(30s));
        // Delivers whatever the worker posted to this thread while it ran.
        Pump();
    }
    std::vector<std::string> LinesWith(const std::string& part) const
    {
        std::vector<std::string> lines;
        for (const std::string& line : log_->Lines())
            if (line.find(part) != std::string::npos)
                lines.push_back(line);
        return lines;
    }
    // Creates missing parent folders first, since opening a stream does not. The stream is a
    // temporary, so the text is on disk when the function returns.
    void WriteFile(const std::string& path, const std::string& text) const
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << text;
    }

    GPUpdateWorker worker_;
    TleUpdateSettings record_;
    // No value stands for a cancelled chooser; a list stands for the files picked.
    std::optional<std::vector<std::string>> chosen_;
    std::mutex statusMutex_;
    std::vector<std::string> status_;
};

FakeResponse Reply(const std::string& body)
{
    FakeResponse response;
    response.body = body;
    return response;
}

// Looks a control up by its object name, so those names are part of what these tests rely on.
// EXPECT is used because ASSERT cannot return from a function with a result; the message names the
// missing control before the caller uses the null pointer.
template <class T>
T* Control(QWidget& dialog, const char* name)
{
    T* control = dialog.findChild<T*>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
}

// Interval 3 with a count of 1 is one week, but neither way of starting an update is switched on,
// so a new profile updates nothing by itself.
TEST(GPUpdateToolSettings, DefaultsOfAnEmptyProfile)
{
    MemoryProfileStore profile;
    const GPUpdateToolSettings s = ReadGPUpdateToolSettings(profile);
    EXPECT_EQ(s.Source(), 0);
    EXPECT_EQ(s.interval, 3);
    EXPECT_EQ(s.numIntervals, 1);
    EXPECT_FALSE(s.atLaunch);
    EXPECT_FALSE(s.atInterval);
    EXPECT_FALSE(s.core.deleteDebris);
    EXPECT_FALSE(s.core.deleteRocketBody);
    EXPECT_EQ(s.core.decayLimitDays, 100);
    EXPECT_TRUE(s.core.deleteUpdateRecentLaunches);
    EXPECT_TRUE(s.core.updateGroupMembership);
    EXPECT_FALSE(s.updateSatcat);
    EXPECT_FALSE(s.updateDecays);
    EXPECT_EQ(s.spaceTrackPassword, "");
}

// Each pair is checked twice: in the controls while the dialog is open, and in the profile after
// it is gone. For example, unit 9 opens as Hours and is stored back as 1, and 500 weeks opens and
// is stored as 99.
TEST(GPUpdateToolSettings, IntervalKeysOpenAsTheUnitTheUserChose)
{
    struct Case {
        int storedInterval;
        int storedCount;
        const char* wantText;
        int wantInterval;
        int wantCount;
    } cases[] = {
        {1, 5, "Hours", 1, 5},
        {2, 5, "Days", 2, 5},
        {3, 5, "Weeks", 3, 5},
        {4, 5, "Months", 4, 5},   // read back as months, not weeks
        {9, 5, "Hours", 1, 5},    // no such unit: the first
        {3, 500, "Weeks", 3, 99}, // clamped into the unit's range
        {3, 0, "Weeks", 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.storedInterval);
        MemoryProfileStore profile;
        profile.WriteInt("TLE_UPDATE", "INTERVAL", c.storedInterval);
        profile.WriteInt("TLE_UPDATE", "NUM_INTERVALS", c.storedCount);
        // Only the profile is supplied, which is enough here because no update is started; the
        // worker exists because the dialog's context refers to one.
        CCelestrak updater(GPUpdateEnvironment{nullptr, nullptr, nullptr, &profile});
        GPUpdateWorker gate(updater);
        GPUpdateToolContext context;
        context.profile = &profile;
        context.worker = &gate;
        context.updater = &updater;
        {
            // The inner scope ends the dialog before the profile is read, since closing it is what
            // stores the corrected pair.
            CTLEUpdate dialog(context);
            EXPECT_EQ(Control<QComboBox>(dialog, "interval")->currentText().toStdString(), c.wantText);
            EXPECT_EQ(Control<QSpinBox>(dialog, "numIntervals")->value(), c.wantCount);
        }
        EXPECT_EQ(profile.GetInt("TLE_UPDATE", "INTERVAL", 0), c.wantInterval);
        EXPECT_EQ(profile.GetInt("TLE_UPDATE", "NUM_INTERVALS", 0), c.wantCount);
    }
}

// Joining and splitting must be inverses, or a path would change between the field and the import.
// A path with a comma or a quote is put in quotes and its inner quotes are doubled; a blank alone,
// as after each separating comma, is no part of a path.
TEST(GPUpdateToolSettings, FileListsQuoteOnlyWhatSplitCsvLineWouldSplit)
{
    struct Case {
        std::vector<std::string> paths;
        std::string list;
    } cases[] = {
        {{"/a/x.tle", "/b/y.csv"}, "/a/x.tle, /b/y.csv"},
        {{"/data/GP, new/x.tle", "/b/y.csv"}, "\"/data/GP, new/x.tle\", /b/y.csv"},
        {{"/a/say \"hi\".tle"}, "\"/a/say \"\"hi\"\".tle\""},
        {{}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JoinFileList(c.paths), c.list);
        EXPECT_EQ(SplitFileList(c.list), c.paths) << c.list;
    }
    // Lists written before (plain, with or without blanks) read the same.
    EXPECT_EQ(SplitFileList("/a/x.tle,/b/y.csv"), (std::vector<std::string>{"/a/x.tle", "/b/y.csv"}));
}

TEST_F(GPUpdateToolTest, TheCelestrakMinimumAndWhereItApplies)
{
    struct Case {
        const char* what;
        int source;
        const char* httpFile;
        int interval, count;
        int64_t wantPeriod;
        bool wantWarning;
        int wantInterval, wantCount; // in the profile after exit
    } cases[] = {
        {"CelesTrak 1 h x 1 runs every 3 h", 0, "", 1, 1, 10800, true, 1, 3},
        {"CelesTrak 2 h x 1", 0, "", 1, 2, 10800, true, 1, 3},
        {"CelesTrak 3 h stays", 0, "", 1, 3, 10800, false, 1, 3},
        {"CelesTrak 1 day stays", 0, "", 2, 1, 86400, false, 2, 1},
        {"HTTP list elsewhere stays at 1 h", 2, "https://example.org/gp.txt", 1, 1, 3600, false, 1, 1},
        {"HTTP list of the CelesTrak host", 2, "https://example.org/a, HTTPS://LocalHost/gp.php?GROUP=x", 1, 1, 10800,
         true, 1, 3},
        {"plain HTTP to the host is not the service", 2, "http://localhost/gp.txt", 1, 1, 3600, false, 1, 1},
        {"Space-Track keeps 1 h", 5, "", 1, 1, 3600, false, 1, 1},
        {"local files keep 1 h", 4, "", 1, 1, 3600, false, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log outlives each case, and the counts below are exact, so lines of the case before
        // must go.
        log_->Clear();
        profile_.WriteInt("TLE_UPDATE", "TLE_SOURCE", c.source);
        profile_.WriteString("TLE_UPDATE", "HTTP_FILE", c.httpFile);
        profile_.WriteInt("TLE_UPDATE", "INTERVAL", c.interval);
        profile_.WriteInt("TLE_UPDATE", "NUM_INTERVALS", c.count);
        // Switches the schedule on, so that opening the dialog computes a period and logs the next
        // time.
        profile_.WriteInt("TLE_UPDATE", "AT_INTERVAL", 1);
        {
            std::unique_ptr<CTLEUpdate> dialog = Open();
            EXPECT_EQ(dialog->ScheduledPeriodSeconds(), c.wantPeriod);
            const auto warnings = LinesWith("The GP update interval for CelesTrak was increased");
            EXPECT_EQ(warnings.size(), c.wantWarning ? 1u : 0u) << log_->Dump();
            if (c.wantWarning) {
                // The whole sentence is compared because users read it; the count of 3 in it has
                // to agree with the values stored and shown below.
                EXPECT_EQ(warnings[0], "The GP update interval for CelesTrak was increased to 3 hours to respect the "
                                       "CelesTrak usage policy");
                EXPECT_EQ(log_->SeverityOf("was increased"), static_cast<int>(MessageSeverity::Warning));
                // Written at once, and shown.
                EXPECT_EQ(profile_.GetInt("TLE_UPDATE", "INTERVAL", 0), 1);
                EXPECT_EQ(profile_.GetInt("TLE_UPDATE", "NUM_INTERVALS", 0), 3);
                EXPECT_EQ(Control<QComboBox>(*dialog, "interval")->currentText(), "Hours");
                EXPECT_EQ(Control<QSpinBox>(*dialog, "numIntervals")->value(), 3);
            }
            // A raised period must still be announced once, not first with the stored value and
            // again with the new one.
            EXPECT_EQ(LinesWith("Next GP update scheduled for").size(), 1u);
            // "&Done" keeps the raised period.
            dialog->accept();
            EXPECT_EQ(dialog->ScheduledPeriodSeconds(), c.wantPeriod);
        }
        EXPECT_EQ(profile_.GetInt("TLE_UPDATE", "INTERVAL", 0), c.wantInterval);
        EXPECT_EQ(profile_.GetInt("TLE_UPDATE", "NUM_INTERVALS", 0), c.wantCount);
    }
}

// The combined key wins over the two separate ones when it is 0 or 1; -1 or no key hands the
// decision to them. Closing always moves to the separate form: stored 0, 1, 1 opens with both
// boxes clear and leaves -1, 0, 0. If the combined key kept its value, it would override the
// separate choices at the next opening.
TEST_F(GPUpdateToolTest, CombinedDebrisKeyShowsBothFlagsAndIsClearedAtExit)
{
    struct Case {
        const char* what;
        int combined, debris, rocket; // DELETE_DEBRIS, DELETE_DEBRIS_V2, DELETE_ROCKET_BODY; -2: absent
        bool wantDebris, wantRocket;
    } cases[] = {
        {"combined key 1 sets both", 1, 0, 0, true, true},
        {"combined key 0 clears both", 0, 1, 1, false, false},
        {"combined key -1: the two separate keys", -1, 1, 0, true, false},
        {"nothing stored: -1 shows unchecked", -2, -2, -2, false, false},
        {"separate debris key -1 shows unchecked", -1, -1, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new store for each case, because "absent" must mean that the key was never written,
        // not that an earlier dialog left a value there.
        MemoryProfileStore profile;
        if (c.combined != -2)
            profile.WriteInt("TLE_UPDATE", "DELETE_DEBRIS", c.combined);
        if (c.debris != -2)
            profile.WriteInt("TLE_UPDATE", "DELETE_DEBRIS_V2", c.debris);
        if (c.rocket != -2)
            profile.WriteInt("TLE_UPDATE", "DELETE_ROCKET_BODY", c.rocket);
        {
            std::unique_ptr<CTLEUpdate> dialog = OpenOn(profile);
            EXPECT_EQ(Control<QCheckBox>(*dialog, "deleteDebris")->isChecked(), c.wantDebris);
            EXPECT_EQ(Control<QCheckBox>(*dialog, "deleteRocketBody")->isChecked(), c.wantRocket);
            // The shared record has to carry the decoded flags as soon as the dialog is open,
            // without the user applying anything.
            EXPECT_EQ(record_.deleteDebris, c.wantDebris);
            EXPECT_EQ(record_.deleteRocketBody, c.wantRocket);
        }
        // 7 is a value that is never stored, so a key that was not written fails the check instead
        // of passing through its default.
        EXPECT_EQ(profile.GetInt("TLE_UPDATE", "DELETE_DEBRIS", 7), -1);
        EXPECT_EQ(profile.GetInt("TLE_UPDATE", "DELETE_DEBRIS_V2", 7), c.wantDebris ? 1 : 0);
        EXPECT_EQ(profile.GetInt("TLE_UPDATE", "DELETE_ROCKET_BODY", 7), c.wantRocket ? 1 : 0);
    }
}

// The table is checked against ControlsForSource() and then against the real widgets, so a rule
// that is right but not wired to a control still fails.
TEST_F(GPUpdateToolTest, EachSourceEnablesItsControls)
{
    struct Case {
        int source;
        bool credentials, http, local, membership, satcat, decays;
    } cases[] = {
        {0, false, false, false, true, true, false},
        {5, true, false, false, false, true, true},
        {1, true, false, false, false, true, true}, // 1 is read as Space-Track too
        {2, false, true, false, true, false, false},
        {4, false, false, true, true, false, false},
    };
    std::unique_ptr<CTLEUpdate> dialog = Open();
    QComboBox* source = Control<QComboBox>(*dialog, "source");
    ASSERT_EQ(source->count(), 4);
    EXPECT_EQ(source->itemText(0), "CelesTrak");
    EXPECT_EQ(source->itemText(1), "Space-Track");
    EXPECT_EQ(source->itemText(2), "HTTP File");
    EXPECT_EQ(source->itemText(3), "Local File");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const GPSourceControls want{c.credentials, c.http, c.local, c.membership, c.satcat, c.decays};
        EXPECT_EQ(ControlsForSource(c.source), want);
        // The items carry the stored source number as data, in the order 0, 5, 2, 4, so index and
        // source must not be mixed up. Source 1 has no item of its own and is looked up as 5.
        const int index = source->findData(c.source == 1 ? 5 : c.source);
        // The selection alone must switch the controls; nothing is applied in between.
        source->setCurrentIndex(index);
        EXPECT_EQ(Control<QLineEdit>(*dialog, "user")->isEnabled(), c.credentials);
        EXPECT_EQ(Control<QLineEdit>(*dialog, "password")->isEnabled(), c.credentials);
        EXPECT_EQ(Control<QLineEdit>(*dialog, "httpFile")->isEnabled(), c.http);
        EXPECT_EQ(Control<QLineEdit>(*dialog, "localFile")->isEnabled(), c.local);
        EXPECT_EQ(Control<QPushButton>(*dialog, "browse")->isEnabled(), c.local);
        EXPECT_EQ(Control<QCheckBox>(*dialog, "groupMembership")->isEnabled(), c.membership);
        EXPECT_EQ(Control<QCheckBox>(*dialog, "satcat")->isEnabled(), c.satcat);
        EXPECT_EQ(Control<QCheckBox>(*dialog, "decays")->isEnabled(), c.decays);
    }
    // A stored source of no item selects the first.
    dialog.reset();
    // Written after the old dialog is gone, because closing a dialog stores its settings in this
    // same profile and could replace the 3.
    profile_.WriteInt("TLE_UPDATE", "TLE_SOURCE", 3);
    dialog = Open();
    EXPECT_EQ(Control<QComboBox>(*dialog, "source")->currentIndex(), 0);
}

// The getters return the applied settings, not what is in the fields, and report false while a
// value they need is empty. Each part is therefore typed, checked, applied and checked again.
TEST_F(GPUpdateToolTest, GettersAndTheProtectedPassword)
{
    std::unique_ptr<CTLEUpdate> dialog = Open();
    EXPECT_EQ(Control<QLineEdit>(*dialog, "password")->echoMode(), QLineEdit::Password);
    std::string user, password, list;
    EXPECT_FALSE(dialog->GetSpaceTrackCredentials(user, password));
    EXPECT_FALSE(dialog->GetHttpFile(list));
    EXPECT_FALSE(dialog->GetLocalFile(list));

    // Index 1 is the Space-Track item, whose source number is 5.
    Control<QComboBox>(*dialog, "source")->setCurrentIndex(1);
    Control<QLineEdit>(*dialog, "user")->setText("someone");
    // Typed but not applied: the worker still reads the applied values.
    EXPECT_EQ(dialog->GetSource(), 0);
    ASSERT_TRUE(dialog->ApplyControls());
    EXPECT_EQ(dialog->GetSource(), 5);
    // A user name without a password is not a usable pair, so the getter still refuses.
    EXPECT_FALSE(dialog->GetSpaceTrackCredentials(user, password)) << "no password yet";
    Control<QLineEdit>(*dialog, "password")->setText("s3cret pass");
    Control<QLineEdit>(*dialog, "httpFile")->setText("https://example.org/a.txt");
    ASSERT_TRUE(dialog->ApplyControls());
    EXPECT_TRUE(dialog->GetSpaceTrackCredentials(user, password));
    EXPECT_EQ(user, "someone");
    EXPECT_EQ(password, "s3cret pass");
    EXPECT_TRUE(dialog->GetHttpFile(list));
    EXPECT_EQ(list, "https://example.org/a.txt");
    EXPECT_EQ(record_.source, 5);
    dialog.reset();

    // Stored protected, never as text; read back as typed.
    const auto bytes = profile_.GetBinary("TLE_UPDATE", "SPACETRACK_PASSWORD");
    // Guards the dereference below: if the password were not stored as binary, the test ends here.
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()).find("s3cret"), std::string::npos);
    // Getting the default back shows that the key holds no readable text entry either.
    EXPECT_EQ(profile_.GetString("TLE_UPDATE", "SPACETRACK_PASSWORD", "none"), "none");
    EXPECT_EQ(ReadGPUpdateToolSettings(profile_).spaceTrackPassword, "s3cret pass");
    // One that does not decrypt reads empty.
    profile_.WriteBinary("TLE_UPDATE", "SPACETRACK_PASSWORD", {1, 2, 3});
    dialog = Open();
    EXPECT_EQ(Control<QLineEdit>(*dialog, "password")->text(), "");
}

// The spin boxes clamp on setValue(), so 150 becomes 99 and 1 becomes 5 before anything is
// applied, and the settings then hold the clamped numbers.
TEST_F(GPUpdateToolTest, RangesOfTheSpinFields)
{
    std::unique_ptr<CTLEUpdate> dialog = Open();
    QSpinBox* count = Control<QSpinBox>(*dialog, "numIntervals");
    QSpinBox* days = Control<QSpinBox>(*dialog, "decayLimit");
    EXPECT_EQ(count->minimum(), 1);
    EXPECT_EQ(count->maximum(), 99);
    EXPECT_EQ(days->minimum(), 5);
    EXPECT_EQ(days->maximum(), 100);
    count->setValue(150);
    days->setValue(1);
    ASSERT_TRUE(dialog->ApplyControls());
    EXPECT_EQ(dialog->Settings().numIntervals, 99);
    EXPECT_EQ(dialog->Settings().core.decayLimitDays, 5);
}

// Only AT_LAUNCH is set. The launch update is posted by the opening and runs in Settle(), and
// since no interval is switched on there is neither an active schedule nor a line about a next
// time.
TEST_F(GPUpdateToolTest, AtLaunchWithoutScheduleRunsOnceAndLogsNoNextTime)
{
    FakeHttpServer server([](const FakeRequest&) { return Reply(GPCsv({{25544, "ISS", "2024-02-10T00:00:00.000000"}})); },
                          LocalhostTls());
    RouteHttpsTo(server);
    profile_.WriteInt("TLE_UPDATE", "AT_LAUNCH", 1);
    std::unique_ptr<CTLEUpdate> dialog = Open();
    EXPECT_EQ(server.Requests().size(), 0u) << "posted, not run inside the opening";
    Settle();
    EXPECT_EQ(server.Requests().size(), 1u) << log_->Dump();
    EXPECT_EQ(EpochOf(25544), "2024-02-10T00:00:00.000000");
    EXPECT_TRUE(LinesWith("Next GP update").empty()) << log_->Dump();
    EXPECT_FALSE(dialog->Schedule().IsActive());
}

TEST_F(GPUpdateToolTest, UpdateWhileOneRunsWarnsOnceAndStartsNothing)
{
    // Holds the server's reply back so that the first update is certainly still running when the
    // second one is asked for. The future is shared because the handler may wait on it more than
    // once.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    FakeHttpServer server([&](const FakeRequest&) {
        released.wait_for(60s); // never hangs the test when it stops early
        return Reply(GPCsv({{5, "A", "2024-02-10T00:00:00.000000"}}));
    }, LocalhostTls());
    RouteHttpsTo(server);
    // The held reply sends no data for a while, so the time allowed to a slow transfer is set as
    // long as the handler's own longest wait.
    profile_.WriteInt("HTTP", "LOW_SPEED_TIME_S", 60);
    std::unique_ptr<CTLEUpdate> dialog = Open();
    QPushButton* update = Control<QPushButton>(*dialog, "update");
    QTest::mouseClick(update, Qt::LeftButton);
    // The click is handled before mouseClick() returns, so the worker must be busy at once,
    // without any pumping of events.
    EXPECT_FALSE(worker_.IsIdle());
    // From here the log may hold nothing but refusals, which lets the next check compare all of
    // it.
    log_->Clear();
    QTest::mouseClick(update, Qt::LeftButton);
    EXPECT_EQ(log_->Lines(), std::vector<std::string>{"The GP data are already being updated."});
    EXPECT_EQ(log_->SeverityOf("already"), static_cast<int>(MessageSeverity::Warning));
    // A file import is refused the same way, before any file is chosen.
    chosen_ = std::vector<std::string>{"/nonexistent"};
    dialog->UpdateFromFile();
    // One line from the second click and one from the import, counted since the log was cleared.
    EXPECT_EQ(LinesWith("already being updated").size(), 2u);
    // Has to come before Settle(), which would otherwise wait for an update that is itself waiting
    // for the reply.
    release.set_value();
    Settle();
    // The refused attempts were dropped, not queued: after the first update ends, no further
    // request follows.
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(GPUpdateToolTest, ProgressShowsAsTheStatusTextAndClearsAtTheEnd)
{
    FakeHttpServer server([](const FakeRequest&) { return Reply(GPCsv({{5, "A", "2024-02-10T00:00:00.000000"}})); },
                          LocalhostTls());
    RouteHttpsTo(server);
    std::unique_ptr<CTLEUpdate> dialog = Open();
    ASSERT_TRUE(dialog->StartUpdate());
    ASSERT_TRUE(worker_.WaitUntilIdle(30s));
    // The dialog notices the end on its own timer.
    for (int i = 0; i < 200; ++i) {
        {
            // The lock covers only the look at the list. The callback takes the same mutex and may
            // run during the wait below, so holding it there could block the test for good.
            std::lock_guard lock(statusMutex_);
            if (!status_.empty() && status_.back().empty())
                break;
        }
        // Runs the event loop while waiting, which the dialog's timer needs in order to fire. Up
        // to 200 rounds of 10 ms give it about two seconds.
        QTest::qWait(10);
    }
    std::lock_guard lock(statusMutex_);
    // Must hold before front() and back() are used; it also demands at least one progress text
    // besides the closing empty one.
    ASSERT_GE(status_.size(), 2u);
    // rfind() with position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(status_.front().rfind("Updating GP data: ", 0), 0u) << status_.front();
    EXPECT_EQ(status_.back(), "");
}

// An empty progress text means that no update is running; any other text passes through unchanged.
TEST(GPUpdateStatusText, AnEmptyProgressTextShowsTheIdleText)
{
    EXPECT_EQ(StatusBarTextOfProgress(""), "Ready");
    EXPECT_EQ(StatusBarTextOfProgress("Updating GP data: x"), "Updating GP data: x");
}

// Pins the fault where the status bar stayed blank after every update until
// the program ended: without a callback the texts reach the frame's idle text.
TEST_F(GPUpdateToolTest, TheIdleTextComesBackAfterAnUpdate)
{
    // Keeps only status texts; other notifications are ignored, as they would disturb the first
    // and last entries compared below.
    struct StatusSink final : NotificationSink {
        void Post(Notification notification) override
        {
            if (notification.message != UWM_SET_STATUS_TEXT)
                return;
            std::lock_guard lock(mutex);
            texts.push_back(notification.text);
        }
        std::mutex mutex;
        std::vector<std::string> texts;
    };
    auto sink = std::make_shared<StatusSink>();
    // The fixture's log is attached as the sink at this point. It is remembered so that it can be
    // put back, and until then log_ receives nothing.
    const std::shared_ptr<NotificationSink> previous = AttachedNotificationSink();
    AttachNotificationSink(sink);
    FakeHttpServer server([](const FakeRequest&) { return Reply(GPCsv({{5, "A", "2024-02-10T00:00:00.000000"}})); },
                          LocalhostTls());
    RouteHttpsTo(server);
    GPUpdateToolContext context = Context();
    // Without a callback the dialog posts its texts as notifications, which is the path under
    // test.
    context.statusText = nullptr;
    auto dialog = std::make_unique<CTLEUpdate>(context);
    ASSERT_TRUE(dialog->StartUpdate());
    ASSERT_TRUE(worker_.WaitUntilIdle(30s));
    for (int i = 0; i < 200; ++i) {
        {
            std::lock_guard lock(sink->mutex);
            if (!sink->texts.empty() && sink->texts.back() == "Ready")
                break;
        }
        QTest::qWait(10);
    }
    // The dialog goes while the local sink is still attached, so anything it posts on closing does
    // not end up in the fixture's log.
    dialog.reset();
    AttachNotificationSink(previous);
    std::lock_guard lock(sink->mutex);
    ASSERT_GE(sink->texts.size(), 2u);
    EXPECT_EQ(sink->texts.front().rfind("Updating GP data: ", 0), 0u) << sink->texts.front();
    EXPECT_EQ(sink->texts.back(), "Ready");
}

// The schedule is driven by a clock variable and direct calls of CheckDue(), so weeks pass without
// waiting. Start() sets a due time and arms a timer for the time left, capped at kMaxStepMs; each
// check either arms the next step or fires once and sets a new due time.
TEST(GPUpdateScheduleTest, AFiveWeekPeriodFiresAtItsDueTimeAndCatchesUpOnce)
{
    int64_t now = kStartTime;
    int fired = 0;
    GPUpdateSchedule schedule([&] { return now; }, [&] { ++fired; });
    // 3,024,000 s are 3,024,000,000 ms, more than the 2,147,483,647 that a 32-bit int can hold, so
    // the wait has to be split into steps.
    const int64_t fiveWeeks = 5 * 604800; // beyond what one timer can wait
    schedule.Start(fiveWeeks);
    EXPECT_EQ(schedule.DueTime(), kStartTime + fiveWeeks);
    EXPECT_EQ(schedule.ArmedIntervalMs(), GPUpdateSchedule::kMaxStepMs);

    // Thirty seconds before the due time the timer is armed for 30000 ms. Firing 20 s late still
    // sets the next due time to exactly three periods after the start. After a longer sleep the
    // old rhythm is dropped: the next due time is counted from the waking moment, hence the extra
    // 500 s, and the check 100 s later fires nothing more.
    struct Step {
        int64_t clock;
        int wantFired;
        int64_t wantDue;
        int wantArmedMs;
    } steps[] = {
        {kStartTime + 60, 0, kStartTime + fiveWeeks, GPUpdateSchedule::kMaxStepMs},
        {kStartTime + fiveWeeks - 30, 0, kStartTime + fiveWeeks, 30000},
        {kStartTime + fiveWeeks - 1, 0, kStartTime + fiveWeeks, 1000},
        {kStartTime + fiveWeeks, 1, kStartTime + 2 * fiveWeeks, GPUpdateSchedule::kMaxStepMs},
        // Woken 20 s late: fires once, the period stays anchored.
        {kStartTime + 2 * fiveWeeks + 20, 2, kStartTime + 3 * fiveWeeks, GPUpdateSchedule::kMaxStepMs},
        // Slept through three periods: one catch-up, the next a period later.
        {kStartTime + 6 * fiveWeeks + 500, 3, kStartTime + 7 * fiveWeeks + 500, GPUpdateSchedule::kMaxStepMs},
        {kStartTime + 6 * fiveWeeks + 600, 3, kStartTime + 7 * fiveWeeks + 500, GPUpdateSchedule::kMaxStepMs},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.clock - kStartTime);
        now = s.clock;
        schedule.CheckDue();
        EXPECT_EQ(fired, s.wantFired);
        EXPECT_EQ(schedule.DueTime(), s.wantDue);
        EXPECT_EQ(schedule.ArmedIntervalMs(), s.wantArmedMs);
    }
    schedule.Stop();
    // -1 says that no timer is armed.
    EXPECT_EQ(schedule.ArmedIntervalMs(), -1);
    // Far beyond the last due time, so only the stop can be what keeps the count at 3.
    now += 10 * fiveWeeks;
    schedule.CheckDue();
    EXPECT_EQ(fired, 3);
}

// Joins schedule, dialog and worker: interval 3 with a count of 5 is 35 days. One second before
// that nothing is requested; at the due second one update runs and the next time is logged,
// counted from the due time.
TEST_F(GPUpdateToolTest, AFiveWeekScheduleUpdatesWhenDueAndLogsTheNextTime)
{
    FakeHttpServer server([](const FakeRequest&) { return Reply(GPCsv({{5, "A", "2024-02-10T00:00:00.000000"}})); },
                          LocalhostTls());
    RouteHttpsTo(server);
    profile_.WriteInt("TLE_UPDATE", "AT_INTERVAL", 1);
    profile_.WriteInt("TLE_UPDATE", "INTERVAL", 3);
    profile_.WriteInt("TLE_UPDATE", "NUM_INTERVALS", 5);
    std::unique_ptr<CTLEUpdate> dialog = Open();
    // 2024-03-01 12:00 UTC + 35 days
    EXPECT_EQ(LinesWith("Next GP update"), std::vector<std::string>{"Next GP update scheduled for 2024-04-05 12:00 UTC"});
    EXPECT_EQ(log_->SeverityOf("Next GP update"), static_cast<int>(MessageSeverity::Information));
    log_->Clear();

    now_ = kStartTime + 35 * 86400 - 1;
    // Schedule() gives const access only; the cast lets the test make the check that the timer
    // would make much later.
    const_cast<GPUpdateSchedule&>(dialog->Schedule()).CheckDue();
    Settle();
    EXPECT_EQ(server.Requests().size(), 0u);

    now_ = kStartTime + 35 * 86400;
    const_cast<GPUpdateSchedule&>(dialog->Schedule()).CheckDue();
    Settle();
    EXPECT_EQ(server.Requests().size(), 1u) << log_->Dump();
    // Another 35 days after 5 April. The log was cleared after opening, so this is the line
    // written by the firing and no leftover.
    EXPECT_EQ(LinesWith("Next GP update"), std::vector<std::string>{"Next GP update scheduled for 2024-05-10 12:00 UTC"});
}

TEST_F(GPUpdateToolTest, ChosenFilesFillTheLocalFileFieldAsAQuotedList)
{
    std::unique_ptr<CTLEUpdate> dialog = Open();
    // Selects the local file source, because the browse button is enabled for that source alone
    // and a disabled button ignores the click.
    Control<QComboBox>(*dialog, "source")->setCurrentIndex(3);
    QLineEdit* local = Control<QLineEdit>(*dialog, "localFile");
    local->setText("/kept.tle");
    chosen_ = std::nullopt; // cancelled: nothing changes
    QTest::mouseClick(Control<QPushButton>(*dialog, "browse"), Qt::LeftButton);
    EXPECT_EQ(local->text(), "/kept.tle");
    // Only the first path contains a comma, so only that one is quoted in the field, and splitting
    // the applied text must return both paths unchanged.
    chosen_ = std::vector<std::string>{"/data/GP, new/a.tle", "/data/b.tle"};
    QTest::mouseClick(Control<QPushButton>(*dialog, "browse"), Qt::LeftButton);
    EXPECT_EQ(local->text(), "\"/data/GP, new/a.tle\", /data/b.tle");
    ASSERT_TRUE(dialog->ApplyControls());
    std::string list;
    ASSERT_TRUE(dialog->GetLocalFile(list));
    EXPECT_EQ(SplitFileList(list), *chosen_);
}

// Uses the real file dialog. HOME points to a folder of the test's own, so the first opening can
// be told from the working folder, and the second must open where the first choice was made.
TEST_F(GPUpdateToolTest, TheChooserShowsEveryElementSetTypeInTheLastFolderElseHome)
{
    const std::string chosenFolder = folder_.Path() + "/sets";
    WriteFile(chosenFolder + "/iss.tle", kTle);
    const QByteArray home = QByteArray::fromStdString(folder_.Path() + "/home");
    std::filesystem::create_directories(home.toStdString());
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home);
    GPUpdateToolContext context = Context();
    context.chooseFiles = nullptr; // the real dialog
    CTLEUpdate dialog(context);
    Control<QComboBox>(dialog, "source")->setCurrentIndex(3);

    // What the dialog opens on, and the file to choose (none: cancel).
    struct Opened {
        QString folder;
        QString filter;
    };
    auto browse = [&dialog](const QString& choose) {
        Opened opened;
        // Queued before the click, because the click does not return until the modal chooser
        // closes. The chooser's own event loop runs this function, which notes what is shown and
        // then closes it.
        QTimer::singleShot(0, [&opened, choose] {
            auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(chooser, nullptr);
            opened = {QDir(chooser->directory()).absolutePath(), chooser->selectedNameFilter()};
            if (choose.isEmpty()) {
                chooser->reject();
                return;
            }
            chooser->selectFile(choose);
            // accept() is protected in QFileDialog, so it is invoked by name through the
            // meta-object; the direct connection runs it at once.
            QMetaObject::invokeMethod(chooser, "accept", Qt::DirectConnection);
        });
        QTest::mouseClick(Control<QPushButton>(dialog, "browse"), Qt::LeftButton);
        return opened;
    };
    const Opened first = browse(QString::fromStdString(chosenFolder + "/iss.tle"));
    EXPECT_EQ(first.folder, QDir(QString::fromLatin1(home)).absolutePath()) << "the home folder, not the working one";
    EXPECT_TRUE(first.filter.startsWith(QStringLiteral("All GP data files ("))) << first.filter.toStdString();
    for (const char* pattern : {"*.csv", "*.json", "*.kvn", "*.xml", "*.tle", "*.3le", "*.2le", "*.txt"})
        EXPECT_TRUE(first.filter.contains(QLatin1String(pattern))) << pattern;
    EXPECT_EQ(Control<QLineEdit>(dialog, "localFile")->text().toStdString(), chosenFolder + "/iss.tle");
    // The next time it opens where the last files were chosen.
    const Opened second = browse(QString());
    EXPECT_EQ(second.folder.toStdString(), chosenFolder);
    // The environment belongs to the whole process, so tests that run later need the old value
    // back.
    qputenv("HOME", oldHome);
}

// Each unreadable path gets its own error with the system's reason, and a folder counts as
// unreadable. If no file is left nothing is imported and no change is announced; if some are left,
// those are imported and the change is announced once.
TEST_F(GPUpdateToolTest, UnreadableChosenFilesAreReportedAndLeftOut)
{
    const std::string good = folder_.Path() + "/in/good.tle";
    WriteFile(good, kTle);
    const std::string missing = folder_.Path() + "/in/missing.tle";
    const std::string folder = folder_.Path() + "/in";
    std::unique_ptr<CTLEUpdate> dialog = Open();

    chosen_ = std::vector<std::string>{missing, folder};
    dialog->UpdateFromFile();
    Settle();
    EXPECT_EQ(LinesWith("cannot be read"),
              (std::vector<std::string>{"The GP data file " + missing + " cannot be read: No such file or directory",
                                        "The GP data file " + folder + " cannot be read: Is a directory"}));
    EXPECT_EQ(log_->SeverityOf("cannot be read"), static_cast<int>(MessageSeverity::Error));
    EXPECT_EQ(log_->GPDataChanged(), 0);
    EXPECT_TRUE(worker_.IsIdle());

    log_->Clear();
    // The missing file comes first, so the import must go on past a failure to reach the good one.
    chosen_ = std::vector<std::string>{missing, good};
    dialog->UpdateFromFile();
    Settle();
    EXPECT_EQ(LinesWith("cannot be read").size(), 1u);
    EXPECT_EQ(EpochOf(25544).substr(0, 10), "2024-02-29");
    EXPECT_EQ(log_->GPDataChanged(), 1);

    // Cancelling the chooser starts nothing.
    log_->Clear();
    chosen_ = std::nullopt;
    dialog->UpdateFromFile();
    Settle();
    EXPECT_TRUE(log_->Lines().empty()) << log_->Dump();
}

// The first path would fall into two pieces at its comma if the files were handed on as plain
// joined text; both catalogue numbers must arrive for the list to have stayed whole.
TEST_F(GPUpdateToolTest, AnImportOfFilesOneOfWhosePathsHoldsACommaAndABlank)
{
    const std::string odd = folder_.Path() + "/GP, new/iss.tle";
    const std::string plain = folder_.Path() + "/plain/noaa.tle";
    WriteFile(odd, kTle);
    WriteFile(plain, kTle2);
    std::unique_ptr<CTLEUpdate> dialog = Open();
    // Where the worker takes one joined text this case cannot work, so it is skipped with the
    // reason instead of failing.
    if (!WorkerTakesPathList())
        GTEST_SKIP() << "the element-set worker takes the files as one comma-separated text";
    chosen_ = std::vector<std::string>{odd, plain};
    dialog->UpdateFromFile();
    Settle();
    EXPECT_TRUE(LinesWith("cannot be read").empty()) << log_->Dump();
    EXPECT_EQ(EpochOf(25544).substr(0, 10), "2024-02-29") << log_->Dump();
    EXPECT_EQ(EpochOf(33591).substr(0, 10), "2024-02-29") << log_->Dump();
}

TEST_F(GPUpdateToolTest, FileImportGivenPathsNeedsNoChooser)
{
    const std::string plain = folder_.Path() + "/plain/noaa.tle";
    WriteFile(plain, kTle2);
    std::unique_ptr<CTLEUpdate> dialog = Open();
    // A trap: if the chooser were asked after all, this path would be reported as unreadable and
    // the last check would fail.
    chosen_ = std::vector<std::string>{"/should/not/be/asked"};
    dialog->UpdateFromFile(std::vector<std::string>{plain});
    Settle();
    EXPECT_EQ(EpochOf(33591).substr(0, 10), "2024-02-29") << log_->Dump();
    EXPECT_TRUE(LinesWith("cannot be read").empty());
}

// The flag is captured by reference and set only after the dialog is built, so the opening runs
// normally and the refusals come from the flag being read at each call.
TEST_F(GPUpdateToolTest, ShutdownRefusesUpdatesAndImportsSilently)
{
    bool shuttingDown = false;
    GPUpdateToolContext context = Context();
    context.isShuttingDown = [&] { return shuttingDown; };
    CTLEUpdate dialog(context);
    shuttingDown = true;
    EXPECT_FALSE(dialog.StartUpdate());
    // An import that went ahead would log this missing file as unreadable, so the empty log shows
    // that it stopped earlier. Unlike the refusal of a busy worker, this one gives no warning.
    chosen_ = std::vector<std::string>{"/nonexistent"};
    dialog.UpdateFromFile();
    Pump();
    EXPECT_TRUE(log_->Lines().empty()) << log_->Dump();
}

} // namespace
