// The polkit action that lets pkexec start the installed helper: asks for an
// administrator in an active session only, shows IDS_CHRONOLINK_DESCRIPTION, names the
// installed program, and comes with no rule that would skip authentication.
#include "timeserver/ChronolinkStrings.h"
#include "TestPaths.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <filesystem>
#include <string>

namespace {

TEST(PolkitAction, AuthenticationAndMessage)
{
    pugi::xml_document document;
    ASSERT_TRUE(document.load_file(CHRONOLINK_POLICY_FILE)) << CHRONOLINK_POLICY_FILE;
    const pugi::xml_node actions = document.child("policyconfig");
    // pugixml gives an empty node for an absent element, and reading on from it yields empty
    // strings; stopping here names the real cause.
    ASSERT_TRUE(actions);
    int count = 0;
    for ([[maybe_unused]] pugi::xml_node action : actions.children("action"))
        ++count;
    // With exactly one action, the checks below cannot overlook a second one with looser defaults.
    ASSERT_EQ(count, 1);
    const pugi::xml_node action = actions.child("action");
    EXPECT_STREQ(action.attribute("id").value(), "com.corvane.skyvane.chronolink");
    EXPECT_STREQ(action.child_value("message"), ChronolinkString(IDS_CHRONOLINK_DESCRIPTION));
    // The literal is checked besides the string table, so a changed table entry does not pass just
    // because the policy changed with it.
    EXPECT_STREQ(action.child_value("message"), "Skyvane Time Synchronization");

    const pugi::xml_node defaults = action.child("defaults");
    // polkit asks for an administrator's password and keeps the authorization for a short time.
    EXPECT_STREQ(defaults.child_value("allow_active"), "auth_admin_keep");
    for (const char* other : {"allow_any", "allow_inactive"}) {
        const std::string value = defaults.child_value(other);
        // An absent element reads as "" and fails here, so both defaults must be written out.
        EXPECT_TRUE(value == "auth_admin" || value == "no") << other << " " << value;
    }

    std::string execPath;
    for (pugi::xml_node annotate : action.children("annotate"))
        if (std::string(annotate.attribute("key").value()) == "org.freedesktop.policykit.exec.path")
            execPath = annotate.child_value();
    // pkexec picks the action by this path. Without the annotation execPath stays empty and the
    // comparison fails.
    EXPECT_EQ(execPath, CHRONOLINK_INSTALLED_PATH);
    EXPECT_EQ(std::filesystem::path(execPath).filename(), "chronolink");
    EXPECT_TRUE(std::filesystem::path(execPath).is_absolute());
}

// Files with these extensions can grant an action without a password, so none may lie at any depth
// under the resources.
TEST(PolkitAction, NoRuleGrantsItWithoutAuthentication)
{
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::filesystem::path(SKYVANE_SOURCE_DIR) / "resources")) {
        EXPECT_NE(entry.path().extension(), ".rules") << entry.path();
        EXPECT_NE(entry.path().extension(), ".pkla") << entry.path();
    }
}

TEST(PolkitAction, TheHelpersOwnStrings)
{
    EXPECT_STREQ(ChronolinkString(IDS_PROJNAME), "Chronolink");
    EXPECT_EQ(IDS_PROJNAME, 100);
    EXPECT_EQ(IDS_CHRONOLINK_DESCRIPTION, 101);
    // An unknown number gives an empty string and not a null pointer, which EXPECT_STREQ tells
    // apart.
    EXPECT_STREQ(ChronolinkString(102), "");
}

}  // namespace
