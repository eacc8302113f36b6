// The registration switches: how the command line is read, and the settings
// file edits that RegServer and UnregServer make (in QSettings' INI form,
// keeping every other group).
#include "timeserver/Registration.h"
#include "timeserver_test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace {

using tstest::TempFolder;

// A switch is "-" or "/" followed at once by a whole word in any letter case. The word ends at
// white space or the end of the line, which keeps /RegServerPerUser from being read as /RegServer.
// Other arguments before it are passed over.
TEST(Registration, SwitchesOnTheCommandLine)
{
    struct Case {
        const char* line;
        RegistrationSwitch want;
    } cases[] = {
        {"/RegServer", RegistrationSwitch::RegServer},
        {"/regserver", RegistrationSwitch::RegServer},
        {"-REGSERVER", RegistrationSwitch::RegServer},
        {"-RegServer\tlater", RegistrationSwitch::RegServer},
        {"--recording-clock /regserver", RegistrationSwitch::RegServer},
        {"/UnregServer", RegistrationSwitch::UnregServer},
        {"/RegServerPerUser", RegistrationSwitch::RegServerPerUser},
        {"-unregserverperuser", RegistrationSwitch::UnregServerPerUser},
        {"/UnregServer /RegServer", RegistrationSwitch::UnregServer},  // the first one counts
        {"", RegistrationSwitch::None},
        {"RegServer", RegistrationSwitch::None},         // no "-" or "/"
        {"/RegServerX", RegistrationSwitch::None},        // the word must end
        {"/Reg Server", RegistrationSwitch::None},
        {"/usr/bin/chronolink", RegistrationSwitch::None},
        {"--recording-clock --sntp-port=123", RegistrationSwitch::None},
        {"/Embedding", RegistrationSwitch::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindRegistrationSwitch(c.line), c.want) << '"' << c.line << '"';

    // The program's name at index 0 is left out and the rest is joined with single blanks, giving
    // the line that FindRegistrationSwitch reads.
    const char* argv[] = {"chronolink", "-a", "/RegServer"};
    EXPECT_EQ(JoinArguments(3, argv), "-a /RegServer");
}

TEST(Registration, SettingsFilesFollowTheXdgFolders)
{
    // Of several system folders the first one is used.
    setenv("XDG_CONFIG_DIRS", "/srv/sys:/etc/xdg", 1);
    setenv("XDG_CONFIG_HOME", "/srv/user", 1);
    EXPECT_EQ(SystemSettingsFile(), "/srv/sys/Corvane Technology Limited/Skyvane.conf");
    EXPECT_EQ(UserSettingsFile(), "/srv/user/Corvane Technology Limited/Skyvane.conf");
    setenv("XDG_CONFIG_DIRS", "relative:/etc/xdg", 1);  // not absolute: the default
    setenv("XDG_CONFIG_HOME", "relative", 1);
    // The user's default folder is derived from HOME, so HOME gets a known value before it is
    // checked.
    setenv("HOME", "/home/tester", 1);
    EXPECT_EQ(SystemSettingsFile(), "/etc/xdg/Corvane Technology Limited/Skyvane.conf");
    EXPECT_EQ(UserSettingsFile(), "/home/tester/.config/Corvane Technology Limited/Skyvane.conf");
    // An unset variable must give the default just as a relative one does. Unsetting both also
    // leaves no folder of this test behind for later ones.
    unsetenv("XDG_CONFIG_DIRS");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(SystemSettingsFile(), "/etc/xdg/Corvane Technology Limited/Skyvane.conf");
}

// Two separate rules apply. Quotes go around a text that holds ";", "," or "=" or has a blank at
// either end; a blank inside needs none. Backslash escapes are used for quotes, backslashes and
// control characters, with or without surrounding quotes. UTF-8 bytes pass unchanged. After \x1 a
// plain "1" would be read as part of the escape, so it is written as \x31.
TEST(Registration, EscapesValuesAsQSettingsDoes)
{
    struct Case {
        const char* text;
        const char* want;
    } cases[] = {
        {"/usr/bin/chronolink", "/usr/bin/chronolink"},
        {"/opt/a b/chronolink", "/opt/a b/chronolink"},
        {"/opt/a;b", "\"/opt/a;b\""},
        {"/opt/a,b", "\"/opt/a,b\""},
        {"/opt/a=b", "\"/opt/a=b\""},
        {" lead", "\" lead\""},
        {"trail ", "\"trail \""},
        {"quote\"back\\slash", "quote\\\"back\\\\slash"},
        {"line\nbreak", "line\\nbreak"},
        {"\x01" "1", "\\x1\\x31"},  // a hex escape never runs into a following hex digit
        {"/opt/z\xC3\xBC" "rich", "/opt/z\xC3\xBC" "rich"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EscapeSettingsText(c.text), c.want) << c.text;
}

class SettingsFile : public ::testing::Test {
protected:
    // The folder and file name are the ones the settings paths end in, so pointing an XDG variable
    // at the test folder makes the real lookup arrive at this file.
    std::filesystem::path File() const { return folder_.Path() / "Corvane Technology Limited" / "Skyvane.conf"; }
    void Put(const std::string& content)
    {
        std::filesystem::create_directories(File().parent_path());
        // Binary mode keeps the line ends as given. The unnamed stream closes at the end of the
        // statement, so the content is on disk before the tested call reads it.
        std::ofstream(File(), std::ios::binary) << content;
    }
    std::string Content() const { return tstest::ReadFile(File()); }
    // Points an XDG variable at the test folder until the test ends.
    void PointAtFolder(const char* variable)
    {
        const char* old = std::getenv(variable);
        // The old value is copied before setenv, which may invalidate the pointer from getenv. An
        // empty optional means the variable was not set, which is different from being set to an
        // empty text.
        saved_.emplace_back(variable, old ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(variable, folder_.Path().c_str(), 1);
    }
    // A helper program's file at the path.
    void MakeHelper(const std::string& path)
    {
        // Registration looks at whether a helper exists, so a small file is enough; it is never
        // run.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << "#!/bin/sh\n";
    }
    // GoogleTest calls this even when an ASSERT ended the test early, so the changed variables do
    // not leak into later tests.
    void TearDown() override
    {
        for (const auto& [variable, value] : saved_) {
            if (value)
                ::setenv(variable.c_str(), value->c_str(), 1);
            else
                ::unsetenv(variable.c_str());
        }
    }

    TempFolder folder_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Neither the file nor its folder exists yet, and the first group gets no blank line before it.
TEST_F(SettingsFile, WriteMakesFileAndFolders)
{
    EXPECT_EQ(WriteSettingsValue(File(), "Chronolink", "LocalServer", "/usr/bin/chronolink"), S_OK);
    EXPECT_EQ(Content(), "[Chronolink]\nLocalServer=/usr/bin/chronolink\n");
}

// The edit is made in the text itself, so the other lines keep their order and spacing. An
// existing key is replaced where it first stands and later duplicates go, also when written with
// blanks around "=". A new key goes after the last one of its group, before the blank line, and a
// new group goes at the end after a blank line.
TEST_F(SettingsFile, WriteKeepsOtherGroupsAndKeys)
{
    struct Case {
        const char* name;
        const char* before;
        const char* after;
    } cases[] = {
        {"new group after others", "[General]\nSize=3\n\n[TIME_UPDATE]\nSERVER=pool.ntp.org\n",
         "[General]\nSize=3\n\n[TIME_UPDATE]\nSERVER=pool.ntp.org\n\n[Chronolink]\nLocalServer=/new\n"},
        {"value replaced in place", "[Chronolink]\nLocalServer=/old\nOther=1\n\n[X]\nY=2\n",
         "[Chronolink]\nLocalServer=/new\nOther=1\n\n[X]\nY=2\n"},
        {"key added to the group", "[Chronolink]\nOther=1\n\n[X]\nY=2\n",
         "[Chronolink]\nOther=1\nLocalServer=/new\n\n[X]\nY=2\n"},
        {"duplicates removed", "[Chronolink]\nLocalServer=/a\nLocalServer = /b\n",
         "[Chronolink]\nLocalServer=/new\n"},
        {"a key in another group stays", "[Other]\nLocalServer=/keep\n",
         "[Other]\nLocalServer=/keep\n\n[Chronolink]\nLocalServer=/new\n"},
        {"a longer key stays", "[Chronolink]\nLocalServerOld=/keep\n",
         "[Chronolink]\nLocalServerOld=/keep\nLocalServer=/new\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put(c.before);
        EXPECT_EQ(WriteSettingsValue(File(), "Chronolink", "LocalServer", "/new"), S_OK);
        EXPECT_EQ(Content(), c.after);
    }
}

// When the last key goes, its group header and the separating blank line go too, so no empty group
// is left. A group that still has keys keeps its header, and the same key in another group is not
// touched.
TEST_F(SettingsFile, RemoveTakesOnlyTheKey)
{
    struct Case {
        const char* name;
        const char* before;
        const char* after;
    } cases[] = {
        {"last key takes its group", "[A]\nB=1\n\n[Chronolink]\nLocalServer=/x\n", "[A]\nB=1\n"},
        {"group in the middle", "[Chronolink]\nLocalServer=/x\n\n[A]\nB=1\n", "[A]\nB=1\n"},
        {"other keys stay", "[Chronolink]\nOther=1\nLocalServer=/x\n", "[Chronolink]\nOther=1\n"},
        {"no such key", "[Chronolink]\nOther=1\n", "[Chronolink]\nOther=1\n"},
        {"no such group", "[A]\nLocalServer=/x\n", "[A]\nLocalServer=/x\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put(c.before);
        EXPECT_EQ(RemoveSettingsValue(File(), "Chronolink", "LocalServer"), S_OK);
        EXPECT_EQ(Content(), c.after);
    }
}

TEST_F(SettingsFile, RemoveFromAMissingFileSucceedsWithoutMakingIt)
{
    // Having nothing to remove counts as success, so unregistering can be repeated.
    EXPECT_EQ(RemoveSettingsValue(File(), "Chronolink", "LocalServer"), S_OK);
    EXPECT_FALSE(std::filesystem::exists(File()));
}

TEST_F(SettingsFile, PermissionsOfAnExistingFileAreKept)
{
    Put("[A]\nB=1\n");
    // 0640 differs from the usual mode of a new file and from the owner-only 0600, so replacing
    // the file without carrying its mode over would show.
    std::filesystem::permissions(File(), std::filesystem::perms(0640));
    EXPECT_EQ(WriteSettingsValue(File(), "Chronolink", "LocalServer", "/x"), S_OK);
    EXPECT_EQ(std::filesystem::status(File()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0640));
    // Nothing else was left in the folder.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(File().parent_path()))
        ++entries;
    // A helper file used while writing would be counted here if it stayed behind.
    EXPECT_EQ(entries, 1);
}

// The user's file also holds the application's stored password and its key
// phrase: registering for the user keeps it owner-only, new or old.
TEST_F(SettingsFile, TheUsersFileIsKeptForItsOwnerAlone)
{
    PointAtFolder("XDG_CONFIG_HOME");
    // The path must match before anything is written: it makes this the user's file, to which the
    // owner-only rule applies, and a wrong lookup stops the test before it edits some other
    // settings file.
    ASSERT_EQ(UserSettingsFile(), File().string());
    const auto mode = [&] { return std::filesystem::status(File()).permissions() & std::filesystem::perms::all; };
    EXPECT_EQ(WriteSettingsValue(File(), "Chronolink", "LocalServer", "/x"), S_OK);
    EXPECT_EQ(mode(), std::filesystem::perms(0600)) << "a new file";
    std::filesystem::permissions(File(), std::filesystem::perms(0644));
    // Removing a value tightens the mode as well. It took the last key, yet the file must still
    // exist, because the status of an absent file would not read as 0600.
    EXPECT_EQ(RemoveSettingsValue(File(), "Chronolink", "LocalServer"), S_OK);
    EXPECT_EQ(mode(), std::filesystem::perms(0600)) << "an old file readable by everyone";
}

TEST_F(SettingsFile, FailuresAreReported)
{
    // The folder would have to be made inside a plain file.
    std::ofstream(folder_.Path() / "plain") << "x";
    const std::string impossible = (folder_.Path() / "plain" / "Skyvane.conf").string();
    // The failure comes back as a result code and not as an exception from the file system calls.
    EXPECT_EQ(WriteSettingsValue(impossible, "Chronolink", "LocalServer", "/x"), E_FAIL);
    // A folder where the file should be.
    std::filesystem::create_directories(File());
    EXPECT_EQ(WriteSettingsValue(File(), "Chronolink", "LocalServer", "/x"), E_FAIL);
}

// Two installs register their helpers in turn (each through its own switch):
// the later one keeps the earlier one's as an earlier registration, and its
// Unreg switch gives the name back to the earlier helper while that one is
// still there; a helper whose registration another install holds only leaves
// the earlier ones.
TEST_F(SettingsFile, AnEarlierInstallsHelperComesBackWhenTheLaterOneIsRemoved)
{
    PointAtFolder("XDG_CONFIG_HOME");
    // Stops the test before the registrations below could change the real settings of the person
    // running it.
    ASSERT_EQ(UserSettingsFile(), File().string());
    const std::string a = (folder_.Path() / "a" / "chronolink").string();
    // The comma, blank and quotes in this path would split or end a list entry that was not quoted
    // and escaped.
    const std::string b = (folder_.Path() / "b, \"quoted\"" / "chronolink").string();
    const std::string c = (folder_.Path() / "c" / "chronolink").string();
    // The helpers have to exist on disk, since an earlier one gets the name back only while its
    // file is there.
    for (const std::string& helper : {a, b, c})
        MakeHelper(helper);
    const auto reg = [](const std::string& helper) { return RunRegistration(RegistrationSwitch::RegServerPerUser, helper); };
    const auto unreg = [](const std::string& helper) {
        return RunRegistration(RegistrationSwitch::UnregServerPerUser, helper);
    };
    Put("[A]\nB=1\n");
    EXPECT_EQ(reg(a), S_OK);
    EXPECT_EQ(reg(b), S_OK);
    EXPECT_EQ(reg(c), S_OK);
    // The current helper is in LocalServer and the earlier ones follow from oldest to newest, so
    // the list ends with the one that held the name last.
    EXPECT_EQ(Content(), "[A]\nB=1\n\n[Chronolink]\nLocalServer=" + EscapeSettingsText(c) + "\nEarlierServers="
                             + EscapeSettingsText(a) + ", " + EscapeSettingsText(b) + "\n");

    // The newest earlier helper, b, moves from the end of the list into LocalServer, and a stays
    // listed.
    EXPECT_EQ(unreg(c), S_OK);
    EXPECT_EQ(Content(), "[A]\nB=1\n\n[Chronolink]\nLocalServer=" + EscapeSettingsText(b) + "\nEarlierServers="
                             + EscapeSettingsText(a) + "\n");
    // An earlier one going is taken out of the list alone.
    EXPECT_EQ(reg(c), S_OK);
    // Here a does not hold the name, so LocalServer keeps c and just the list entry goes.
    EXPECT_EQ(unreg(a), S_OK);
    EXPECT_EQ(Content(), "[A]\nB=1\n\n[Chronolink]\nLocalServer=" + EscapeSettingsText(c) + "\nEarlierServers="
                             + EscapeSettingsText(b) + "\n");
    // Gone from the disk: not given the name back.
    std::filesystem::remove(b);
    // The entry for b is dropped along with c, since its file is gone. No key is left, so the
    // whole group disappears.
    EXPECT_EQ(unreg(c), S_OK);
    EXPECT_EQ(Content(), "[A]\nB=1\n");
    EXPECT_EQ(unreg(c), S_OK) << "nothing left to remove";
}

// What QSettings writes back (the program rewrites the user's file) is read
// the same: blanks around the entries, quoted and escaped texts.
TEST_F(SettingsFile, EarlierServersAreReadInQSettingsForm)
{
    // The system file is used this time, so the plain switch without PerUser is the one that edits
    // it.
    PointAtFolder("XDG_CONFIG_DIRS");
    ASSERT_EQ(SystemSettingsFile(), File().string());
    const std::string a = (folder_.Path() / "a" / "chronolink").string();
    const std::string odd = (folder_.Path() / "o,d d" / "chronolink").string();
    for (const std::string& helper : {a, odd})
        MakeHelper(helper);
    // \x6f is the letter "o" and ends at the "n", which is no hex digit, so the entry names the
    // same path as odd in another spelling. Comparing or testing the raw text would not find the
    // file.
    const std::string escapedOdd = "\"" + (folder_.Path() / "o,d d").string() + "/chr\\x6fnolink\"";
    // The helper being removed has no file, and need not have one: its text just has to match
    // LocalServer.
    Put("[Chronolink]\nEarlierServers=  " + a + " ,  " + escapedOdd + "\nLocalServer=/gone/chronolink\n");
    EXPECT_EQ(RunRegistration(RegistrationSwitch::UnregServer, "/gone/chronolink"), S_OK);
    // The last entry gets the name back, and both values are written in the program's own
    // spelling. The keys stay in the order the file had them.
    EXPECT_EQ(Content(), "[Chronolink]\nEarlierServers=" + EscapeSettingsText(a) + "\nLocalServer="
                             + EscapeSettingsText(odd) + "\n");
}

// A process passes on only the low 8 bits of its exit code, so a failure is cut to its low byte:
// 0x80004005 gives 5 and 0x80070057 gives 0x57. 0x80070100 would give 0 and look like success, so
// it becomes 1. Success codes, S_FALSE included, give 0.
TEST(Registration, ExitCodes)
{
    EXPECT_EQ(ExitCodeOf(S_OK), 0);
    EXPECT_EQ(ExitCodeOf(S_FALSE), 0);
    EXPECT_EQ(ExitCodeOf(E_FAIL), 5);
    EXPECT_EQ(ExitCodeOf(E_INVALIDARG), 0x57);
    EXPECT_EQ(ExitCodeOf(static_cast<HRESULT>(0x80070100u)), 1);  // a failure never reads as 0
}

}  // namespace
