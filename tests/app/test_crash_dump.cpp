// Crash dumps: a program that dereferences null or aborts leaves exactly one
// dump named by the pattern, readable only by its owner, whose back trace
// names the crashing function; then the signal ends it.

#include "app/application/CrashDump.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// How the helper ended and what it left. A signal of 0 means that it exited by itself, which is
// also how a failed chdir (exit code 90) or exec (91) appears, so either fails the signal check.
struct CrashRun {
    int signal = 0;
    std::vector<fs::path> dumps;
};

// Runs the helper in a fresh folder; the dump goes to folder (or, when empty,
// the helper's working directory).
CrashRun CrashIn(const fs::path& work, const char* how, bool explicitFolder)
{
    const std::string folder = explicitFolder ? (work / "Desktop").string() + "/" : "";
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The folder changes in the child alone. Leaving by _exit skips the exit handlers and
        // stream buffers copied from the test process.
        if (::chdir(work.c_str()) != 0)
            ::_exit(90);
        // No core file for the test's own crashes.
        ::execl(SKYVANE_CRASH_HELPER, SKYVANE_CRASH_HELPER, how, SKYVANE_VERSION_TEXT,
                explicitFolder ? folder.c_str() : "", static_cast<char*>(nullptr));
        ::_exit(91);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    CrashRun run;
    // WTERMSIG has a meaning only when a signal ended the child.
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    // In the working-directory case this folder also contains Desktop, which the regular-file test
    // leaves out of the count.
    const fs::path where = explicitFolder ? work / "Desktop" : work;
    for (const auto& entry : fs::directory_iterator(where))
        if (entry.is_regular_file())
            run.dumps.push_back(entry.path());
    return run;
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class CrashDumpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X's in place, so the string must be writable and holds the real
        // path afterwards.
        std::string pattern = (fs::temp_directory_path() / "skyvane-crash-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        work_ = pattern;
        fs::create_directories(work_ / "Desktop");
    }
    void TearDown() override { fs::remove_all(work_); }
    fs::path work_;
};

TEST_F(CrashDumpTest, EachCrashLeavesOneDumpNamingTheFunction)
{
    struct Case {
        const char* how;
        int signal;
        const char* function;
        bool explicitFolder;
    } cases[] = {
        {"null", SIGSEGV, "CrashByNullDereference", true},
        {"abort", SIGABRT, "CrashByAbort", true},
        {"null", SIGSEGV, "CrashByNullDereference", false}, // no desktop: the working directory
    };
    // The version's dots are escaped to match literally: 1.2.3 becomes 1\.2\.3, which does not
    // accept 1x2x3.
    const std::regex name("Skyvane_V" + std::regex_replace(std::string(SKYVANE_VERSION_TEXT), std::regex("\\."), "\\.") +
                          "_[0-9]{8}_[0-9]{6}_CrashDump\\.dmp");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.how) + (c.explicitFolder ? " on the desktop" : " in the working directory"));
        // Emptied before each case, so that the single dump counted below belongs to this run.
        fs::remove_all(work_);
        fs::create_directories(work_ / "Desktop");
        const CrashRun run = CrashIn(work_, c.how, c.explicitFolder);
        EXPECT_EQ(run.signal, c.signal) << "the signal still ends the process";
        // Asserted rather than expected, because the lines below read dumps[0].
        ASSERT_EQ(run.dumps.size(), 1u);
        EXPECT_TRUE(std::regex_match(run.dumps[0].filename().string(), name)) << run.dumps[0];
        struct stat info {};
        ASSERT_EQ(::stat(run.dumps[0].c_str(), &info), 0);
        // The mask drops the file-type bits from st_mode; 0600 is reading and writing for the
        // owner alone.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        const std::string text = ReadAll(run.dumps[0]);
        EXPECT_NE(text.find("Signal: " + std::to_string(c.signal)), std::string::npos) << text;
        EXPECT_NE(text.find("Thread: "), std::string::npos);
        EXPECT_NE(text.find(c.function), std::string::npos) << text;
        // The address is checked for the segmentation fault only, where dereferencing null gives
        // address zero, printed with 16 hex digits.
        if (c.signal == SIGSEGV) {
            EXPECT_NE(text.find("Address: 0x0000000000000000"), std::string::npos) << text;
        }
    }
}

// The time is passed in as seconds since 1970, so the expected names are fixed and depend on
// neither the clock nor the time zone.
TEST(CrashDumpName, FollowsThePatternInUtc)
{
    // 2026-05-02 14:03:09 UTC.
    EXPECT_EQ(CrashDumpFileName("1.2.3", 1777730589), "Skyvane_V1.2.3_20260502_140309_CrashDump.dmp");
    // Zero is a valid time, the epoch itself, and the date and time fields keep their leading
    // zeros.
    EXPECT_EQ(CrashDumpFileName("0.1.0", 0), "Skyvane_V0.1.0_19700101_000000_CrashDump.dmp");
    // A leap day at midnight: 951782400 is 11016 whole days after the epoch.
    EXPECT_EQ(CrashDumpFileName("0.1.0", 951782400), "Skyvane_V0.1.0_20000229_000000_CrashDump.dmp");
}

} // namespace
