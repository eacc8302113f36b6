// The MEOS plug-in's daily CSV files: header once, quoting, CR LF lines,
// roll-over at UTC midnight, folder change, bare names when the folder is
// missing, and a file held by another writer.
#include "MeosTestFiles.h"

#include "plugins/meos/CsvLogFile.h"

#include "plugins/common/PluginClock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

using meostest::FileExists;
using meostest::ReadWholeFile;
using meostest::TempFolder;
using meostest::UtcMicros;

// The clock stands at noon UTC on 7 March 2024, so the file names end in 2024_03_07 whenever the
// tests run. It is restored after each test, because it is shared with other code in the process.
class CsvFiles : public ::testing::Test {
protected:
    void SetUp() override { SetPluginTestClock(UtcMicros(2024, 3, 7, 12, 0, 0), 0); }
    void TearDown() override { RestorePluginClock(); }

    // The order of the calls sets the order of the columns, in the header and in the rows.
    static void Columns(CSVLogFile& file)
    {
        file.AddColumn("timestamp");
        file.AddColumn("level");
        file.AddColumn("msg");
    }

    // GoogleTest builds a new fixture for each test, so no test finds files from another.
    TempFolder folder_;
};

TEST_F(CsvFiles, HeaderOnceThenRowsAndAppendingOnASecondStream)
{
    {
        // The inner block destroys this object before the next one opens the same file; while it
        // lives, it would hold the file and the second writer's rows would be lost.
        CSVLogFile file("MEOS_LOG", folder_.Path());
        Columns(file);
        file.SetValue("timestamp", "2024-03-07 12:00:00.000000");
        file.SetValue("level", "Info");
        file.SetValue("msg", "started");
        file.WriteRow(folder_.Path());
        file.SetValue("msg", "second");
        file.WriteRow(folder_.Path()); // values stay until cleared
    }
    {
        // The file already has content, so this object appends its row without writing the header
        // again.
        CSVLogFile file("MEOS_LOG", folder_.Path());
        Columns(file);
        file.SetValue("level", "Warning");
        file.WriteRow(folder_.Path());
    }
    EXPECT_EQ(ReadWholeFile(folder_.File("MEOS_LOG_2024_03_07.csv")),
              "timestamp,level,msg\r\n"
              "2024-03-07 12:00:00.000000,Info,started\r\n"
              "2024-03-07 12:00:00.000000,Info,second\r\n"
              ",Warning,\r\n");
}

TEST_F(CsvFiles, QuotingOfCommasAndQuotes)
{
    CSVLogFile file("MEOS_CONFIG", folder_.Path());
    file.AddColumn("timestamp");
    file.AddColumn("name");
    file.AddColumn("value");
    struct Row {
        const char* timestamp;
        const char* name;
        const char* value;
    } rows[] = {
        {"", "a,b", "plain"},
        {"t", "say \"hi\"", "\""},
        {"t", "", ""},
        {"t", "x", "{\"k\":[1,2]}"},
        {"t", "caf\xc3\xa9", "line\nbreak"},
    };
    for (const Row& row : rows) {
        file.ClearValues();
        file.SetValue("timestamp", row.timestamp);
        file.SetValue("name", row.name);
        file.SetValue("value", row.value);
        file.WriteRow(folder_.Path());
    }
    // A comma or a quote puts the field in quotes and doubles the quotes inside, so a lone quote
    // becomes four. A line break alone does not cause quoting, and its LF is written as CR LF.
    // UTF-8 bytes pass unchanged.
    EXPECT_EQ(ReadWholeFile(folder_.File("MEOS_CONFIG_2024_03_07.csv")),
              "timestamp,name,value\r\n"
              ",\"a,b\",plain\r\n"
              "t,\"say \"\"hi\"\"\",\"\"\"\"\r\n"
              "t,,\r\n"
              "t,x,\"{\"\"k\"\":[1,2]}\"\r\n"
              "t,caf\xc3\xa9,line\r\nbreak\r\n");
}

TEST_F(CsvFiles, HeaderNamesAreQuotedLikeFields)
{
    CSVLogFile file("MEOS_X", folder_.Path());
    file.AddColumn("a,b");
    file.AddColumn("c");
    // No value was set, so the row is just the comma between two empty fields.
    file.WriteRow(folder_.Path());
    EXPECT_EQ(ReadWholeFile(folder_.File("MEOS_X_2024_03_07.csv")), "\"a,b\",c\r\n,\r\n");
}

TEST_F(CsvFiles, RowsAroundUtcMidnightGoToTwoFiles)
{
    SetPluginTestClock(UtcMicros(2024, 12, 31, 23, 59, 59), 0);
    CSVLogFile file("MEOS_LOG", folder_.Path());
    Columns(file);
    file.SetValue("msg", "before");
    file.WriteRow(folder_.Path());
    // The date is looked up for each row: two seconds later the same object has to switch to a new
    // file and write the header there again.
    SetPluginTestClock(UtcMicros(2025, 1, 1, 0, 0, 1), 0);
    file.SetValue("msg", "after");
    file.WriteRow(folder_.Path());
    EXPECT_EQ(ReadWholeFile(folder_.File("MEOS_LOG_2024_12_31.csv")), "timestamp,level,msg\r\n,,before\r\n");
    EXPECT_EQ(ReadWholeFile(folder_.File("MEOS_LOG_2025_01_01.csv")), "timestamp,level,msg\r\n,,after\r\n");
}

TEST_F(CsvFiles, NewFolderTakesTheNextRow)
{
    TempFolder other;
    CSVLogFile file("MEOS_LOG", folder_.Path());
    Columns(file);
    file.SetValue("msg", "one");
    file.WriteRow(folder_.Path());
    file.SetValue("msg", "two");
    // The folder given with the row decides, not the one from the constructor; the new file starts
    // with its own header.
    file.WriteRow(other.Path());
    EXPECT_EQ(ReadWholeFile(folder_.File("MEOS_LOG_2024_03_07.csv")), "timestamp,level,msg\r\n,,one\r\n");
    EXPECT_EQ(ReadWholeFile(other.File("MEOS_LOG_2024_03_07.csv")), "timestamp,level,msg\r\n,,two\r\n");
}

TEST_F(CsvFiles, MissingOrEmptyFolderUsesTheBareNameInTheCurrentDirectory)
{
    TempFolder current;
    char previous[4096];
    ASSERT_TRUE(::getcwd(previous, sizeof previous));
    // The current directory belongs to the whole process, so it is set back below before the
    // results are checked.
    ASSERT_EQ(::chdir(current.Path().c_str()), 0);
    // Both cases fall back to the same bare name. The first object is gone when the second starts,
    // so the second row is appended under the one header.
    for (const std::string& folder : {folder_.File("missing"), std::string()}) {
        CSVLogFile file("MEOS_STATUS", folder);
        file.AddColumn("timestamp");
        file.SetValue("timestamp", folder.empty() ? "empty" : "missing");
        file.WriteRow(folder);
    }
    ASSERT_EQ(::chdir(previous), 0);
    // The missing folder must not be created as a side effect.
    EXPECT_FALSE(FileExists(folder_.File("missing")));
    EXPECT_EQ(ReadWholeFile(current.File("MEOS_STATUS_2024_03_07.csv")), "timestamp\r\nmissing\r\nempty\r\n");
}

TEST_F(CsvFiles, FileHeldByAnotherWriterLosesItsRowsQuietly)
{
    CSVLogFile first("MEOS_LOG", folder_.Path());
    Columns(first);
    first.SetValue("msg", "first");
    first.WriteRow(folder_.Path());

    CSVLogFile second("MEOS_LOG", folder_.Path());
    Columns(second);
    second.SetValue("msg", "lost");
    // The first object still holds the file, so both of these rows are dropped, not kept for
    // later. The first object can go on writing.
    second.WriteRow(folder_.Path());
    second.WriteRow(folder_.Path());
    first.WriteRow(folder_.Path());
    EXPECT_EQ(ReadWholeFile(folder_.File("MEOS_LOG_2024_03_07.csv")), "timestamp,level,msg\r\n,,first\r\n,,first\r\n");

    // Another process's lock counts the same.
    const std::string name = folder_.File("MEOS_CONFIG_2024_03_07.csv");
    // O_CREAT leaves an empty file, which is why the check below expects empty text. An flock lock
    // belongs to the open file, so this separate descriptor shuts out the writer even within one
    // process.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    CSVLogFile blocked("MEOS_CONFIG", folder_.Path());
    blocked.AddColumn("name");
    blocked.SetValue("name", "x");
    blocked.WriteRow(folder_.Path());
    EXPECT_EQ(ReadWholeFile(name), "");
    // Once released, the next row opens the file (with its header).
    ::close(fd);
    // Closing the descriptor released the lock. Only this row appears, since the blocked one was
    // not queued; the value x is still set from before.
    blocked.WriteRow(folder_.Path());
    EXPECT_EQ(ReadWholeFile(name), "name\r\nx\r\n");
}

TEST_F(CsvFiles, FileNames)
{
    CSVLogFile file("MEOS_STATUS", "");
    EXPECT_EQ(file.FileName(2024, 3, 7), "MEOS_STATUS_2024_03_07.csv");
    // The year is padded to four digits, so names keep the same length.
    EXPECT_EQ(file.FileName(999, 12, 31), "MEOS_STATUS_0999_12_31.csv");
}

} // namespace
