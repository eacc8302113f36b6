// The whole round on the real build, in temporary folders: cmake --install
// into a temporary prefix registers the plug-ins and the helper, the
// installed program and helper run, and skyvane-uninstall --yes takes away
// exactly what the manifest lists and the registrations under the prefix,
// leaving planted files, other groups and another installation's entry as
// they were. One install serves every check (it copies the program folder).
#include "uninstall_test_support.h"

#include "plugins/common/Catalogue.h"
#include "plugins/common/PluginLoader.h"
#include "plugins/common/RotorControl.h"
#include "timeserver/proxy/SynchFrames.h"
#include "tracking/CatalogueRotorPluginFactory.h"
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
    EXPECT_NE(registered.find("LocalServer=" + secondDir + "/chronolink"), std::string::npos) << registered;
    EXPECT_NE(registered.find("Library=" + secondDir + "/plugins/rotor/Rot2ProgDriver.so"), std::string::npos)
        << registered;
    // The first's are kept only as the earlier registrations.
    EXPECT_EQ(registered.find("Library=" + firstDir), std::string::npos) << registered;
    EXPECT_EQ(registered.find("LocalServer=" + firstDir), std::string::npos) << registered;

    // What the first's package removal script would run: nothing of the second's
    // goes, and the first is no longer kept to come back.
    std::vector<std::string> unregister{firstDir + "/skyvane-regplugin", "--unregister", "--server",
                                        firstDir + "/chronolink", firstDir + "/plugins/rotor"};
    if (!root)
        unregister.insert(unregister.begin() + 1, "--user");
    const RunResult kept = RunProgram(unregister);
    EXPECT_EQ(kept.exitCode, 0) << kept.out << kept.err;
    EXPECT_NE(kept.out.find("not registered: " + firstDir + "/chronolink (left as it is)"), std::string::npos)
        << kept.out;
    const std::string afterFirst = ReadFile(settings);
    EXPECT_EQ(afterFirst.find(firstDir), std::string::npos) << afterFirst;
    EXPECT_NE(afterFirst.find("LocalServer=" + secondDir + "/chronolink"), std::string::npos) << afterFirst;
    EXPECT_NE(afterFirst.find("Library=" + secondDir + "/plugins/rotor/Rot2ProgDriver.so"), std::string::npos)
        << afterFirst;

    const RunResult removeFirst = RunProgram({(first / "bin/skyvane-uninstall").string(), "--yes"});
    EXPECT_EQ(removeFirst.exitCode, kUninstallDone) << removeFirst.out << removeFirst.err;
    EXPECT_FALSE(Exists(first / kProgramDir));
    EXPECT_FALSE(Exists(first / "share/doc/skyvane"));
    EXPECT_EQ(ReadFile(settings), afterFirst);

    const RunResult removeSecond = RunProgram({(second / "bin/skyvane-uninstall").string(), "--yes"});
    EXPECT_EQ(removeSecond.exitCode, kUninstallDone) << removeSecond.out << removeSecond.err;
    const std::string left = ReadFile(settings);
    EXPECT_EQ(left.find(secondDir), std::string::npos) << left;
}

// Installing A, then B, then removing B gives A its registrations back, by
// the tool the package's removal script runs and by B's uninstaller: A's
// tracking view then lists A's plug-ins and loads each of them, and A's
// helper is the registered one.
TEST(InstallUninstall, RemovingTheSecondPrefixGivesTheFirstItsRegistrationsBack)
{
    TempHome home;
    const fs::path first = home.Root() / "first";
    const fs::path second = home.Root() / "second";
    const bool root = geteuid() == 0;
    const fs::path settings = root ? home.SystemSettings() : home.UserSettings();
    const CatalogueScope scope = root ? CatalogueScope::System : CatalogueScope::User;
    for (const fs::path& prefix : {first, second}) {
        const RunResult installed = RunProgram({"/usr/bin/cmake", "--install", SKYVANE_BINARY_DIR, "--prefix", prefix.string()});
        ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
    }
    const std::string firstDir = (first / kProgramDir).string();
    const std::string secondDir = (second / kProgramDir).string();
    std::vector<std::string> plugins;
    for (const auto& entry : fs::directory_iterator(first / kProgramDir / "plugins/rotor"))
        if (entry.path().extension() == ".so")
            plugins.push_back(entry.path().filename().string());
    ASSERT_FALSE(plugins.empty());
    // Every plug-in of one prefix in the catalogue, and the helper.
    const auto registeredTo = [&](const std::string& dir) {
        std::vector<std::string> wrong;
        const std::vector<RotorCatalogueEntry> listed = ListRotorControlsIn(scope);
        if (listed.size() != plugins.size())
            wrong.push_back(std::to_string(listed.size()) + " registered, " + std::to_string(plugins.size())
                            + " installed");
        for (const RotorCatalogueEntry& entry : listed)
            if (fs::path(entry.library).parent_path() != fs::path(dir) / "plugins/rotor")
                wrong.push_back(entry.progId + " = " + entry.library);
        if (ReadFile(settings).find("LocalServer=" + dir + "/chronolink\n") == std::string::npos)
            wrong.push_back("the helper: " + ReadFile(settings));
        return wrong;
    };
    using Wrong = std::vector<std::string>;
    EXPECT_EQ(registeredTo(secondDir), Wrong{});

    // The package's removal script, then the install's own registration again.
    const auto tool = [&](std::vector<std::string> args) {
        args.insert(args.begin(), secondDir + "/skyvane-regplugin");
        if (!root)
            args.insert(args.begin() + 1, "--user");
        return RunProgram(args);
    };
    const RunResult unregistered =
        tool({"--unregister", "--server", secondDir + "/chronolink", secondDir + "/plugins/rotor"});
    EXPECT_EQ(unregistered.exitCode, 0) << unregistered.out << unregistered.err;
    for (const std::string& back : {"gave the registration RotorControls/Skyvane.RotorControl.Rot2Prog back to "
                                        + firstDir + "/plugins/rotor/Rot2ProgDriver.so",
                                    "gave the registration Chronolink/LocalServer back to " + firstDir + "/chronolink"})
        EXPECT_NE(unregistered.err.find(back), std::string::npos) << back << "\n" << unregistered.err;
    EXPECT_EQ(registeredTo(firstDir), Wrong{});
    const RunResult again = tool({"--server", secondDir + "/chronolink", secondDir + "/plugins/rotor"});
    EXPECT_EQ(again.exitCode, 0) << again.out << again.err;
    EXPECT_EQ(registeredTo(secondDir), Wrong{});

    const RunResult removed = RunProgram({(second / "bin/skyvane-uninstall").string(), "--yes"});
    EXPECT_EQ(removed.exitCode, kUninstallDone) << removed.out << removed.err;
    EXPECT_FALSE(Exists(second / kProgramDir));
    EXPECT_NE(removed.out.find("registration RotorControls/Skyvane.RotorControl.Rot2Prog goes back to " + firstDir
                               + "/plugins/rotor/Rot2ProgDriver.so"),
              std::string::npos)
        << removed.out;
    EXPECT_EQ(registeredTo(firstDir), Wrong{});
    EXPECT_EQ(ReadFile(settings).find(secondDir), std::string::npos) << ReadFile(settings);

    // The tracking view's list and loader: every plug-in of the first prefix.
    CatalogueRotorPluginFactory factory;
    const std::vector<RotorCatalogueEntry> listed = ListRotorControls();
    EXPECT_EQ(listed.size(), plugins.size());
    for (const RotorCatalogueEntry& entry : listed) {
        SCOPED_TRACE(entry.progId);
        EXPECT_EQ(factory.DisplayName(entry.clsid), entry.name);
        IRotorControl* plugin = nullptr;
        std::string error;
        EXPECT_EQ(factory.Create(entry.clsid, &plugin, error), S_OK) << error;
        ASSERT_NE(plugin, nullptr);
        plugin->Release();
        EXPECT_TRUE(RotorPluginLoader::Instance().IsLoaded(entry.library)) << entry.library;
    }
}

} // namespace
