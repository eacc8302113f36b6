// The telemetry records: time texts and the resume timestamp, log levels to
// the host, the antenna position from status records, the three CSV files,
// and records that are skipped.
#include "MeosTestFiles.h"

#include "plugins/meos/MeosJson.h"
#include "plugins/meos/TelemetryRecorder.h"

#include "plugins/common/PluginClock.h"

#include "model/core/Numbers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using meostest::ReadWholeFile;
using meostest::TempFolder;
using meostest::UtcMicros;

// Keeps what the recorder tells its owner. The leading letter holds the severity, so one string
// comparison checks both the text and the method that was called.
class FakeOwner final : public MeosOwner {
public:
    void ReportInformation(const std::string& text) override { reports.push_back("I " + text); }
    void ReportWarning(const std::string& text) override { reports.push_back("W " + text); }
    void ReportError(const std::string& text) override { reports.push_back("E " + text); }
    void SetReportedPosition(double azimuth, double elevation) override { positions.push_back({azimuth, elevation}); }
    std::string GetLogFolder() const override { return folder; }

    std::vector<std::string> reports;
    std::vector<std::pair<double, double>> positions;
    std::string folder;
};

// Feeds records straight into a recorder, without a stream or a thread, then compares what reached
// the owner and what stands in the day's CSV files.
class Recorder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // File names carry the date, so the clock is fixed on the day that File() has in its
        // suffix. With the real clock the files would not be found.
        SetPluginTestClock(UtcMicros(2024, 3, 7, 12, 0, 0), 0);
        owner_.folder = folder_.Path();
    }
    void TearDown() override { RestorePluginClock(); }

    void Handle(const std::string& type, const std::string& data) { recorder_.HandleEvent(type, data, folder_.Path(), resume_); }
    std::string File(const char* prefix) const { return ReadWholeFile(folder_.File(std::string(prefix) + "_2024_03_07.csv")); }

    // The order of these members matters: context_ takes the address of owner_, and recorder_ is
    // built from context_ and folder_. Moving recorder_ up would build it from members that do not
    // exist yet.
    TempFolder folder_;
    FakeOwner owner_;
    ReadInfo context_{&owner_, MeosConnection{}};
    TelemetryRecorder recorder_{context_, folder_.Path()};
    std::string resume_;
};

// Time text and resume timestamp are decided separately. The 19 characters with an x in them still
// give a date but are not resumed, while 29 digits give no date and are resumed. Of the strings
// here, only those made of digits alone are resumed.
TEST(MeosTimestamp, TimeTextAndResumeTimestamp)
{
    struct Case {
        const char* json;
        // Null stands for 1e300 printed by %15.0f, which is too long to write out.
        const char* timeText;
        const char* resume; // null: unchanged
    } cases[] = {
        // 19 digits as a number take the string path: all digits kept.
        {"1709812800123456789", "2024-03-07 12:00:00.123456", "1709812800123456789"},
        {"\"1709812800123456789\"", "2024-03-07 12:00:00.123456", "1709812800123456789"},
        {"\"123\"", "123", "123"},
        {"\"\"", "", nullptr},
        {"\"12345678901234567890123456789\"", "", "12345678901234567890123456789"},
        {"\"17098128001234567x9\"", "2024-03-07 12:00:00.123456", nullptr},
        {"\"../../x?a=b c\"", "", nullptr},
        {"\"-12\"", "-12", nullptr},
        // Floating point: nanoseconds; the resume timestamp without blanks.
        {"1709812800.5e9", "2024-03-07 12:00:00.500000", "1709812800500000000"},
        {"5e8", "1970-01-01 00:00:00.500000", "500000000"},
        {"-5.0e9", "    -5000000000", nullptr},
        {"1e300", nullptr, nullptr},
        // Other types: no time text, nothing resumed.
        {"12", "", nullptr},
        {"true", "", nullptr},
        {"null", "", nullptr},
        {"{}", "", nullptr},
    };
    for (const Case& c : cases) {
        const auto value = ParseMeosJson(c.json);
        ASSERT_TRUE(value) << c.json;
        // In 1709812800123456789 the first ten digits are seconds and the other nine nanoseconds.
        // The text keeps six of the nine and cuts the rest: .123456789 becomes .123456, where
        // rounding would give .123457.
        const MeosTimestamp t = ReadMeosTimestamp(*value);
        // The width of 15 also explains the blanks in the -5.0e9 case: -5000000000 has 11
        // characters, so four blanks go in front.
        EXPECT_EQ(t.timeText, c.timeText ? std::string(c.timeText) : StrFormat("%15.0f", 1e300)) << c.json;
        EXPECT_EQ(t.resume.value_or("(unchanged)"), c.resume ? c.resume : "(unchanged)") << c.json;
    }
}

// A position needs both angles, and each must have arrived as a float. After that, a new float for
// one angle reports the pair again with the last value of the other.
TEST_F(Recorder, StatusAnglesGiveThePositionOnlyAsFloats)
{
    Handle("status", R"({"timestamp":"1709812800000000000","name":"Azimuth","value":181,"status":"OK"})");
    Handle("status", R"({"timestamp":"1709812800000000000","name":"Elevation","value":12.25,"status":"OK"})");
    EXPECT_TRUE(owner_.positions.empty()); // the integer 181 is no angle
    Handle("status", R"({"timestamp":"1709812800000000000","name":"Azimuth","value":181.5,"status":"OK"})");
    ASSERT_EQ(owner_.positions.size(), 1u);
    // The elevation 12.25 was remembered from the second record, although nothing could be
    // reported at that time.
    EXPECT_EQ(owner_.positions[0], std::make_pair(181.5, 12.25));
    Handle("status", R"({"timestamp":"1709812800000000000","name":"Elevation","value":"13.0","status":"OK"})");
    Handle("status", R"({"timestamp":"1709812800000000000","name":"CmdAzimuth","value":1.5,"status":"OK"})");
    // A quoted "13.0" is a string and CmdAzimuth is another name, so neither record adds a
    // position.
    EXPECT_EQ(owner_.positions.size(), 1u);
    // 1e1 is a whole number, but its exponent makes it a float and so a valid angle.
    Handle("status", R"({"timestamp":"1709812800000000000","name":"Elevation","value":1e1,"status":"OK"})");
    ASSERT_EQ(owner_.positions.size(), 2u);
    EXPECT_EQ(owner_.positions[1], std::make_pair(181.5, 10.0));
}

// Each row fills only the value and status columns of its own name and leaves the others empty. A
// name outside kMeosTelemetryNames, such as Unknown, gets no row at all.
TEST_F(Recorder, StatusRowsFillTheirOwnColumns)
{
    Handle("status", R"({"timestamp":"123","name":"Azimuth","value":181.5,"status":"OK"})");
    Handle("status", R"({"timestamp":"124","name":"TrackingState","value":"a,b","status":"Tracking"})");
    Handle("status", R"({"timestamp":"125","name":"Unknown","value":1,"status":"x"})");
    std::string header = "timestamp";
    for (const char* name : kMeosTelemetryNames)
        header += std::string(",") + name + "," + name + "_status";
    const std::string empty30(30, ',');
    // Each row has 32 commas for 33 columns. In the first, 4 stand up to OK and 28 follow, so
    // Azimuth is the second name. In the second, 31 stand before the quoted value, so
    // TrackingState is the last.
    EXPECT_EQ(File("MEOS_STATUS"), header + "\r\n" +
                                       "123,,,181.5,OK" + std::string(28, ',') + "\r\n" +
                                       "124" + empty30 + ",\"a,b\",Tracking\r\n");
    // One timestamp column and two for each of 16 names make 33. This fails when a name is added,
    // and the comma counts above must then change too.
    EXPECT_EQ(std::count(header.begin(), header.end(), ',') + 1, 33);
}

// Level names match by exact case. An unknown one such as "info" or "Fatal" is kept from the host,
// but its row is still written.
TEST_F(Recorder, LogLevelsReachTheHostAndTheLogFile)
{
    struct Case {
        const char* level;
        const char* report; // null: not reported
    } cases[] = {
        {"None", "I MEOS module: m"},    {"Debug", "I MEOS module: m"}, {"Info", "I MEOS module: m"},
        {"Warning", "W MEOS module: m"}, {"Error", "E MEOS module: m"}, {"Alert", "E MEOS module: m"},
        {"info", nullptr},               {"Fatal", nullptr},
    };
    std::string expected = "timestamp,level,msg\r\n";
    for (const Case& c : cases) {
        owner_.reports.clear();
        Handle("log", std::string(R"({"timestamp":"123","level":")") + c.level + R"(","msg":"m"})");
        if (c.report)
            EXPECT_EQ(owner_.reports, std::vector<std::string>{c.report}) << c.level;
        else
            EXPECT_TRUE(owner_.reports.empty()) << c.level;
        expected += std::string("123,") + c.level + ",m\r\n";
    }
    owner_.reports.clear();
    // An "event" record is handled like a "log" record and goes to the same file. The host gets
    // the plain text, while the CSV field is put in quotes and its inner quotes are doubled.
    Handle("event", R"({"timestamp":"1709812800123456789","level":"Alert","msg":"Wind \"high\", stowing"})");
    EXPECT_EQ(owner_.reports, std::vector<std::string>{"E MEOS module: Wind \"high\", stowing"});
    expected += "2024-03-07 12:00:00.123456,Alert,\"Wind \"\"high\"\", stowing\"\r\n";
    EXPECT_EQ(File("MEOS_LOG"), expected);
}

// An object value is stored as its JSON text, with quotes doubled for CSV. The last two records
// leave no row, because a name must be a string and a value must be present.
TEST_F(Recorder, ConfigRows)
{
    Handle("config", R"({"timestamp":"123","name":"Site","value":{"lat":1.5}})");
    Handle("config", R"({"timestamp":"124","name":"Mode","value":"auto"})");
    Handle("config", R"({"timestamp":"125","name":7,"value":"x"})");
    Handle("config", R"({"timestamp":"126","name":"NoValue"})");
    EXPECT_EQ(File("MEOS_CONFIG"), "timestamp,name,value\r\n123,Site,\"{\"\"lat\"\":1.5}\"\r\n124,Mode,auto\r\n");
}

// Nearly every record here is wrong in one point only: a missing field, a wrong type, an unknown
// event type or a raw control character.
TEST_F(Recorder, BadRecordsAreSkippedQuietly)
{
    const char* bad[][2] = {
        {"log", "not json"},
        {"log", "[1,2]"},
        {"log", R"({"level":"Info","msg":"no timestamp"})"},
        {"log", R"({"timestamp":"1","level":3,"msg":"m"})"},
        {"log", R"({"timestamp":"1","level":"Info","msg":["m"]})"},
        {"log", R"({"timestamp":"1","level":"Info"})"},
        {"status", R"({"timestamp":"1","name":"Azimuth","value":1.5})"},
        {"status", R"({"timestamp":"1","name":"Azimuth","status":"OK"})"},
        {"status", R"({"timestamp":"1","name":"Azimuth","value":1.5,"status":1})"},
        {"status", R"({"timestamp":"1","name":["Azimuth"],"value":1.5,"status":"OK"})"},
        {"other", R"({"timestamp":"1","level":"Error","msg":"m"})"},
        {"", R"({"timestamp":"1","level":"Error","msg":"m"})"},
        {"log", "{\"timestamp\":\"1\",\"level\":\"Error\",\"msg\":\"m\"\x01}"},
    };
    for (const auto& record : bad)
        Handle(record[0], record[1]);
    EXPECT_TRUE(owner_.reports.empty());
    EXPECT_TRUE(owner_.positions.empty());
    // Not even a file with just a header may be left behind, so a record must be checked before
    // its file is created.
    for (const char* prefix : {"MEOS_LOG", "MEOS_STATUS", "MEOS_CONFIG"})
        EXPECT_FALSE(meostest::FileExists(folder_.File(std::string(prefix) + "_2024_03_07.csv"))) << prefix;
}

TEST_F(Recorder, TextThatIsNotUtf8IsReadAsWindows1252)
{
    // A lone \xe9 is not valid UTF-8. In Windows-1252 it is an e with an acute accent, which UTF-8
    // writes as the two bytes c3 a9. The JSON reader refuses such bytes, so the text must be
    // converted before it is parsed.
    Handle("log", "{\"timestamp\":\"1\",\"level\":\"Info\",\"msg\":\"caf\xe9\"}");
    EXPECT_EQ(owner_.reports, std::vector<std::string>{"I MEOS module: caf\xc3\xa9"});
}

TEST_F(Recorder, DetachedContextReportsNothingButStillWritesRows)
{
    // The recorder was built before this call and still goes silent, so it must look at the shared
    // context for each record and not keep the owner from its construction.
    context_.Detach();
    Handle("log", R"({"timestamp":"1","level":"Error","msg":"m"})");
    Handle("status", R"({"timestamp":"1","name":"Azimuth","value":1.5,"status":"OK"})");
    // Both angles are floats now, so with an attached owner this record would report a position.
    Handle("status", R"({"timestamp":"1","name":"Elevation","value":1.5,"status":"OK"})");
    EXPECT_TRUE(owner_.reports.empty());
    EXPECT_TRUE(owner_.positions.empty());
    EXPECT_EQ(File("MEOS_LOG"), "timestamp,level,msg\r\n1,Error,m\r\n");
}

} // namespace
