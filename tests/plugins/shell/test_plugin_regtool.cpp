// The registration tool run as a separate program on the test plug-ins, in
// the user scope of the tests' temporary settings folder (it inherits
// XDG_CONFIG_HOME from the test's environment).
#include "PluginTestEnvironment.h"
#include "PluginTestIds.h"

#include "plugins/common/Catalogue.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

int RunTool(const std::string& arguments)
{
    const std::string command = std::string("'") + SKYVANE_REGPLUGIN + "' " + arguments + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the tool and returns what it wrote to both streams.
std::string ToolOutput(const std::string& arguments, int& exitCode)
{
    const std::string command = std::string("'") + SKYVANE_REGPLUGIN + "' " + arguments + " 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char buffer[512];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    const int status = pclose(pipe);
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

std::string LibraryOf(const CLSID& clsid)
{
    for (const RotorCatalogueEntry& e : ListRotorControlsIn(CatalogueScope::User))
        if (e.clsid == clsid)
            return e.library;
    return {};
}

bool Listed(const CLSID& clsid)
{
    for (const RotorCatalogueEntry& e : ListRotorControls())
        if (e.clsid == clsid)
            return true;
    return false;
}

class RegistrationTool : public ::testing::Test {
protected:
    void SetUp() override { PluginTestSettings::Instance().Clear(); }
    void TearDown() override { PluginTestSettings::Instance().Clear(); }
};

TEST_F(RegistrationTool, RegistersAFolderForTheUserAndRemovesOneAgain)
{
    const std::string folder = std::filesystem::path(PlainPluginPath()).parent_path().string();
    // The folder also holds a library that is no plug-in: that one fails, the others register.
    EXPECT_EQ(RunTool("--user '" + folder + "'"), 1);
    EXPECT_TRUE(Listed(kPlainClsid));
    EXPECT_TRUE(Listed(kFeedbackClsid));
    EXPECT_EQ(RunTool("--user --unregister '" + PlainPluginPath() + "'"), 0);
    EXPECT_FALSE(Listed(kPlainClsid));
    EXPECT_TRUE(Listed(kFeedbackClsid));
}

TEST_F(RegistrationTool, UsageAndMissingPathsFail)
{
    EXPECT_EQ(RunTool(""), 2);
    EXPECT_EQ(RunTool("--bogus x"), 2);
    EXPECT_EQ(RunTool("--user /nonexistent/plugin.so"), 1);
    EXPECT_EQ(RunTool("--help"), 0);
}

TEST_F(RegistrationTool, EmptyFolderIsFine)
{
    const std::string empty = PluginTestSettings::Instance().UserFolder().toStdString() + "/empty";
    std::filesystem::create_directories(empty);
    EXPECT_EQ(RunTool("--user '" + empty + "'"), 0);
}

// Another installation's library registered under the same name: registering
// over it says so, and unregistering a library whose name another library has
// taken over leaves that registration alone.
TEST_F(RegistrationTool, ATakenOverRegistrationIsNamedAndKept)
{
    const std::string other = "/opt/other-skyvane/lib/skyvane/plugins/rotor/Plain.so";
    ASSERT_EQ(RunTool("--user '" + PlainPluginPath() + "'"), 0);
    const std::string mine = LibraryOf(kPlainClsid);
    ASSERT_FALSE(mine.empty());
    RotorCatalogueEntry entry;
    for (const RotorCatalogueEntry& e : ListRotorControlsIn(CatalogueScope::User))
        if (e.clsid == kPlainClsid)
            entry = e;
    ASSERT_EQ(WriteCatalogueEntry(CatalogueScope::User, {entry.clsid, entry.progId.c_str(), entry.name.c_str()}, other),
              S_OK);

    int code = -1;
    const std::string kept = ToolOutput("--user --unregister '" + PlainPluginPath() + "'", code);
    EXPECT_EQ(code, 0) << kept;
    EXPECT_NE(kept.find("not registered: " + PlainPluginPath() + " (left as it is)"), std::string::npos) << kept;
    EXPECT_EQ(LibraryOf(kPlainClsid), other);

    const std::string said = ToolOutput("--user '" + PlainPluginPath() + "'", code);
    EXPECT_EQ(code, 0) << said;
    EXPECT_NE(said.find("took over the registration RotorControls/" + entry.progId + " from " + other + " (now " + mine
                        + ")"),
              std::string::npos)
        << said;
    EXPECT_EQ(LibraryOf(kPlainClsid), mine);
    EXPECT_EQ(RunTool("--user --unregister '" + PlainPluginPath() + "'"), 0);
    EXPECT_FALSE(Listed(kPlainClsid));
}

// The same plug-in installed twice: the second takes the name over, and
// removing its registration gives the name back to the first while the
// first's library is still there; once it is gone, the name goes.
TEST_F(RegistrationTool, RemovingTheLaterInstallGivesTheNameBackToTheEarlierOne)
{
    namespace fs = std::filesystem;
    const fs::path root = PluginTestSettings::Instance().UserFolder().toStdString();
    std::vector<std::string> copies;
    for (const char* install : {"first", "second"}) {
        fs::create_directories(root / install);
        const fs::path copy = root / install / fs::path(PlainPluginPath()).filename();
        fs::copy_file(PlainPluginPath(), copy, fs::copy_options::overwrite_existing);
        copies.push_back(fs::canonical(copy).string());
    }
    const std::string& first = copies[0];
    const std::string& second = copies[1];
    ASSERT_EQ(RunTool("--user '" + first + "'"), 0);
    ASSERT_EQ(RunTool("--user '" + second + "'"), 0);
    EXPECT_EQ(LibraryOf(kPlainClsid), second);

    int code = -1;
    const std::string back = ToolOutput("--user --unregister '" + second + "'", code);
    EXPECT_EQ(code, 0) << back;
    EXPECT_NE(back.find("gave the registration RotorControls/"), std::string::npos) << back;
    EXPECT_NE(back.find(" back to " + first), std::string::npos) << back;
    EXPECT_EQ(LibraryOf(kPlainClsid), first);

    ASSERT_EQ(RunTool("--user '" + second + "'"), 0);
    fs::remove(first);
    EXPECT_EQ(RunTool("--user --unregister '" + second + "'"), 0);
    EXPECT_FALSE(Listed(kPlainClsid)) << "the first install's library is gone";
}

} // namespace
