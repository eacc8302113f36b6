// Installs registering under one name: what a newer one replaced comes back
// when the newer one's registration goes, while its file is still there.
#include "platform/com/RegistrationHistory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {


// The new path becomes current and the old current moves to the end of the earlier list. A path
// never stands in both places: when /a/x.so registers again over /b/x.so, it leaves the list and
// /b/x.so enters it.
TEST(RegistrationHistory, RegisteringKeepsWhatItReplaced)
{
    struct Case {
        const char* what;
        RegistrationHistory before;
        std::string path;
        std::set<std::string> gone; // files no longer on disk
        RegistrationHistory after;
    } cases[] = {
        {"the first install", {"", {}}, "/a/x.so", {}, {"/a/x.so", {}}},
        {"a second install keeps the first", {"/a/x.so", {}}, "/b/x.so", {}, {"/b/x.so", {"/a/x.so"}}},
        {"a third keeps both, oldest first", {"/b/x.so", {"/a/x.so"}}, "/c/x.so", {}, {"/c/x.so", {"/a/x.so", "/b/x.so"}}},
        {"registering again changes nothing", {"/b/x.so", {"/a/x.so"}}, "/b/x.so", {}, {"/b/x.so", {"/a/x.so"}}},
        {"an earlier one registering again takes its place back", {"/b/x.so", {"/a/x.so"}}, "/a/x.so", {},
         {"/a/x.so", {"/b/x.so"}}},
        {"one whose file is gone is not kept", {"/b/x.so", {"/a/x.so"}}, "/c/x.so", {"/a/x.so", "/b/x.so"},
         {"/c/x.so", {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RegistrationHistory history = c.before;
        // Stands in for the disk: a path exists unless the case lists it as gone, so no real files
        // are needed.
        RecordRegistration(history, c.path, [&c](const std::string& path) { return !c.gone.count(path); });
        EXPECT_EQ(history.current, c.after.current);
        EXPECT_EQ(history.earlier, c.after.earlier);
    }
}

// Leaving paths are dropped from both places. If the current one leaves, the list is searched from
// its newest end for a file that still exists. From /c with /a and /b earlier, /b comes back; if
// /b's file is gone, it is dropped and /a comes back. An empty current path means that the name
// itself goes.
TEST(RegistrationHistory, RemovingGivesTheNameBackToTheLatestEarlierInstallStillThere)
{
    struct Case {
        const char* what;
        RegistrationHistory before;
        std::set<std::string> leaving;
        std::set<std::string> gone;
        RegistrationHistory after;
        bool changed;
    } cases[] = {
        {"the only one: the name goes", {"/a/x.so", {}}, {"/a/x.so"}, {}, {"", {}}, true},
        {"the second goes: the first comes back", {"/b/x.so", {"/a/x.so"}}, {"/b/x.so"}, {}, {"/a/x.so", {}}, true},
        {"the latest earlier one comes back", {"/c/x.so", {"/a/x.so", "/b/x.so"}}, {"/c/x.so"}, {},
         {"/b/x.so", {"/a/x.so"}}, true},
        {"one whose file is gone is passed over", {"/c/x.so", {"/a/x.so", "/b/x.so"}}, {"/c/x.so"}, {"/b/x.so"},
         {"/a/x.so", {}}, true},
        {"none left on disk: the name goes", {"/b/x.so", {"/a/x.so"}}, {"/b/x.so"}, {"/a/x.so"}, {"", {}}, true},
        {"an earlier one going leaves the current one", {"/b/x.so", {"/a/x.so"}}, {"/a/x.so"}, {},
         {"/b/x.so", {}}, true},
        {"another install's name is left alone", {"/b/x.so", {"/a/x.so"}}, {"/c/x.so"}, {},
         {"/b/x.so", {"/a/x.so"}}, false},
        {"one prefix's several entries all go", {"/b/y.so", {"/a/x.so", "/b/x.so"}}, {"/b/x.so", "/b/y.so"}, {},
         {"/a/x.so", {}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RegistrationHistory history = c.before;
        // The first predicate says which paths are being withdrawn, the second which files still
        // exist. The result is true for any change to the history, even when only an earlier entry
        // went and the current one stayed.
        const bool changed = WithdrawRegistrations(
            history, [&c](const std::string& path) { return c.leaving.count(path) != 0; },
            [&c](const std::string& path) { return !c.gone.count(path); });
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(history.current, c.after.current);
        EXPECT_EQ(history.earlier, c.after.earlier);
    }
}

TEST(RegistrationHistory, OnlyTheLatestEarlierInstallsAreKept)
{
    RegistrationHistory history;
    // Registers five more than the limit. The last becomes current, which leaves the limit plus
    // four for the list, so the oldest four, p0 to p3, fall out and p4 is at the front.
    for (std::size_t i = 0; i < kMaxEarlierRegistrations + 5; ++i)
        RecordRegistration(history, "/p" + std::to_string(i) + "/x.so", [](const std::string&) { return true; });
    ASSERT_EQ(history.earlier.size(), kMaxEarlierRegistrations);
    EXPECT_EQ(history.earlier.front(), "/p4/x.so");
    EXPECT_EQ(history.earlier.back(), "/p" + std::to_string(kMaxEarlierRegistrations + 3) + "/x.so");
}

TEST(RegistrationHistory, ARegisteredFileExistsWhenItIsARegularFile)
{
    namespace fs = std::filesystem;
    // The process id keeps test programs that run at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("skyvane-reghistory-" + std::to_string(::getpid()));
    fs::create_directories(folder / "folder");
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is linked and checked.
    std::ofstream(folder / "lib.so") << "x";
    fs::create_symlink(folder / "lib.so", folder / "link.so");
    EXPECT_TRUE(RegisteredFileExists((folder / "lib.so").string()));
    // A link is followed, so one that leads to a regular file counts as that file.
    EXPECT_TRUE(RegisteredFileExists((folder / "link.so").string()));
    EXPECT_FALSE(RegisteredFileExists((folder / "folder").string()));
    EXPECT_FALSE(RegisteredFileExists((folder / "missing.so").string()));
    EXPECT_FALSE(RegisteredFileExists(""));
    // The checks above do not stop the test when they fail, so the folder is removed even then.
    fs::remove_all(folder);
}

} // namespace
