// skyvane-uninstall on made-up installations in temporary folders: the
// manifest's reading, the question on a pseudo-terminal, no terminal, the
// dry run, hostile and damaged manifests, registrations of this and of other
// installations, user data (only the program's own files of the data folder),
// a second run, and the package's command and manifest.
#include "uninstall_test_support.h"

#include "app/timesync/TimeServerList.h"
#include "app/tools/Websites.h"
#include "model/objects/ReferenceCatalogs.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/objects/SatelliteGroup.h"
#include "model/observers/HorizonMaskCollection.h"
#include "model/observers/ObserverDatabase.h"
#include "model/observers/ObserverGroup.h"
#include "uninstaller/Manifest.h"
#include "uninstaller/Registrations.h"
#include "uninstaller/Uninstaller.h"
#include "uninstaller/UserData.h"

#include <gtest/gtest.h>


namespace {

using namespace uninstall_test;

// Each test gets a fresh installation and an "outside" folder beside the prefix that no removal
// may reach. The manifest is not written here: a test calls WriteManifest() or writes its own text
// first, since the uninstaller reads it from the program folder.
class Uninstall : public ::testing::Test {
protected:
    // Must stay the first member: install and outside are initialised from home.Root(), and
    // members are built in the order they are declared. Being destroyed last, it also deletes the
    // tree after the others are done with it.
    TempHome home;
    FakeInstall install{home.Root()};
    fs::path outside = home.Root() / "outside";

    void SetUp() override
    {
        install.AddFile("lib/skyvane/skyvane", "program\n");
        install.AddFile("lib/skyvane/Data/Satellites.xml", "<satellites/>\n");
        // AddFile also lists the parent folders below lib/skyvane, so this one call adds "dir
        // lib/skyvane/plugins/rotor" and "dir lib/skyvane/plugins" to the manifest.
        install.AddFile("lib/skyvane/plugins/rotor/Rot2ProgDriver.so", "plugin\n");
        install.AddFile("share/applications/skyvane.desktop", "[Desktop Entry]\n");
        install.AddFile("share/doc/skyvane/copyright", "Format: x\n");
        // Listed by hand because AddFile adds folder lines just for parents below lib/skyvane/.
        // The shared parents share/doc and share/applications stay unlisted, so no check expects
        // them to go.
        install.AddLine("dir share/doc/skyvane");
        // AddLine records the manifest line and creates nothing; the link itself is made by the
        // next statement. Its target is relative to bin, so it resolves inside the prefix wherever
        // the temporary folder lies.
        install.AddLine("link bin/skyvane");
        fs::create_symlink("../lib/skyvane/skyvane", install.Prefix() / "bin/skyvane");
        WriteFile(outside / "victim.txt", "not Skyvane's\n");
        WriteFile(outside / "Data/Satellites.xml", "the user's own\n");
    }

    // Exists() looks at the link itself, so a bin/skyvane left dangling after its target was
    // removed still counts as present and fails the check.
    void ExpectAllGone() const
    {
        for (const std::string& path : install.Paths())
            EXPECT_FALSE(Exists(install.Prefix() / path)) << path;
        // The manifest is not one of its own entries, so Paths() does not name it and it needs a
        // check of its own.
        EXPECT_FALSE(Exists(install.Manifest()));
        EXPECT_FALSE(Exists(install.Prefix() / kProgramDir));
    }
    void ExpectAllThere() const
    {
        for (const std::string& path : install.Paths())
            EXPECT_TRUE(Exists(install.Prefix() / path)) << path;
        EXPECT_TRUE(Exists(install.Manifest()));
    }
    // Compares contents, not mere presence, so a file that was emptied or rewritten through a link
    // is noticed too.
    void ExpectOutsideUntouched() const
    {
        EXPECT_EQ(ReadFile(outside / "victim.txt"), "not Skyvane's\n");
        EXPECT_EQ(ReadFile(outside / "Data/Satellites.xml"), "the user's own\n");
    }
};

TEST(UninstallManifest, ReadsOnlyWholeWellFormedManifests)
{
    // The number on the end line counts the lines between the prefix line and itself: package,
    // registration, dir, file, link and file make 6.
    const std::string good = "Skyvane install manifest 1\nprefix /opt/skyvane\npackage skyvane\n"
                             "registration system Chronolink lib/skyvane/chronolink\n"
                             "dir lib/skyvane\nfile lib/skyvane/skyvane\nlink bin/skyvane\nfile share/a b.txt\nend 6\n";
    InstallManifest manifest;
    std::string error;
    ASSERT_TRUE(ParseManifest(good, manifest, error)) << error;
    EXPECT_EQ(manifest.prefix, "/opt/skyvane");
    EXPECT_TRUE(manifest.package);
    // ASSERT rather than EXPECT, because indexing an empty vector in the lines below would be
    // undefined behaviour.
    ASSERT_EQ(manifest.registrations.size(), 1u);
    EXPECT_EQ(manifest.registrations[0].scope, "system");
    EXPECT_EQ(manifest.registrations[0].group, "Chronolink");
    // Of the 6 counted lines, package and registration go to their own fields, which leaves 4
    // entries in the order of the text.
    ASSERT_EQ(manifest.entries.size(), 4u);
    EXPECT_EQ(manifest.entries[0].kind, EntryKind::Directory);
    EXPECT_EQ(manifest.entries[2].kind, EntryKind::Link);
    // Everything after the first space is the path, so a blank inside a file name survives the
    // reading.
    EXPECT_EQ(manifest.entries[3].path, "share/a b.txt");

    const std::string noise = RandomBytes(74, 512);
    // The text is a std::string so that random bytes keep their full length even where a zero is
    // among them. Most rows break a single rule: "file a" followed by "end 2", for example, is one
    // line where two are announced.
    const struct {
        const char* what;
        std::string text;
    } damaged[] = {
        {"empty", ""},
        {"cut in half", good.substr(0, good.size() / 2)},
        {"cut before its end line", good.substr(0, good.find("end"))},
        {"random bytes", noise},
        {"another format", "Skyvane install manifest 2\nprefix /opt\nend 0\n"},
        {"a relative prefix", "Skyvane install manifest 1\nprefix opt\nend 0\n"},
        {"a count that does not match", "Skyvane install manifest 1\nprefix /opt\nfile a\nend 2\n"},
        {"lines after the end", "Skyvane install manifest 1\nprefix /opt\nend 0\nfile a\n"},
        {"an unknown line", "Skyvane install manifest 1\nprefix /opt\nremove everything\nend 1\n"},
        {"another package", "Skyvane install manifest 1\nprefix /usr\npackage coreutils\nend 1\n"},
        {"a bad registration", "Skyvane install manifest 1\nprefix /usr\nregistration all Chronolink x\nend 1\n"},
        {"a zero byte", std::string("Skyvane install manifest 1\nprefix /opt\nfile a\0b\nend 1\n", 47)},
        {"no last line break", "Skyvane install manifest 1\nprefix /opt\nend 0"},
    };
    // Reuses manifest and error from the good reading and checks the returned false alone; what a
    // refused text leaves in them is not settled here.
    for (const auto& c : damaged)
        EXPECT_FALSE(ParseManifest(c.text, manifest, error)) << c.what;
}

TEST(UninstallManifest, EntryPathsStayRelativeAndBelowThePrefix)
{
    std::string why;
    // Two dots are refused as a whole path component, not as part of a name, so "..a" and "b.."
    // are ordinary folder and file names.
    for (const char* safe : {"bin/skyvane", "lib/skyvane/Data/a b.xml", "x", "lib/..a/b.."})
        EXPECT_TRUE(IsSafeEntryPath(safe, why)) << safe;
    // "lib/.." is refused although it leads no further than the prefix itself, so a ".." component
    // is rejected without working out where it ends. The last row holds an escape sequence that
    // would clear the screen if the path were printed on a terminal.
    for (const char* unsafe : {"", "/etc/passwd", "../outside", "lib/../../x", "lib/..", "lib//x", "./x", "lib/x/",
                               "lib/\x1b[2Jx"})
        EXPECT_FALSE(IsSafeEntryPath(unsafe, why)) << unsafe;
}

TEST(UninstallPackage, CommandIsAFixedVectorThroughPkexecWhenNotRoot)
{
    // The first argument says whether the caller is root, the second whether to answer apt-get's
    // own question with -y. Each element is one argument and the program is named by its full
    // path, so neither a shell nor PATH has a part in it.
    EXPECT_EQ(PackageRemovalCommand(true, false), (std::vector<std::string>{"/usr/bin/apt-get", "remove", "skyvane"}));
    EXPECT_EQ(PackageRemovalCommand(true, true),
              (std::vector<std::string>{"/usr/bin/apt-get", "remove", "-y", "skyvane"}));
    EXPECT_EQ(PackageRemovalCommand(false, false),
              (std::vector<std::string>{"/usr/bin/pkexec", "/usr/bin/apt-get", "remove", "skyvane"}));
}

// Runs the same installation twice. The declined run has to leave it complete, or the second run
// would not show that "y" removes everything.
TEST_F(Uninstall, QuestionOnATerminalNoKeepsEverythingYesRemovesIt)
{
    install.WriteManifest();
    // RunOnTerminal types the answer once "[y/N]" shows up in the output. A pseudo-terminal joins
    // standard output and standard error, so the checks read the out field for both.
    const RunResult no = RunOnTerminal({install.Program()}, "n\n");
    EXPECT_EQ(no.exitCode, kUninstallDeclined) << no.out;
    EXPECT_NE(no.out.find("Remove Skyvane from " + install.Prefix().string() + "? [y/N]"), std::string::npos) << no.out;
    // The full path of an entry must be shown as well, so that the user sees what is about to go
    // and not just the prefix.
    EXPECT_NE(no.out.find(install.Prefix().string() + "/lib/skyvane/Data/Satellites.xml"), std::string::npos) << no.out;
    ExpectAllThere();

    const RunResult yes = RunOnTerminal({install.Program()}, "y\n");
    EXPECT_EQ(yes.exitCode, kUninstallDone) << yes.out;
    ExpectAllGone();
    ExpectOutsideUntouched();
}

TEST_F(Uninstall, WithoutATerminalOrYesNothingIsRemoved)
{
    install.WriteManifest();
    // RunProgram connects standard input to /dev/null, so nobody can answer. That counts as
    // kUninstallFailed and not as kUninstallDeclined, which stands for a real "no".
    const RunResult result = RunProgram({install.Program()});
    EXPECT_EQ(result.exitCode, kUninstallFailed);
    EXPECT_NE(result.err.find("not a terminal"), std::string::npos) << result.err;
    ExpectAllThere();
}

TEST_F(Uninstall, DryRunListsEverythingAndRemovesNothing)
{
    install.WriteManifest();
    // A dry run asks nothing, so it succeeds without a terminal and without --yes.
    const RunResult result = RunProgram({install.Program(), "--dry-run"});
    EXPECT_EQ(result.exitCode, kUninstallDone) << result.err;
    for (const std::string& path : install.Paths())
        EXPECT_NE(result.out.find(install.Prefix().string() + "/" + path), std::string::npos) << path << "\n" << result.out;
    // The manifest goes with the installation though no entry names it, so the listing has to
    // mention it separately.
    EXPECT_NE(result.out.find(install.Manifest().string()), std::string::npos);
    ExpectAllThere();
}

TEST_F(Uninstall, HostileManifestEntriesAreRefusedAndNothingOutsideIsTouched)
{
    // The first three cases add a bad line to the manifest; the last two keep the manifest honest
    // and change the disk instead. A relative path starts at the prefix, so
    // "../outside/victim.txt" means the outside folder next to it.
    const struct {
        const char* what;
        std::string line;     // added to the manifest
        std::string reported; // named on standard error
        // Gets the installation and the outside folder of its case; a null one is skipped.
        std::function<void(const FakeInstall&, const fs::path&)> tamper;
    } cases[] = {
        {"a path out through ..", "file ../outside/victim.txt", "../outside/victim.txt", nullptr},
        {"an absolute path", "file " + (outside / "victim.txt").string(), (outside / "victim.txt").string(), nullptr},
        {"a folder outside the program folder", "dir ../outside", "../outside", nullptr},
        {"an installed file replaced by a link to an outside file", "", "lib/skyvane/skyvane",
         [](const FakeInstall& i, const fs::path& out) {
             // The file has to go first, because create_symlink fails where something already has
             // that name.
             fs::remove(i.Prefix() / "lib/skyvane/skyvane");
             fs::create_symlink(out / "victim.txt", i.Prefix() / "lib/skyvane/skyvane");
         }},
        {"a program folder replaced by a link to an outside folder", "", "lib/skyvane/Data",
         [](const FakeInstall& i, const fs::path& out) {
             fs::remove_all(i.Prefix() / "lib/skyvane/Data");
             // The manifest still lists lib/skyvane/Data/Satellites.xml, and through this link
             // that path leads to the outside file of the same name. Following it would delete the
             // user's file.
             fs::create_directory_symlink(out / "Data", i.Prefix() / "lib/skyvane/Data");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new home and installation for each case, since the run before has already removed the
        // safe entries of its own. The constructor also points HOME and XDG_* at the new folder
        // for this process and the programs it starts.
        TempHome caseHome;
        FakeInstall fake(caseHome.Root());
        const fs::path out = caseHome.Root() / "outside";
        WriteFile(out / "victim.txt", "not Skyvane's\n");
        WriteFile(out / "Data/Satellites.xml", "the user's own\n");
        fake.AddFile("lib/skyvane/skyvane", "program\n");
        fake.AddFile("lib/skyvane/Data/Satellites.xml", "<satellites/>\n");
        // A copy, because the table is const and was filled with the fixture's outside folder,
        // while this case has its own. Just the absolute path contains that text; the lines with
        // ".." pass through unchanged.
        std::string line = c.line;
        // The cases name the outside folder of this run.
        if (const auto at = line.find(outside.string()); at != std::string::npos)
            line.replace(at, outside.string().size(), out.string());
        // The cases that change the disk have an empty line, which would otherwise put a blank
        // line into the manifest.
        if (!line.empty())
            fake.AddLine(line);
        fake.WriteManifest();
        // Runs after the manifest is written, as if the files had been exchanged some time after
        // the installation.
        if (c.tamper)
            c.tamper(fake, out);

        const RunResult result = RunProgram({fake.Program(), "--yes"});
        // One refused entry makes the whole run count as failed, even though the other entries
        // were removed.
        EXPECT_EQ(result.exitCode, kUninstallFailed) << result.out << result.err;
        // Needs the same exchange of folders as the manifest line, or the absolute path would be
        // looked for under the wrong temporary folder.
        std::string reported = c.reported;
        if (const auto at = reported.find(outside.string()); at != std::string::npos)
            reported.replace(at, outside.string().size(), out.string());
        EXPECT_NE(result.err.find(reported), std::string::npos) << result.err;
        EXPECT_EQ(ReadFile(out / "victim.txt"), "not Skyvane's\n");
        EXPECT_EQ(ReadFile(out / "Data/Satellites.xml"), "the user's own\n");
        EXPECT_TRUE(Exists(out / "Data"));
        // What was listed and is safe still went; the uninstaller and the
        // manifest stay for another run.
        EXPECT_FALSE(Exists(fake.Prefix() / "bin/skyvane-uninstall"));
        EXPECT_TRUE(Exists(fake.Manifest()));
        EXPECT_TRUE(Exists(fake.Program()));
    }
}

// Unlike a single refused entry, a manifest that cannot be relied on as a whole stops the run
// before the first removal.
TEST_F(Uninstall, DamagedManifestsRemoveNothing)
{
    const std::string whole = install.ManifestText();
    const std::string noise = RandomBytes(9101, 4096);
    // The last case is well formed, with one entry and "end 1"; what is wrong is its prefix.
    // outside/victim.txt does exist, so taking that prefix at its word would delete it.
    const struct {
        const char* what;
        std::string text;
    } manifests[] = {
        {"cut in half", whole.substr(0, whole.size() / 2)},
        {"random bytes", noise},
        {"another installation's prefix",
         "Skyvane install manifest 1\nprefix " + outside.string() + "\nfile victim.txt\nend 1\n"},
    };
    for (const auto& m : manifests) {
        SCOPED_TRACE(m.what);
        // Replaces the text of the case before. One installation serves all three cases because
        // none of them may remove anything.
        WriteFile(install.Manifest(), m.text);
        const RunResult result = RunProgram({install.Program(), "--yes"});
        EXPECT_EQ(result.exitCode, kUninstallFailed);
        EXPECT_NE(result.err.find(install.Manifest().string()), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("nothing removed"), std::string::npos) << result.err;
        for (const std::string& path : install.Paths())
            EXPECT_TRUE(Exists(install.Prefix() / path)) << path;
        ExpectOutsideUntouched();
    }
}

TEST_F(Uninstall, RegistrationsOfThisPrefixGoOthersStay)
{
    // Both paths end in the same lib/skyvane/plugins/rotor/Rot2ProgDriver.so, so the prefix alone
    // tells this installation's entry from the other's.
    const std::string mine = install.Prefix().string() + "/lib/skyvane/plugins/rotor/Rot2ProgDriver.so";
    const std::string other = "/opt/other-skyvane/lib/skyvane/plugins/rotor/Rot2ProgDriver.so";
    // The same text goes to the user's and the system's settings, to show that both files are
    // cleaned. Unrelated keys stand before and after the registrations to catch a rewrite that
    // loses them.
    for (const fs::path& settings : {home.UserSettings(), home.SystemSettings()}) {
        WriteFile(settings, "[APP_SETTINGS]\nTLE_AUTO=1\n\n[Chronolink]\nLocalServer=" + install.Prefix().string()
                                + "/lib/skyvane/chronolink\n\n[RotorControls]\n"
                                + RotorEntry("Skyvane.RotorControl.Mine", "{C703F223-2722-471B-B01D-75DCABB0EC61}", mine)
                                + RotorEntry("Skyvane.RotorControl.Other", "{60546736-7194-4B8F-A727-D6440161A779}", other)
                                + "\n[TLE_UPDATE]\nURL=https://example.invalid/x\n");
    }
    install.WriteManifest();
    const RunResult dry = RunProgram({install.Program(), "--dry-run"});
    // The dry run names the scope, the group and the key. It must leave the settings alone,
    // because the real run below works on the same files.
    EXPECT_NE(dry.out.find("(user) RotorControls/Skyvane.RotorControl.Mine"), std::string::npos) << dry.out;
    EXPECT_NE(dry.out.find("(system) Chronolink/LocalServer"), std::string::npos) << dry.out;
    // The search is case sensitive: it would find the ID ending in "Other".
    EXPECT_EQ(dry.out.find("Other"), std::string::npos) << dry.out;

    const RunResult result = RunProgram({install.Program(), "--yes"});
    EXPECT_EQ(result.exitCode, kUninstallDone) << result.err;
    for (const fs::path& settings : {home.UserSettings(), home.SystemSettings()}) {
        const std::string text = ReadFile(settings);
        EXPECT_EQ(text.find("Mine"), std::string::npos) << text;
        EXPECT_EQ(text.find("LocalServer"), std::string::npos) << text;
        // Keys below a group are joined with a backslash in QSettings' INI form, so the file holds
        // Skyvane.RotorControl.Other\Library=, followed by the unchanged path.
        EXPECT_NE(text.find("Skyvane.RotorControl.Other\\Library=" + other), std::string::npos) << text;
        EXPECT_NE(text.find("TLE_AUTO=1"), std::string::npos) << text;
        EXPECT_NE(text.find("URL=https://example.invalid/x"), std::string::npos) << text;
    }
    ExpectAllGone();
}

TEST_F(Uninstall, UserDataGoOnlyWhenAskedFor)
{
    WriteFile(home.DataFolder() / "ObsValues.xml", "<observers/>\n");
    // The name of an unfinished save: store name, ".tmp-", then two numbers. The second run can
    // remove the data folder only if this file goes along with the store.
    WriteFile(home.DataFolder() / "SatGPValues.xml.tmp-99999999-3", "half a save\n");
    WriteFile(home.UserSettings(), "[APP_SETTINGS]\nTLE_AUTO=1\n");
    install.WriteManifest();
    const RunResult plain = RunProgram({install.Program(), "--yes"});
    EXPECT_EQ(plain.exitCode, kUninstallDone) << plain.err;
    EXPECT_EQ(ReadFile(home.DataFolder() / "ObsValues.xml"), "<observers/>\n");
    EXPECT_EQ(ReadFile(home.UserSettings()), "[APP_SETTINGS]\nTLE_AUTO=1\n");

    // The first run removed the installation together with its uninstaller. A second one under
    // another name shares the same home, and so finds the user data the first run left.
    FakeInstall again(home.Root(), "again");
    again.WriteManifest();
    const RunResult withData = RunProgram({again.Program(), "--yes", "--remove-user-data"});
    EXPECT_EQ(withData.exitCode, kUninstallDone) << withData.err;
    // The whole folder goes here because both files in it are the program's; a foreign file would
    // keep it.
    EXPECT_FALSE(Exists(home.DataFolder()));
    EXPECT_FALSE(Exists(home.UserSettings()));
    EXPECT_FALSE(Exists(again.Prefix() / kProgramDir));
    // The line break right after the folder's path makes this match the line for the folder
    // itself, not one for a file inside it.
    EXPECT_NE(withData.out.find("Removed " + home.DataFolder().string() + "\n"), std::string::npos) << withData.out;
}

// SKYVANE_DATA_HOME may name a folder of the user's: only what the program
// writes there goes, and the folder stays, named with what it still holds.
TEST_F(Uninstall, RemovingUserDataKeepsWhatTheProgramNeverWrote)
{
    const fs::path folder = home.Root() / "home/Documents";
    // Set after the fixture was built, because TempHome's constructor clears the variable. The
    // uninstaller inherits it from this process.
    setenv("SKYVANE_DATA_HOME", folder.c_str(), 1);
    // The eight stores, one unfinished save and two damaged copies, the second of them with the
    // "-2" suffix.
    const std::vector<std::string> written{"SatGPValues.xml",
                                           "SatGroups.xml",
                                           "ObsValues.xml",
                                           "ObsGroups.xml",
                                           "HrznMasks.xml",
                                           "SATCAT_Global.xml",
                                           "Websites.xml",
                                           "TimeSrvrs.xml",
                                           "SatGroups.xml.tmp-4242-0",
                                           "ObsValues.xml.damaged-20260101T120000Z",
                                           "ObsValues.xml.damaged-20260101T120000Z-2"};
    for (const std::string& name : written)
        WriteFile(folder / name, "<x/>\n");
    // Three things that must stay: a foreign file, a store's name with an added ".bak", and a
    // store's exact name one folder deeper.
    WriteFile(folder / "thesis.odt", "the user's own\n");
    WriteFile(folder / "SatGPValues.xml.bak", "the user's copy\n");
    WriteFile(folder / "Satellites/SatGroups.xml", "in a folder of the user's\n");
    // The link's own name has the form of an unfinished save, so the link goes, while the file it
    // points to must keep its content.
    fs::create_symlink(outside / "victim.txt", folder / "HrznMasks.xml.tmp-1-1");
    install.WriteManifest();

    const RunResult result = RunProgram({install.Program(), "--yes", "--remove-user-data"});
    // The variable belongs to the whole process, so it is cleared as soon as the program has run
    // and does not reach later tests that build no TempHome.
    unsetenv("SKYVANE_DATA_HOME");
    // Keeping the folder is the intended result and not a failure, hence kUninstallDone.
    EXPECT_EQ(result.exitCode, kUninstallDone) << result.out << result.err;
    for (const std::string& name : written)
        EXPECT_FALSE(Exists(folder / name)) << name;
    EXPECT_FALSE(Exists(folder / "HrznMasks.xml.tmp-1-1")); // the link, never what it names
    EXPECT_EQ(ReadFile(folder / "thesis.odt"), "the user's own\n");
    EXPECT_EQ(ReadFile(folder / "SatGPValues.xml.bak"), "the user's copy\n");
    EXPECT_EQ(ReadFile(folder / "Satellites/SatGroups.xml"), "in a folder of the user's\n");
    // The kept names come in byte order: "SatG" sorts before "Sate" because capitals precede small
    // letters, and "thesis.odt" comes last. A kept folder is named once, without its contents.
    EXPECT_NE(result.out.find("Kept " + folder.string() + ": it holds what Skyvane did not write there: "
                              "SatGPValues.xml.bak, Satellites, thesis.odt\n"),
              std::string::npos)
        << result.out;
    ExpectOutsideUntouched();
    ExpectAllGone();
}

TEST(UninstallUserData, OnlyTheStoresTheirSavesAndTheirDamagedCopiesAreTheProgramsFiles)
{
    // After a store's exact name, ".tmp-" needs two numbers and ".damaged-" needs eight digits, T,
    // six digits and Z, with an optional "-" and number. So "tmp-123-0" passes, "tmp-12" lacks its
    // second number, and "Z-" ends where a number has to follow.
    const struct {
        const char* name;
        bool program;
    } cases[] = {
        {"SatGPValues.xml", true},
        {"HrznMasks.xml.tmp-123-0", true},
        {"Websites.xml.damaged-20261213T235959Z", true},
        {"TimeSrvrs.xml.damaged-20261213T235959Z-12", true},
        {"SatGPValues.xml.tmp-", false},
        {"SatGPValues.xml.tmp-12", false},
        {"SatGPValues.xml.tmp-12-x", false},
        {"SatGPValues.xml.damaged-2026", false},
        {"SatGPValues.xml.damaged-20261213T235959Z-", false},
        {"SatGPValues.xml.damaged-20261213X235959Z", false},
        {"SatGPValues.xml~", false},
        {"satgpvalues.xml", false},
        {"Observers.xml", false},
        {"Cities.xml", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsProgramUserDataFile(c.name), c.program) << c.name;
}

TEST(UninstallUserData, TheStoreNamesAreTheApplicationsOwn)
{
    // Taken from the application's own constants, so a store renamed there fails this test until
    // the uninstaller's list follows.
    const std::vector<std::string> application{
        SatelliteCatalog::kFileName, SatelliteGroupMap::kFileName,   ObserverDatabase::kFileName,
        ObserverGroups::kFileName,   HorizonMasks::kFileName,        ReferenceCatalogs::kGlobalBoxScoreFile,
        Websites::kFileName,         kTimeServersFile,
    };
    std::vector<std::string> listed = UserDataStoreNames();
    std::vector<std::string> expected = application;
    // The order of the list does not matter, so both sides are sorted. They stay vectors, because
    // a set would hide a name listed twice.
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
}

// RunOnTerminal types its input a single time, at the first "[y/N]", so both answers are sent
// together and the second waits in the terminal until it is read.
TEST_F(Uninstall, UserDataQuestionDeclinedKeepsThem)
{
    WriteFile(home.DataFolder() / "Observers.xml", "<observers/>\n");
    install.WriteManifest();
    // The first answer says yes to the removal; the second question gets end of input.
    const RunResult result = RunOnTerminal({install.Program(), "--remove-user-data"}, "y\n\x04");
    // Leaving the data question without a yes does not undo the first answer: the installation is
    // gone and the run counts as done.
    EXPECT_EQ(result.exitCode, kUninstallDone) << result.out;
    EXPECT_NE(result.out.find("Also remove your data"), std::string::npos) << result.out;
    EXPECT_TRUE(Exists(home.DataFolder() / "Observers.xml"));
    ExpectAllGone();
}

TEST_F(Uninstall, ASecondRunSaysItIsNotInstalled)
{
    install.WriteManifest();
    // ASSERT, because the rest makes sense only after a complete removal.
    ASSERT_EQ(RunProgram({install.Program(), "--yes"}).exitCode, kUninstallDone);
    ExpectAllGone();
    // The first run removed the uninstaller and its folder too. Putting back the program alone,
    // without a manifest, gives the state this message is about.
    fs::create_directories(install.Prefix() / kProgramDir);
    fs::copy_file(BuiltUninstaller(), install.Program());
    const RunResult again = RunProgram({install.Program(), "--yes"});
    EXPECT_EQ(again.exitCode, kUninstallFailed);
    EXPECT_NE(again.err.find("Skyvane is not installed in " + install.Prefix().string()), std::string::npos) << again.err;
}

TEST_F(Uninstall, AnotherUsersInstallationIsLeftWholeWithAReason)
{
    install.WriteManifest();
    std::vector<std::string> command{install.Program(), "--yes"};
    if (geteuid() == 0) {
        // Root may write anywhere: the program runs as nobody instead.
        if (!Exists("/usr/bin/setpriv"))
            GTEST_SKIP() << "setpriv is not installed";
        // mkdtemp creates the folder for its owner alone, so without these bits the other user
        // could not even reach the program to start it.
        fs::permissions(home.Root(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
                                         | fs::perms::others_read | fs::perms::others_exec);
        // Goes in front, so that setpriv is the program started and the uninstaller with its
        // option becomes its argument.
        command.insert(command.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    } else {
        // Deleting a file needs write permission on its folder, so taking it from lib/skyvane
        // blocks the removal for an ordinary owner.
        fs::permissions(install.Prefix() / kProgramDir, fs::perms::owner_write, fs::perm_options::remove);
    }
    const RunResult result = RunProgram(command);
    // Given back before the checks, so that TempHome's destructor can delete the tree whatever
    // their outcome. For root it adds a bit that is already set.
    fs::permissions(install.Prefix() / kProgramDir, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(result.exitCode, kUninstallFailed) << result.out << result.err;
    EXPECT_NE(result.err.find(install.Prefix().string() + "/lib/skyvane may not be changed by this user"), std::string::npos)
        << result.err;
    // Files under share and bin could still be deleted by an ordinary owner, so their presence
    // shows that the permission is checked before the first removal.
    ExpectAllThere();
}

TEST_F(Uninstall, PackageDryRunShowsTheCommandAndTheRegistrations)
{
    const std::string mine = install.Prefix().string() + "/lib/skyvane/chronolink";
    WriteFile(home.UserSettings(), "[Chronolink]\nLocalServer=" + mine + "\n");
    // A package manifest lists no files here, and "end 2" counts the package and registration
    // lines.
    WriteFile(install.Manifest(), "Skyvane install manifest 1\nprefix " + install.Prefix().string()
                                      + "\npackage skyvane\nregistration system RotorControls lib/skyvane/plugins/rotor\nend 2\n");
    const RunResult result = RunProgram({install.Program(), "--dry-run"});
    EXPECT_EQ(result.exitCode, kUninstallDone) << result.err;
    // Matches PackageRemovalCommand without -y: the direct command for root, the one through
    // pkexec for others.
    const std::string expected = geteuid() == 0 ? "command: /usr/bin/apt-get remove skyvane\n"
                                                : "command: /usr/bin/pkexec /usr/bin/apt-get remove skyvane\n";
    EXPECT_NE(result.out.find(expected), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("(user) Chronolink/LocalServer = " + mine), std::string::npos) << result.out;
    // No system settings file exists in this test, so this line comes from the manifest's
    // registration, with its relative path put below the prefix.
    EXPECT_NE(result.out.find("(system) RotorControls of " + install.Prefix().string() + "/lib/skyvane/plugins/rotor"),
              std::string::npos)
        << result.out;
    EXPECT_NE(ReadFile(home.UserSettings()).find("LocalServer"), std::string::npos);
    EXPECT_TRUE(Exists(install.Program()));
}

// A package manifest that does not lie in the program folder of the prefix it
// names is not this installation's: nothing is removed and no package manager runs.
TEST_F(Uninstall, PackageManifestOutsideItsPrefixIsRefused)
{
    // This entry lies under /usr, the prefix the manifest names, so it would be taken for this
    // installation's if that prefix were accepted.
    WriteFile(home.UserSettings(), "[Chronolink]\nLocalServer=/usr/lib/skyvane/chronolink\n");
    for (const char* option : {"--dry-run", "--yes"}) {
        SCOPED_TRACE(option);
        WriteFile(install.Manifest(), "Skyvane install manifest 1\nprefix /usr\npackage skyvane\n"
                                      "registration system RotorControls lib/skyvane/plugins/rotor\nend 2\n");
        const RunResult result = RunProgram({install.Program(), option});
        EXPECT_EQ(result.exitCode, kUninstallFailed) << result.out << result.err;
        EXPECT_NE(result.err.find(install.Manifest().string() + " names the prefix /usr, but lies in "
                                  + (install.Prefix() / kProgramDir).string() + "; nothing removed"),
                  std::string::npos)
            << result.err;
        // The refusal comes before the command is shown, in the dry run too.
        EXPECT_EQ(result.out.find("command:"), std::string::npos) << result.out;
        EXPECT_NE(ReadFile(home.UserSettings()).find("LocalServer=/usr/lib/skyvane/chronolink"), std::string::npos);
        ExpectAllThere();
    }
}

TEST(UninstallRegistrations, APathLiesUnderAPrefixByItsNormalForm)
{
    // One prefix without and one with a final slash; both have to work alike.
    const std::vector<std::string> prefixes{"/opt/a", "/srv/b/"};
    // "/opt/ab" begins with the text "/opt/a" but is another folder, so whole components are
    // compared. Dots are resolved first: "/opt/a/../b/lib/x.so" becomes "/opt/b/lib/x.so" and is
    // out, while "/opt/b/../a/lib/x.so" becomes "/opt/a/lib/x.so" and is in. The prefix itself
    // counts as under it, its parent does not.
    const struct {
        const char* path;
        bool under;
    } cases[] = {
        {"/opt/a", true},
        {"/opt/a/lib/skyvane/chronolink", true},
        {"/srv/b/lib/x.so", true},
        {"/opt/a/./lib//x.so", true},
        {"/opt/ab/lib/x.so", false},
        {"/opt/a/../b/lib/x.so", false},
        {"/opt/b/../a/lib/x.so", true},
        {"/opt", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PathUnderPrefix(c.path, prefixes), c.under) << c.path;
}

} // namespace
