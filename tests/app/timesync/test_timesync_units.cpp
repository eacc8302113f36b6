// The pieces of time synchronisation that need no window: the capability
// check, the schedule's period and re-arming, the server list file and the
// launcher's command line.

#include "app/timesync/ChronolinkLauncher.h"
#include "app/timesync/ProcessElevation.h"
#include "app/timesync/TimeServerList.h"
#include "app/timesync/TimeSyncTimer.h"
#include "app_test_support.h"
#include "model/core/Formatting.h"
#include "model/core/ProfileStore.h"
#include "model/core/StringTable.h"
#include "timeserver/Registration.h"

#include <gtest/gtest.h>

#include <fstream>
#include <linux/capability.h>

namespace {

using apptest::TestFolders;
namespace fs = std::filesystem;

// The capability set comes from a callable, so every case can be tried without running the test
// with special rights. An unreadable set counts as not elevated.
TEST(ProcessElevation, TrueOnlyWithCapSysTimeInTheEffectiveSet)
{
    struct Case {
        const char* what;
        std::optional<std::uint64_t> effective;
        bool elevated;
    };
    // CAP_SYS_TIME is a bit number, not a mask, so it has to be shifted. The 64-bit operand keeps
    // the shift valid for capability numbers above 31.
    const std::uint64_t sysTime = std::uint64_t{1} << CAP_SYS_TIME;
    const Case cases[] = {
        {"only CAP_SYS_TIME", sysTime, true},
        {"every capability", ~std::uint64_t{0}, true},
        {"CAP_SYS_TIME among others", sysTime | (std::uint64_t{1} << CAP_NET_ADMIN), true},
        {"none", std::uint64_t{0}, false},
        {"everything but CAP_SYS_TIME", ~sysTime, false},
        {"CAP_SYS_ADMIN alone", std::uint64_t{1} << CAP_SYS_ADMIN, false},
        {"unreadable", std::nullopt, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsProcessElevated([&] { return c.effective; }), c.elevated) << c.what;
    // A default-constructed reader must give false, just like a set that could not be read.
    EXPECT_FALSE(IsProcessElevated(CapabilityReader{})) << "no reader";
}

// Reads the real set of the test process. Only success is checked, since the contents depend on
// the account that runs the tests.
TEST(ProcessElevation, OwnSetIsReadable)
{
    EXPECT_TRUE(ReadEffectiveCapabilities().has_value());
}

TEST(TimeSyncSchedule, PeriodOfEveryUnitAndCount)
{
    // Lengths in the order of the unit keys 0 to 4. A month counts as 30 days: 30 * 86,400 =
    // 2,592,000 seconds.
    const std::int64_t seconds[] = {60, 3600, 86400, 604800, 2592000};
    const int texts[] = {IDS_INTERVAL_MINUTES, IDS_INTERVAL_HOURS, IDS_INTERVAL_DAYS, IDS_INTERVAL_WEEKS,
                         IDS_INTERVAL_MONTHS};
    for (int key = 0; key < kTimeSyncUnitCount; ++key) {
        // A unit's position in the table must equal its key, because the key is what the profile
        // stores. Reordering the table would change the meaning of saved settings.
        EXPECT_EQ(TimeSyncUnits()[key].key, key);
        EXPECT_EQ(TimeSyncUnits()[key].textId, texts[key]);
        for (int count = kMinTimeSyncIntervals; count <= kMaxTimeSyncIntervals; ++count) {
            const std::optional<std::int64_t> period = TimeSyncPeriodMs(key, count);
            ASSERT_TRUE(period) << "unit " << key;
            EXPECT_EQ(*period, seconds[key] * count * 1000) << "unit " << key << " count " << count;
        }
    }
    // 100 months: 259,200,000,000 ms, far above what one timer waits.
    EXPECT_EQ(*TimeSyncPeriodMs(4, 100), 259200000000LL);
    // Keys on either side of the range 0 to 4 give an empty optional instead of some default
    // period, so callers have to test the result before using it.
    EXPECT_FALSE(TimeSyncPeriodMs(5, 1));
    EXPECT_FALSE(TimeSyncPeriodMs(-1, 1));
    EXPECT_STREQ(LoadStringText(IDS_INTERVAL_MONTHS), "Months");
}

// A period longer than kMaxTimerWaitMs is split into several waits, and Fired may come only after
// the last of them. One millisecond above the limit already takes two waits; two months,
// 5,184,000,000 ms, take three.
TEST(TimeSyncSchedule, LongPeriodsRearmUntilTheWholePeriodHasPassed)
{
    struct Case {
        std::int64_t periodMs;
        int waits;  // timer waits per firing
    };
    const Case cases[] = {
        {60000, 1},
        {kMaxTimerWaitMs, 1},
        {kMaxTimerWaitMs + 1, 2},
        {*TimeSyncPeriodMs(4, 1), 2},    // 30 days
        {*TimeSyncPeriodMs(4, 2), 3},    // two months: more than one capped wait would give
        {*TimeSyncPeriodMs(4, 100), 121},
    };
    for (const Case& c : cases) {
        TimeSyncTimer timer;
        int fired = 0;
        QObject::connect(&timer, &TimeSyncTimer::Fired, [&] { ++fired; });
        timer.Start(c.periodMs);
        EXPECT_TRUE(timer.IsActive());
        // Each wait is what was left before it minus what is left after it.
        std::int64_t waited = c.periodMs - timer.RemainingAfterWaitMs();
        EXPECT_LE(waited, kMaxTimerWaitMs);
        int waits = 1;
        // The limit of 1000 ends the loop even if the timer never fires; the longest case needs
        // 121 waits.
        while (waits < 1000) {
            const std::int64_t before = timer.RemainingAfterWaitMs();
            timer.ElapseWaitForTest();
            // On firing, the timer has already re-armed, so its remainder belongs to the next
            // period. Subtracting it from the old one would mix two periods, hence the exit before
            // the wait is computed.
            if (fired)
                break;
            const std::int64_t wait = before - timer.RemainingAfterWaitMs();
            EXPECT_GT(wait, 0);
            EXPECT_LE(wait, kMaxTimerWaitMs);
            waited += wait;
            ++waits;
        }
        EXPECT_EQ(fired, 1) << c.periodMs;
        EXPECT_EQ(waits, c.waits) << c.periodMs;
        // The waits must add up to the exact period. For the limit plus one, the first wait is the
        // limit, the second is 1 ms, and the next elapse fires.
        EXPECT_EQ(waited, c.periodMs) << c.periodMs;
        // Re-armed for the next full period.
        EXPECT_TRUE(timer.IsActive());
        EXPECT_EQ(timer.RemainingAfterWaitMs(), c.periodMs - NextTimerWaitMs(c.periodMs));
        timer.Stop();
        EXPECT_FALSE(timer.IsActive());
    }
}

// Element names match in any case, but only direct children of the root count. Entries without an
// address, with a dotless name or with an empty part between dots are skipped, and the rest keep
// the file's order.
TEST(TimeServerList, ReadsServerChildrenWithValidAddresses)
{
    TestFolders folders("timesrvrs-read", false);
    const fs::path file = folders.User() / kTimeServersFile;
    std::ofstream(file) << "<TimeServers>"
                           "<Server Address=\"time-a-g.nist.gov\"/>"
                           "<SERVER Address=\"192.168.1.10\"/>"
                           "<server Address=\"pool.ntp.org\"/>"
                           "<Server Address=\"nodot\"/>"
                           "<Server/>"
                           "<Other Address=\"other.example.org\"/>"
                           "<Server Address=\"two..dots.example.org\"/>"
                           "<Group><Server Address=\"nested.example.org\"/></Group>"
                           "<Server Address=\"time-a-g.nist.gov\"/>"
                           "</TimeServers>";
    // The repeated address is still there: reading does not remove duplicates,
    // UniqueServerAddresses does.
    EXPECT_EQ(ReadTimeServers(), (std::vector<std::string>{"time-a-g.nist.gov", "192.168.1.10", "pool.ntp.org",
                                                            "time-a-g.nist.gov"}));
}

// Three inputs give the same empty result without an error: no file, a file of zero bytes, and a
// root element without children.
TEST(TimeServerList, MissingOrEmptyFilesGiveAnEmptyList)
{
    TestFolders folders("timesrvrs-missing", false);
    EXPECT_TRUE(ReadTimeServers().empty());
    std::ofstream(folders.User() / kTimeServersFile) << "";
    EXPECT_TRUE(ReadTimeServers().empty());
    std::ofstream(folders.User() / kTimeServersFile) << "<TimeServers/>";
    EXPECT_TRUE(ReadTimeServers().empty());
}

TEST(TimeServerList, UserCopyBeforeTheShippedOne)
{
    TestFolders folders("timesrvrs-shipped", true);
    const std::vector<std::string> shipped = ReadTimeServers();
    ASSERT_FALSE(shipped.empty());
    EXPECT_EQ(shipped.front(), "time.nist.gov");
    EXPECT_NE(std::find(shipped.begin(), shipped.end(), "pool.ntp.org"), shipped.end());
    for (const std::string& server : shipped)
        EXPECT_TRUE(IsValidServerAddress(server)) << server;

    // Without a path the list goes to the user folder. From then on it replaces the shipped list
    // completely; the two are not merged.
    ASSERT_TRUE(WriteTimeServers({"ntp.example.org", "10.0.0.1"}));
    EXPECT_EQ(ReadTimeServers(), (std::vector<std::string>{"ntp.example.org", "10.0.0.1"}));
    EXPECT_EQ(apptest::fs::exists(folders.User() / kTimeServersFile), true);
}

TEST(TimeServerList, WritesOneServerPerAddressWithoutDeclaration)
{
    TestFolders folders("timesrvrs-write", false);
    const fs::path file = folders.User() / kTimeServersFile;
    // The ampersand checks the escaping: it has to reach the file as &amp; or the XML could not be
    // parsed again.
    ASSERT_TRUE(WriteTimeServers(file.string(), {"a.example.org", "b&c.example.org"}));
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "<TimeServers><Server Address=\"a.example.org\"/><Server Address=\"b&amp;c.example.org\"/>"
                    "</TimeServers>");
}

// Keeps the first occurrence of each address in its original order and drops empty texts and the
// placeholder of a new entry. The comparison respects case, so B.example.org stays beside
// b.example.org, although the dialog ignores case when it looks up the stored server.
TEST(TimeServerList, UniqueAddressesKeepTheFirstAndDropPlaceholders)
{
    EXPECT_EQ(UniqueServerAddresses({"b.example.org", "a.example.org", "b.example.org", "B.example.org",
                                     LoadStringText(IDS_NEW_TIME_SERVER), "", "10.1.2.3", "10.1.2.3"}),
              (std::vector<std::string>{"b.example.org", "a.example.org", "B.example.org", "10.1.2.3"}));
}

TEST(ChronolinkLauncher, CommandAndHelperPath)
{
    TestFolders folders("launcher", false);
    MemoryProfileStore profile;
    EXPECT_EQ(ChronolinkServerPath(profile), (folders.Program() / "chronolink").string());
    // A relative path is not used, so the result is still the helper in the program folder. Only
    // an absolute path replaces it.
    profile.WriteString(kChronolinkSettingsGroup, kLocalServerKey, "relative/chronolink");
    EXPECT_EQ(ChronolinkServerPath(profile), (folders.Program() / "chronolink").string());
    profile.WriteString(kChronolinkSettingsGroup, kLocalServerKey, "/opt/skyvane/chronolink");
    EXPECT_EQ(ChronolinkServerPath(profile), "/opt/skyvane/chronolink");

    // The launcher goes in front of the helper only if the first argument is true and a launcher
    // path is given; in the other two cases the helper is started directly.
    EXPECT_EQ(ChronolinkCommand(true, "/usr/bin/pkexec", "/x/chronolink"),
              (std::vector<std::string>{"/usr/bin/pkexec", "/x/chronolink"}));
    EXPECT_EQ(ChronolinkCommand(false, "/usr/bin/pkexec", "/x/chronolink"),
              (std::vector<std::string>{"/x/chronolink"}));
    EXPECT_EQ(ChronolinkCommand(true, "", "/x/chronolink"), (std::vector<std::string>{"/x/chronolink"}));
}

TEST(ChronolinkLauncher, TheVariableReplacesPkexecOnlyWithAnExecutable)
{
    TestFolders folders("launcher-variable", false);
    const fs::path script = folders.Root() / "launch.sh";
    // A file created this way has no execute permission, so the variable names an existing file
    // that cannot be run yet. The expected result is then empty.
    std::ofstream(script) << "#!/bin/sh\nexit 0\n";
    ::setenv(kChronolinkLauncherVariable, script.c_str(), 1);
    EXPECT_EQ(ChronolinkLauncherPath(), "") << "not executable yet";
    fs::permissions(script, fs::perms::owner_all);
    EXPECT_EQ(ChronolinkLauncherPath(), script.string());
    ::setenv(kChronolinkLauncherVariable, "launch.sh", 1);
    // Whether pkexec is found depends on the machine, so both outcomes are accepted. The variable
    // belongs to the whole process and is removed afterwards, or it would affect later tests.
    const std::string fallback = ChronolinkLauncherPath();
    EXPECT_TRUE(fallback.empty() || fallback == kPkexecPath) << "a relative launcher is ignored";
    ::unsetenv(kChronolinkLauncherVariable);
}

}  // namespace
