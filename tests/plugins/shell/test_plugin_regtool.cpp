// The registration tool run as a separate program on the test plug-ins, in
// the user scope of the tests' temporary settings folder (it inherits
// XDG_CONFIG_HOME from the test's environment).
#include "PluginTestEnvironment.h"
#include "PluginTestIds.h"

#include "plugins/common/Catalogue.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

int RunTool(const std::string& arguments)
{
    const std::string command = std::string("'") + SKYVANE_REGPLUGIN + "' " + arguments + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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

} // namespace
