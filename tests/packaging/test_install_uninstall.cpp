// The whole round on the real build, in temporary folders: cmake --install
// into a temporary prefix registers the plug-ins and the helper, the
// installed program and helper run, and skyvane-uninstall --yes takes away
// exactly what the manifest lists and the registrations under the prefix,
// leaving planted files, other groups and another installation's entry as
// they were. One install serves every check (it copies the program folder).
#include "uninstall_test_support.h"

#include "timeserver/proxy/SynchFrames.h"
#include "timeserver_test_support.h"
#include "uninstaller/Manifest.h"
#include "uninstaller/Uninstaller.h"

#include <gtest/gtest.h>

namespace {

using namespace uninstall_test;

constexpr char kOtherLibrary[] = "/opt/other-skyvane/lib/skyvane/plugins/rotor/Rot2ProgDriver.so";

TEST(InstallUninstall, InstallRunAndRemoveExactlyWhatWasInstalled)
{
    TempHome home;
    const fs::path prefix = home.Root() / "prefix";
    // Planted before the install: user data, unrelated files in the prefix's
    // shared folders, another prefix's plug-in entry, a file outside.
    WriteFile(home.DataFolder() / "Observers.xml", "<observers/>\n");
    WriteFile(prefix / "bin/other-tool", "#!/bin/sh\n");
    WriteFile(prefix / "share/applications/other.desktop", "[Desktop Entry]\nName=Other\n");
    WriteFile(home.Root() / "outside/keep.txt", "outside\n");
    const fs::path settings = geteuid() == 0 ? home.SystemSettings() : home.UserSettings();
    const std::string otherEntry = RotorEntry("Skyvane.RotorControl.Elsewhere", "{11111111-2222-3333-4444-555555555555}", kOtherLibrary);
    WriteFile(settings, "[APP_SETTINGS]\nTLE_AUTO=1\n\n[RotorControls]\n" + otherEntry);
    WriteFile(home.UserSettings().parent_path() / "Other.conf", "[x]\ny=1\n");
    const auto plantedBefore = [&] {
        std::vector<std::pair<std::string, std::string>> all = Snapshot(home.DataFolder());
        for (const fs::path& p : {prefix / "bin/other-tool", prefix / "share/applications/other.desktop",
                                  home.Root() / "outside/keep.txt", home.UserSettings().parent_path() / "Other.conf"})
            all.emplace_back(p.string(), ReadFile(p));
        return all;
    };
    const auto planted = plantedBefore();

    const RunResult installed = RunProgram({"/usr/bin/cmake", "--install", SKYVANE_BINARY_DIR, "--prefix", prefix.string()});
    ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
    const fs::path programDir = prefix / kProgramDir;
    InstallManifest manifest;
    std::string error;
    ASSERT_TRUE(ParseManifest(ReadFile(programDir / kManifestFileName), manifest, error)) << error;
    EXPECT_EQ(manifest.prefix, prefix.string());
    EXPECT_FALSE(manifest.package);
    ASSERT_EQ(manifest.registrations.size(), 2u);
    for (const ManifestRegistration& r : manifest.registrations)
        EXPECT_EQ(r.scope, geteuid() == 0 ? "system" : "user");
    for (const char* listed : {"file lib/skyvane/skyvane", "file lib/skyvane/chronolink", "file lib/skyvane/skyvane-uninstall",
                               "link bin/skyvane", "link bin/skyvane-uninstall", "dir lib/skyvane/plugins/rotor",
                               "file share/applications/skyvane.desktop", "file share/doc/skyvane/copyright",
                               "dir share/doc/skyvane"})
        EXPECT_NE(ReadFile(programDir / kManifestFileName).find(std::string(listed) + "\n"), std::string::npos) << listed;
    for (const ManifestEntry& entry : manifest.entries)
        EXPECT_TRUE(Exists(prefix / entry.path)) << entry.path;
    const std::string registered = ReadFile(settings);
    EXPECT_NE(registered.find("Library=" + programDir.string() + "/plugins/rotor/Rot2ProgDriver.so"), std::string::npos)
        << registered;
    EXPECT_NE(registered.find("LocalServer=" + programDir.string() + "/chronolink"), std::string::npos) << registered;

    // The installed program ends at once on -regserver; the helper says hello.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const RunResult regserver = RunProgram({(prefix / "bin/skyvane").string(), "-regserver"});
    EXPECT_EQ(regserver.exitCode, 0) << regserver.err;
    {
        tstest::ChildProcess helper({(programDir / "chronolink").string(), "--recording-clock"},
                                    home.Root() / "chronolink.err");
        ASSERT_TRUE(helper.Started());
        synchwire::FrameReader reader(helper.Out());
        synchwire::Frame hello;
        EXPECT_EQ(reader.Read(hello), synchwire::ReadStatus::Frame);
        EXPECT_TRUE(std::holds_alternative<synchwire::HelloFrame>(hello));
        helper.CloseInput();
        EXPECT_EQ(helper.Wait(), 0);
    }

    const RunResult removed = RunProgram({(prefix / "bin/skyvane-uninstall").string(), "--yes"});
    EXPECT_EQ(removed.exitCode, kUninstallDone) << removed.out << removed.err;
    for (const ManifestEntry& entry : manifest.entries)
        EXPECT_FALSE(Exists(prefix / entry.path)) << entry.path;
    EXPECT_FALSE(Exists(programDir));
    EXPECT_FALSE(Exists(prefix / "share/doc/skyvane"));
    EXPECT_EQ(plantedBefore(), planted);
    const std::string left = ReadFile(settings);
    EXPECT_EQ(left.find(prefix.string()), std::string::npos) << left;
    EXPECT_NE(left.find("TLE_AUTO=1"), std::string::npos) << left;
    EXPECT_NE(left.find(std::string("Skyvane.RotorControl.Elsewhere\\Library=") + kOtherLibrary), std::string::npos) << left;

    // Run again (from a copy where the program folder was): nothing to do.
    fs::create_directories(programDir);
    fs::copy_file(BuiltUninstaller(), programDir / "skyvane-uninstall");
    const RunResult again = RunProgram({(programDir / "skyvane-uninstall").string(), "--yes"});
    EXPECT_EQ(again.exitCode, kUninstallFailed);
    EXPECT_NE(again.err.find("Skyvane is not installed in " + prefix.string()), std::string::npos) << again.err;
}

// Two prefixes installed one after the other register under the same names:
// the second says it takes the registrations over, and removing the first (by
// its uninstaller, or by the tool the package's removal script runs) leaves
// the second's registrations in place.
TEST(InstallUninstall, ASecondPrefixTakesOverTheRegistrationsAndKeepsThemWhenTheFirstGoes)
{
    TempHome home;
    const fs::path first = home.Root() / "first";
    const fs::path second = home.Root() / "second";
    const bool root = geteuid() == 0;
    const fs::path settings = root ? home.SystemSettings() : home.UserSettings();
    const auto install = [](const fs::path& prefix) {
        return RunProgram({"/usr/bin/cmake", "--install", SKYVANE_BINARY_DIR, "--prefix", prefix.string()});
    };
    const RunResult one = install(first);
    ASSERT_EQ(one.exitCode, 0) << one.out << one.err;
    EXPECT_EQ((one.out + one.err).find("took over"), std::string::npos) << one.out << one.err;
    const RunResult two = install(second);
    ASSERT_EQ(two.exitCode, 0) << two.out << two.err;
    const std::string said = two.out + two.err;
    const std::string firstDir = (first / kProgramDir).string();
    const std::string secondDir = (second / kProgramDir).string();
    for (const std::string& takeover :
         {"took over the registration RotorControls/Skyvane.RotorControl.Rot2Prog from " + firstDir
              + "/plugins/rotor/Rot2ProgDriver.so (now " + secondDir + "/plugins/rotor/Rot2ProgDriver.so)",
          "took over the registration Chronolink/LocalServer from " + firstDir + "/chronolink (now " + secondDir
              + "/chronolink)"})
        EXPECT_NE(said.find(takeover), std::string::npos) << takeover << "\n" << said;
    const std::string registered = ReadFile(settings);
    EXPECT_EQ(registered.find(firstDir), std::string::npos) << registered;
    EXPECT_NE(registered.find("LocalServer=" + secondDir + "/chronolink"), std::string::npos) << registered;
    EXPECT_NE(registered.find("Library=" + secondDir + "/plugins/rotor/Rot2ProgDriver.so"), std::string::npos)
        << registered;

    // What the first's package removal script would run: nothing of the second's goes.
    std::vector<std::string> unregister{firstDir + "/skyvane-regplugin", "--unregister", "--server",
                                        firstDir + "/chronolink", firstDir + "/plugins/rotor"};
    if (!root)
        unregister.insert(unregister.begin() + 1, "--user");
    const RunResult kept = RunProgram(unregister);
    EXPECT_EQ(kept.exitCode, 0) << kept.out << kept.err;
    EXPECT_NE(kept.out.find("not registered: " + firstDir + "/chronolink (left as it is)"), std::string::npos)
        << kept.out;
    EXPECT_EQ(ReadFile(settings), registered);

    const RunResult removeFirst = RunProgram({(first / "bin/skyvane-uninstall").string(), "--yes"});
    EXPECT_EQ(removeFirst.exitCode, kUninstallDone) << removeFirst.out << removeFirst.err;
    EXPECT_FALSE(Exists(first / kProgramDir));
    EXPECT_FALSE(Exists(first / "share/doc/skyvane"));
    EXPECT_EQ(ReadFile(settings), registered);

    const RunResult removeSecond = RunProgram({(second / "bin/skyvane-uninstall").string(), "--yes"});
    EXPECT_EQ(removeSecond.exitCode, kUninstallDone) << removeSecond.out << removeSecond.err;
    const std::string left = ReadFile(settings);
    EXPECT_EQ(left.find(secondDir), std::string::npos) << left;
}

} // namespace
