// The rotor log: file names per UTC day, the header, CSV fields, failures
// reported once, and whole lines under many writers and a second process.

#include "CommanderHarness.h"
#include "RecordingTrackingSink.h"

#include "tracking/RotorLog.h"
#include "tracking/TrackingClock.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// 2024-03-07 14:03:21 UTC.
constexpr std::int64_t kMarch7 = 1709820201;

// Gives each test a directory of its own and deletes it with its contents at the end of the scope,
// so log files of one run cannot add lines to another.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp overwrites the six trailing X characters in place, so it needs a writable buffer
        // and not a literal.
        std::string pattern = (fs::temp_directory_path() / "rotorlog-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempFolder() { fs::remove_all(path_); }
    std::string Path() const { return path_.string(); }

private:
    fs::path path_;
};

// Binary mode keeps the CR LF pairs that Lines looks for. A file that cannot be opened reads as
// empty text, which then shows as a wrong line count.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Splits at CR LF only, so a lone line feed stays inside its line. Text after the last CR LF is
// not returned but fails the check: "a\r\nb" gives one line, with start at 3 and the size at 4.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "the file ends in a part line";
    return lines;
}

const char* kHeader = "Time, Az commanded, El commanded, Az reported, El reported, Reason, Satellite Id, View name, "
                      "Az diff reported, El diff reported";

// The date goes before the extension, and a name with none, or with a bare final dot, gets ".log".
// A setting that ends in a separator names a folder, so the date alone becomes the file name.
// Backslashes turn into slashes and a drive letter is dropped.
TEST(RotorLog, FileNames) {
    const struct {
        const char* setting;
        const char* file;
    } cases[] = {
        {".\\", "./2024_03_07.log"},
        {"rotor.csv", "rotor_2024_03_07.csv"},
        {"rotor", "rotor_2024_03_07.log"},
        {"rotor.x", "rotor_2024_03_07.x"},
        {"rotor.xy", "rotor_2024_03_07.xy"},
        {"rotor.", "rotor_2024_03_07.log"},
        {"/var/log/sky/rotor.csv", "/var/log/sky/rotor_2024_03_07.csv"},
        {"C:\\Logs\\rotor.csv", "/Logs/rotor_2024_03_07.csv"},
        {"C:\\Logs\\rotor", "/Logs/rotor_2024_03_07.log"},
        {"logs/", "logs/2024_03_07.log"},
        {"a\\b/c.txt", "a/b/c_2024_03_07.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RotorLogFileName(c.setting, kMarch7), c.file) << c.setting;
    // The date is the UTC one: a second before midnight and at midnight.
    EXPECT_EQ(RotorLogFileName("r.log", 1709855999), "r_2024_03_07.log");
    // 1709856000 is 19790 times 86400, the first second of a UTC day. A name built from local time
    // would change day at another second in most zones.
    EXPECT_EQ(RotorLogFileName("r.log", 1709856000), "r_2024_03_08.log");
}

TEST(RotorLog, LinesAndFields) {
    // Commanded angles are numbers and get two decimals, so 123.4 becomes 123.40. The four
    // reported columns hold dashes in a command line.
    EXPECT_EQ(FormatRotorLogLine(kMarch7, RotorLogCommandFields(123.4, 35.75, "TRACK", "42", "North")),
              "2024-03-07 14:03:21,123.40,35.75,---,---,TRACK,42,North,---,---");
    // Reported values arrive as text and are written unchanged. Here the commanded columns hold
    // dashes, while satellite and view stay empty, so both kinds of line have ten fields.
    EXPECT_EQ(FormatRotorLogLine(kMarch7 + 1, RotorLogReportedFields({"123.4", "35.7", "+0.12", "-0.05"})),
              "2024-03-07 14:03:22,---,---,123.4,35.7,Reported,,,+0.12,-0.05");
    // A comma, a quote or a line feed puts the field in quotes, with inner quotes doubled. Other
    // text, UTF-8 and the empty field included, passes through as it is.
    const struct {
        const char* text;
        const char* field;
    } cases[] = {{"North", "North"}, {"a,b", "\"a,b\""}, {"say \"hi\"", "\"say \"\"hi\"\"\""},
                 {"two\nlines", "\"two\nlines\""}, {"Zürich", "Zürich"}, {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(RotorLogField(c.text), c.field);
}

TEST(RotorLog, HeaderOncePerFileAndNewFileEachUtcDay) {
    TempFolder folder;
    RecordingTrackingSink sink;
    ManualClock clock; // at kMarch7
    RotorLogWriter writer(sink, clock);
    std::string setting = folder.Path() + "/rotor.csv";
    EXPECT_TRUE(writer.WriteLine(setting, RotorLogCommandFields(1, 2, "TRACK", "42", "North")));
    EXPECT_TRUE(writer.WriteLine(setting, RotorLogCommandFields(3, 4, "SLEW", "42", "A, B")));
    // One header and two data lines: the second write must find the header already there.
    auto lines = Lines(ReadFile(folder.Path() + "/rotor_2024_03_07.csv"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], kHeader);
    EXPECT_EQ(lines[2], "2024-03-07 14:03:21,3.00,4.00,---,---,SLEW,42,\"A, B\",---,---");
    // Moves the clock to the first second of March 8. The same writer must switch files by itself
    // and start the new one with a header.
    clock.utc = 1709856000;
    EXPECT_TRUE(writer.WriteLine(setting, RotorLogCommandFields(5, 6, "PARK", "", "North")));
    auto next = Lines(ReadFile(folder.Path() + "/rotor_2024_03_08.csv"));
    ASSERT_EQ(next.size(), 2u);
    EXPECT_EQ(next[0], kHeader);
    EXPECT_TRUE(sink.Reports().empty());
}

TEST(RotorLog, MissingFolderWarnsOnceUntilALineSucceeds) {
    TempFolder folder;
    RecordingTrackingSink sink;
    ManualClock clock; // at kMarch7
    RotorLogWriter writer(sink, clock);
    std::string missing = folder.Path() + "/none/rotor.csv";
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(writer.WriteLine(missing, RotorLogCommandFields(1, 2, "TRACK", "42", "North")));
    // Three failed writes leave a single report, so a log that stays unwritable does not flood the
    // user with messages.
    ASSERT_EQ(sink.Reports().size(), 1u);
    // The message names the dated file that could not be opened, not the undated setting.
    EXPECT_NE(sink.Reports()[0].second.find(folder.Path() + "/none/rotor_2024_03_07.csv"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder.Path() + "/none"));
    // A line that succeeds, even in a different file, arms the warning again. The next failure is
    // therefore reported, which brings the total to two.
    EXPECT_TRUE(writer.WriteLine(folder.Path() + "/rotor.csv", RotorLogCommandFields(1, 2, "TRACK", "42", "N")));
    EXPECT_FALSE(writer.WriteLine(missing, RotorLogCommandFields(1, 2, "TRACK", "42", "North")));
    EXPECT_EQ(sink.Reports().size(), 2u);
}

TEST(RotorLog, ManyWritersAndAnotherProcessKeepLinesWhole) {
    TempFolder folder;
    std::string setting = folder.Path() + "/rotor.csv";
    ManualClock clock; // at kMarch7
    const int threads = 6; // two views and four plug-in threads
    // 10000 / 6 + 1 is 1667, so the six threads write 10002 lines. With the 2000 of the child
    // process the file must hold 12002 data lines.
    const int perThread = 10000 / threads + 1;
    const int perProcess = 2000;
    // The fork comes before any thread is started, because a child gets only the forking thread
    // and could inherit a lock that another thread held.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, which runs no destructors. Otherwise its copy of the folder
    // object would delete the directory that the parent is still using. A write that fails in the
    // child shows in the parent as a missing line.
    if (child == 0) {
        RecordingTrackingSink sink;
        RotorLogWriter writer(sink, clock);
        for (int i = 0; i < perProcess; ++i)
            writer.WriteLine(setting, RotorLogCommandFields(i, i, "TRACK", "other", "Process"));
        ::_exit(0);
    }
    RecordingTrackingSink sink;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            // A writer per thread means that the threads share no writer state, so whole lines
            // must come from how the file itself is written. The sink and the clock are shared.
            RotorLogWriter writer(sink, clock);
            std::string view = "View " + std::to_string(t);
            for (int i = 0; i < perThread; ++i)
                writer.WriteLine(setting, RotorLogCommandFields(i, t, "TRACK", "25544", view));
        });
    for (auto& w : workers)
        w.join();
    int status = 0;
    // The child must have finished before the file is read, or its last lines would be missing
    // from the count.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    auto lines = Lines(ReadFile(folder.Path() + "/rotor_2024_03_07.csv"));
    std::size_t headers = 0;
    std::size_t data = 0;
    for (const auto& line : lines) {
        if (line == kHeader) {
            ++headers;
            continue;
        }
        ++data;
        std::size_t commas = 0;
        for (char c : line)
            commas += c == ',';
        // Ten fields make nine commas, and no value written in this test contains one. Two lines
        // run together or a line cut short would give another number.
        ASSERT_EQ(commas, 9u) << line;
    }
    // Headers have only a lower bound, since several writers start on the same new file, while the
    // count of data lines is exact.
    EXPECT_GE(headers, 1u);
    EXPECT_EQ(data, static_cast<std::size_t>(threads * perThread + perProcess));
    EXPECT_TRUE(sink.Reports().empty());
}

} // namespace
