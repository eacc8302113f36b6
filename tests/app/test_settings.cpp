// Settings through a real settings file: the first-start defaults, the main
// window's SETTINGS clock rate, bad texts, the binary rule, the global time offset and
// numbers that never follow the process locale.

#include "app/application/AppSettings.h"
#include "app/application/SkyvaneApp.h"
#include "ui/QtProfileStore.h"
#include "app_test_support.h"
#include "kept_reports.h"
#include "model/core/StringTable.h"

#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using apptest::TestFolders;

// Checks that settings survive the way to the file and back, and which value wins when entries are
// absent, malformed or stored under an older name. The file tests write through one store, let it
// go out of scope and read through a new one, so that the values come from the file and not from
// memory. TestFolders must exist before the store or app that uses it, since it decides where the
// settings file lies. The element-set update tests need no file and use a store in memory, while
// the failed-write test goes through the program object, whose reports reach the attached sink.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(AppSettings, FirstStartGivesTheDefaults)
{
    TestFolders folders("defaults");
    QtProfileStore profile;
    // Two unusual colours, so that a match below can only have come from this argument: the window
    // colour becomes the normal one and the highlight the selected one. The active colour does not
    // depend on them.
    const SystemTableColors system{0x00F0E0D0, 0x00C08040};
    const AppSettingsRecord r = LoadAppSettings(profile, system);
    EXPECT_EQ(r.timeOffset.value, 0.0);
    EXPECT_EQ(r.timeOffset.unit, kOffsetSeconds);
    EXPECT_EQ(r.updateRateMs, 1000);
    EXPECT_EQ(r.timeZone, 0);
    // Compared as one list so that a failure shows all six blend values together.
    EXPECT_EQ((std::vector<int>{r.alphaBlendFootprints, r.alphaBlendLongLatGrid, r.alphaBlendBoundaries,
                                r.alphaBlendFillLand, r.alphaBlendFillSeas, r.alphaBlendTerminator}),
              (std::vector<int>{55, 85, 85, 85, 85, 50}));
    EXPECT_EQ(r.colorTextualNormal, system.window);
    EXPECT_EQ(r.colorTextualSelected, system.highlight);
    EXPECT_EQ(r.colorTextualActive, 0x00FF00u);
    EXPECT_TRUE(r.refractionCorrection);
    EXPECT_EQ(r.api3D, 0);
    EXPECT_EQ(r.fontTextual, "");
    EXPECT_EQ(r.fontVisual, "");
    EXPECT_EQ(r.fontSizeTextual, 0);
    EXPECT_EQ(r.fontSizeVisual, 0);
    EXPECT_EQ(r.symbolSizeSatellites, 0);
    // Reading writes nothing.
    EXPECT_FALSE(std::filesystem::exists(folders.ProfileFile()));
}

// Pins the fault where the settings (a stored password and the key phrase
// that decrypts it) were written readable by everyone.
TEST(AppSettings, TheSettingsFileIsItsOwnersAlone)
{
    TestFolders folders("owner-only");
    // Gives the permission bits alone, without the file type. If stat fails the check fails, and
    // the zeroed struct gives mode 0, which does not match 0600 either.
    const auto mode = [&] {
        struct stat info {};
        EXPECT_EQ(::stat(folders.ProfileFile().c_str(), &info), 0);
        return info.st_mode & 0777;
    };
    {
        QtProfileStore profile;
        profile.WriteString("TLE_UPDATE", "USERNAME", "someone");
    }
    EXPECT_EQ(mode(), 0600u) << "a new file";
    // Stands for a settings file that already exists with wider permissions.
    ASSERT_EQ(::chmod(folders.ProfileFile().c_str(), 0644), 0);
    {
        QtProfileStore profile;
        // Checked before anything is read or written, so opening the store must have closed the
        // file.
        EXPECT_EQ(mode(), 0600u) << "an old file readable by everyone is closed at once";
        EXPECT_EQ(profile.GetString("TLE_UPDATE", "USERNAME", ""), "someone");
        // Widened again while the store is open: opening it cannot mend this, only the batch's
        // write can.
        ASSERT_EQ(::chmod(folders.ProfileFile().c_str(), 0664), 0);
        // Declared after the store and so destroyed before it, which ends the batch while the
        // store still exists.
        QtProfileStore::Batch batch(profile);
        profile.WriteInt("APP_SETTINGS", "TIME_ZONE", 1);
    }
    EXPECT_EQ(mode(), 0600u) << "after a batch";
}

TEST(AppSettings, TheFrameClockRateIsReadUntilTheSettingsHoldTheirOwn)
{
    TestFolders folders("window-clock-rate");
    {
        QtProfileStore profile;
        // Only the SETTINGS entry is written, so APP_SETTINGS has no rate of its own yet and the
        // load has to fall back to this one.
        profile.WriteInt("SETTINGS", "UPDATE_RATE_MS", 250);
    }
    AppSettingsRecord r;
    {
        QtProfileStore profile;
        r = LoadAppSettings(profile, {});
        EXPECT_EQ(r.updateRateMs, 250);
        // Saving writes the rate that was read into APP_SETTINGS, which ends the fallback.
        SaveAppSettings(profile, r);
    }
    QtProfileStore reread;
    // The default of -1 tells an entry that was never written from one holding 250.
    EXPECT_EQ(reread.GetInt("APP_SETTINGS", "UPDATE_RATE_MS", -1), 250);
    // APP_SETTINGS wins from now on.
    reread.WriteInt("SETTINGS", "UPDATE_RATE_MS", 700);
    // SETTINGS now says 700 and APP_SETTINGS 250; the load gives 250.
    EXPECT_EQ(LoadAppSettings(reread, {}).updateRateMs, 250);
}

TEST(AppSettings, TimeOffsetTextsThatAreNoNumberReadAsZero)
{
    TestFolders folders("offset-text");
    struct Case {
        const char* text;
        // The number at the start of the text counts and reading stops at the first character that
        // does not fit: "7,5" gives 7, as the comma is no decimal point, "1e3" gives 1000, and
        // "abc" has no number to begin with and gives 0.
        double want;
    } cases[] = {{"abc", 0.0}, {"", 0.0}, {"2.500000", 2.5}, {"-30", -30.0}, {"1e3", 1000.0}, {"7,5", 7.0}};
    for (const Case& c : cases) {
        QtProfileStore profile;
        profile.WriteString("APP_SETTINGS", "TIME_OFFSET", c.text);
        // An exact comparison is right here, since all the wanted values are exact in binary.
        EXPECT_EQ(LoadAppSettings(profile, {}).timeOffset.value, c.want) << "text '" << c.text << "'";
    }
}

// A binary read takes a value only if it was stored as bytes and has exactly the size asked for;
// otherwise the caller's default comes back. The defaults differ from the stored values, so the
// two cannot be confused.
TEST(AppSettings, BinaryReadsFollowTheExactSizeRule)
{
    TestFolders folders("binary");
    {
        QtProfileStore profile;
        profile.WriteInt("S", "INT", 1234);
        profile.WriteBinary("S", "EIGHT", {1, 2, 3, 4, 5, 6, 7, 8});
        // Negative, so that a sign lost in the four bytes would show.
        profile.WriteBinaryInt32("S", "FOUR", -77);
        profile.WriteBinaryDouble("S", "DOUBLE", 2.75);
        profile.WriteString("S", "TEXT", "12");
    }
    // Through the file, written by one store and read by the next.
    QtProfileStore profile;
    EXPECT_EQ(profile.GetBinaryInt32("S", "INT", 99), 99) << "an integer value is no 4-byte block";
    EXPECT_EQ(profile.GetBinaryInt32("S", "EIGHT", 99), 99) << "8 bytes are no int";
    EXPECT_EQ(profile.GetBinaryInt32("S", "FOUR", 99), -77);
    EXPECT_EQ(profile.GetBinaryDouble("S", "DOUBLE", 0.5), 2.75);
    // The reverse of the eight-byte case: four bytes are no double, so the default 0.5 comes back.
    EXPECT_EQ(profile.GetBinaryDouble("S", "FOUR", 0.5), 0.5);
    EXPECT_EQ(profile.GetBinaryInt32("S", "MISSING", 5), 5);
    EXPECT_EQ(profile.GetInt("S", "EIGHT", 6), 6) << "bytes are no integer";
    EXPECT_EQ(profile.GetInt("S", "INT", 0), 1234);
    // Text is treated differently from bytes: "12" is read as the integer 12.
    EXPECT_EQ(profile.GetInt("S", "TEXT", 0), 12);
    // Bytes are no text either, so the default is returned.
    EXPECT_EQ(profile.GetString("S", "EIGHT", "d"), "d");
}

TEST(AppSettings, TextsWithCommasAndSpacesComeBackWhole)
{
    TestFolders folders("texts");
    {
        QtProfileStore profile;
        // A comma and spaces inside a path: split at the comma, this one file would come back as a
        // list or cut short.
        profile.WriteString("Recent File List", "File1", "/home/a b/one, two.skv");
        // A bar and a comma both separate addresses in this entry, so the store has to hand the
        // text back unchanged.
        profile.WriteString("TLE_UPDATE", "HTTP_FILE", "http://a/x|http://b/y, http://c/z");
    }
    QtProfileStore profile;
    EXPECT_EQ(profile.GetString("Recent File List", "File1", ""), "/home/a b/one, two.skv");
    EXPECT_EQ(profile.GetString("TLE_UPDATE", "HTTP_FILE", ""), "http://a/x|http://b/y, http://c/z");
}

// Regression: a text setting holding a NUL (a hand-edited file) was handed
// on whole, and the file list, address or certificate file it named was
// then opened up to the NUL: another file than the setting's, without a
// word. The NUL comes back shown, so the name opens nothing and says why.
TEST(AppSettings, ATextHoldingANulComesBackWithTheNulShown)
{
    TestFolders folders("nul");
    // Built with a length, because a literal holding only a NUL would join as an empty text and
    // the test would check nothing.
    const std::string nul(1, '\0');
    {
        QtProfileStore profile;
        // The NUL stands in the middle here and at the very end in the next entry, where it is
        // most easily lost.
        profile.WriteString("TLE_UPDATE", "LOCAL_FILE", "/data/iss.tle" + nul + ".old, /data/b.tle");
        profile.WriteString("HTTP", "CA_FILE", "/etc/ca.pem" + nul);
    }
    QtProfileStore profile;
    // The NUL comes back as five visible characters, and the text after it, with the second file
    // of the list, is kept.
    EXPECT_EQ(profile.GetString("TLE_UPDATE", "LOCAL_FILE", ""), "/data/iss.tle<NUL>.old, /data/b.tle");
    EXPECT_EQ(profile.GetString("HTTP", "CA_FILE", ""), "/etc/ca.pem<NUL>");
}

TEST(AppSettings, SaveWritesEveryEntryAndReadsBackTheSame)
{
    TestFolders folders("roundtrip");
    AppSettingsRecord r;
    r.timeOffset = {-12.25, kOffsetHours};
    r.updateRateMs = 40;
    r.timeZone = 1;
    // The six blend values all differ, so two entries swapped in saving or loading would break the
    // comparison.
    r.alphaBlendFootprints = 1;
    r.alphaBlendLongLatGrid = 2;
    r.alphaBlendBoundaries = 3;
    r.alphaBlendFillLand = 4;
    r.alphaBlendFillSeas = 5;
    r.alphaBlendTerminator = 6;
    r.colorTextualNormal = 0x00123456;
    r.colorTextualSelected = 0x00654321;
    r.colorTextualActive = 0x00ABCDEF;
    r.refractionCorrection = false;
    r.api3D = 0;
    r.compressionOptions = {1, 2, 3};
    r.fontTextual = "DejaVu Sans";
    r.fontVisual = "Liberation Sans";
    r.fontSizeTextual = 9;
    r.fontSizeVisual = 11;
    r.fontBoldTextual = true;
    r.fontItalicVisual = true;
    r.symbolSizeSatellites = 7;
    r.symbolSizeObservers = 8;
    {
        QtProfileStore profile;
        SaveAppSettings(profile, r);
    }
    QtProfileStore profile;
    // The system colours passed are empty, so the three table colours can only have come from the
    // file.
    EXPECT_EQ(LoadAppSettings(profile, {}), r);
    // The offset is stored as text with six decimals, whatever its unit: -12.25 becomes
    // "-12.250000".
    EXPECT_EQ(profile.GetString("APP_SETTINGS", "TIME_OFFSET", ""), "-12.250000");
}

// Saves the same record under the locale in force and under a German one, where the decimal sign
// is a comma, and compares the two files as whole texts.
TEST(AppSettings, NumbersInTheFileAreTheSameUnderAGermanLocale)
{
    AppSettingsRecord r;
    r.timeOffset = {1.5, kOffsetMinutes};
    std::string plain, german;
    {
        // Each round has folders of its own, so the second file is written from nothing and not
        // over the first.
        TestFolders folders("locale-c");
        {
            QtProfileStore profile;
            SaveAppSettings(profile, r);
        }
        plain = ReadFile(folders.ProfileFile());
    }
    // Copied into a string, because a later setlocale call may overwrite the text the returned
    // pointer refers to.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "tools/install-deps.sh generates de_DE.UTF-8";
    // Qt keeps a default locale of its own, so changing the C library's alone would leave Qt's
    // number formatting untested.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    {
        TestFolders folders("locale-de");
        {
            QtProfileStore profile;
            SaveAppSettings(profile, r);
        }
        german = ReadFile(folders.ProfileFile());
        QtProfileStore profile;
        // Reading is checked while the German locale is still set: a reader that expected a comma
        // would stop at the point and give 1.
        EXPECT_EQ(LoadAppSettings(profile, {}).timeOffset.value, 1.5);
    }
    // Both locales are put back before the comparisons, so a failing one leaves no German locale
    // behind for later tests.
    std::setlocale(LC_ALL, saved.c_str());
    QLocale::setDefault(QLocale::c());
    // Pins the decimal point itself; the equality alone would also hold if both files had the same
    // wrong form.
    EXPECT_NE(plain.find("TIME_OFFSET=1.500000"), std::string::npos) << "[" << plain << "]";
    EXPECT_EQ(german, plain);
}

TEST(AppSettings, GlobalOffsetPostsOnlyOnAChange)
{
    // Starts at zero seconds, which is why setting that same value first is no change.
    GlobalTimeOffset offset;
    int posts = 0;
    const auto post = [&] { ++posts; };
    EXPECT_FALSE(offset.Set({0.0, kOffsetSeconds}, post));
    EXPECT_TRUE(offset.Set({10.0, kOffsetSeconds}, post));
    EXPECT_FALSE(offset.Set({10.0, kOffsetSeconds}, post));
    EXPECT_TRUE(offset.Set({10.0, kOffsetMinutes}, post)) << "a unit change alone";
    // Of the four calls two post: the step from 0 to 10 seconds and the step from 10 seconds to 10
    // minutes.
    EXPECT_EQ(posts, 2);
    EXPECT_DOUBLE_EQ(offset.Get().Days(), 10.0 / 1440.0);
    EXPECT_DOUBLE_EQ((GlobalTimeOffsetValue{6.0, kOffsetHours}).Days(), 0.25);
    EXPECT_DOUBLE_EQ((GlobalTimeOffsetValue{2.0, kOffsetDays}).Days(), 2.0);
}

// Four threads write and read one store at once, all inside one open batch, and each must read
// back exactly what it has just written.
TEST(AppSettings, ProfileStoreIsSafeFromSeveralThreads)
{
    TestFolders folders("threads");
    QtProfileStore profile;
    QtProfileStore::Batch batch(profile);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // A section for each thread, so no other thread can change the value between its write
            // and its read.
            const std::string section = "T" + std::to_string(t);
            for (int i = 0; i < 200; ++i) {
                profile.WriteInt(section, "N", i);
                EXPECT_EQ(profile.GetInt(section, "N", -1), i);
                profile.WriteBinaryDouble(section, "D", i * 0.5);
                EXPECT_EQ(profile.GetBinaryDouble(section, "D", -1.0), i * 0.5);
            }
        });
    // All threads must have ended before the last read and before the batch and the store go out
    // of scope.
    for (std::thread& thread : threads)
        thread.join();
    // The loop runs from 0 to 199, so the last number written is 199.
    EXPECT_EQ(profile.GetInt("T3", "N", -1), 199);
}

TEST(TleUpdateSettings, TheSharedDebrisSwitchDecidesBothFlagsUntilSavingSetsThemApart)
{
    struct Case {
        const char* name;
        int oldDebris, debrisV2, rocket; // -2: absent
        bool wantDebris, wantRocket;
    } cases[] = {
        {"nothing stored", -2, -2, -2, false, false},
        {"shared switch on", 1, 0, 0, true, true},
        {"shared switch off", 0, 1, 1, false, false},
        {"shared switch -1, separate keys", -1, 1, 0, true, false},
        {"separate debris -1 reads off", -1, -1, 1, false, true},
    };
    // A stored DELETE_DEBRIS other than -1 decides both flags, whatever the separate keys say:
    // with 1, 0, 0 both are on. At -1 each flag follows its own key: with -1, 1, 0 debris is on
    // and rocket bodies are off.
    for (const Case& c : cases) {
        MemoryProfileStore profile;
        if (c.oldDebris != -2)
            profile.WriteInt("TLE_UPDATE", "DELETE_DEBRIS", c.oldDebris);
        if (c.debrisV2 != -2)
            profile.WriteInt("TLE_UPDATE", "DELETE_DEBRIS_V2", c.debrisV2);
        if (c.rocket != -2)
            profile.WriteInt("TLE_UPDATE", "DELETE_ROCKET_BODY", c.rocket);
        const TleUpdateSettings t = ReadTleUpdateSettings(profile);
        EXPECT_EQ(t.deleteDebris, c.wantDebris) << c.name;
        EXPECT_EQ(t.deleteRocketBody, c.wantRocket) << c.name;
        WriteTleUpdateSettings(profile, t);
        // Saving sets the shared switch to -1, which hands the decision to the separate keys. The
        // default of 0 makes a missing entry fail here.
        EXPECT_EQ(profile.GetInt("TLE_UPDATE", "DELETE_DEBRIS", 0), -1) << c.name;
        // Both flags must survive that change: in the case 1, 0, 0 they were on through the shared
        // switch and have to be on now through their own keys.
        EXPECT_EQ(ReadTleUpdateSettings(profile), t) << c.name;
    }
}

TEST(TleUpdateSettings, DefaultsAndTheMembershipRuleBySource)
{
    for (const int source : {0, 1, 2, 4, 5}) {
        MemoryProfileStore profile;
        profile.WriteInt("TLE_UPDATE", "TLE_SOURCE", source);
        const TleUpdateSettings t = ReadTleUpdateSettings(profile);
        // A stored 1 is read as 5; the other sources come back as they are.
        EXPECT_EQ(t.source, source == 1 ? 5 : source);
        // Membership is on by default for sources 0, 2 and 4 and off for 5, and so also for a
        // stored 1.
        EXPECT_EQ(t.updateGroupMembership, source == 0 || source == 2 || source == 4) << "source " << source;
        EXPECT_TRUE(t.deleteUpdateRecentLaunches);
        EXPECT_FALSE(t.deleteDecays);
        EXPECT_FALSE(t.deleteKnownDecayed);
        EXPECT_EQ(t.decayLimitDays, 100);
    }
}

} // namespace

namespace {

// Pins the fault where a settings write that failed (a full disk, a folder
// that cannot be written) left no word in the message log.
TEST(AppSettings, AFailedWriteIsReportedWithItsReasonOnceUntilAWriteSucceeds)
{
    namespace fs = std::filesystem;
    // Each case makes the settings folder unwritable in its own way and can undo it, so one run
    // goes through failure, success and failure again.
    struct Case {
        const char* name;
        std::function<void(const fs::path& folder)> spoil;
        std::function<void(const fs::path& folder)> mend;
        const char* reason;
        bool asRoot; // root writes where the mode says it may not
    } cases[] = {
        {"the settings folder is a file",
         [](const fs::path& folder) { std::ofstream(folder) << "not a folder"; },
         [](const fs::path& folder) {
             fs::remove(folder);
             fs::create_directories(folder);
         },
         "Not a directory", true},
        {"the settings folder is read-only",
         [](const fs::path& folder) {
             fs::create_directories(folder);
             ::chmod(folder.c_str(), 0500);
         },
         [](const fs::path& folder) { ::chmod(folder.c_str(), 0700); }, "Permission denied", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Root ignores the folder's mode, so the read-only case would write without an error and
        // report nothing.
        if (::geteuid() == 0 && !c.asRoot)
            continue;
        TestFolders folders("write-failure");
        const fs::path file = folders.ProfileFile();
        // Done before the app is made, so its very first write already fails.
        c.spoil(file.parent_path());
        auto reports = std::make_shared<KeptReports>();
        // Attached before the app exists, so no report is missed.
        AttachNotificationSink(reports);
        {
            CSkyvaneApp app;
            // The expected text names the file as the app's own store knows it and gives the
            // system's reason for the failure.
            const std::string expected = FormatStringId(
                IDS_SETTINGS_WRITE_FAILED, app.QtProfile().FileName().toUtf8().constData(), c.reason);
            app.Profile().WriteInt("APP_SETTINGS", "TIME_ZONE", 1);
            app.Profile().WriteInt("APP_SETTINGS", "3D_API", 2);
            // Two writes have failed by now, but only the first is told.
            ASSERT_EQ(reports->Texts(), std::vector<std::string>{expected}) << "once, naming the file and why";
            // What failed is written with the next write that succeeds.
            c.mend(file.parent_path());
            // Writes a third entry; the two that failed before must reach the file along with it.
            app.Profile().WriteInt("APP_SETTINGS", "REFRACTION_CORRECTION", 0);
            EXPECT_EQ(reports->Texts().size(), 1u);
            const std::string written = ReadFile(file);
            EXPECT_NE(written.find("TIME_ZONE=1"), std::string::npos) << written;
            EXPECT_NE(written.find("3D_API=2"), std::string::npos) << written;
            // A failure after a success is told again.
            fs::remove_all(file.parent_path());
            // The folder was removed first because the first case creates a plain file at that
            // very path.
            c.spoil(file.parent_path());
            app.Profile().WriteInt("APP_SETTINGS", "TIME_ZONE", 0);
            // The success in between ended the silence, so the same text now stands there twice.
            EXPECT_EQ(reports->Texts(), (std::vector<std::string>{expected, expected}));
            // Mended before the app and the test folders are destroyed, so that neither meets a
            // spoiled folder.
            c.mend(file.parent_path());
        }
        AttachNotificationSink(nullptr);
    }
}

} // namespace
