// The telemetry thread against the fake unit: the stream request, the
// antenna position and log messages it gives, resuming after the unit closed
// the stream or fell silent, and bad input that ends in a skip or a
// reconnection.
#include "FakeMeosUnit.h"
#include "MeosTestFiles.h"
#include "MeosTestRotor.h"
#include "RecordingMessageFeedback.h"

#include "plugins/common/PluginClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using meostest::FakeMeosUnit;
using meostest::MakeRotor;
using meostest::PointAt;
using meostest::RotorRefs;
using meostest::TempFolder;
using Kind = RecordingMessageFeedback::Kind;

std::string Status(const std::string& name, const std::string& value, const std::string& timestamp = "\"1709812800000000000\"")
{
    return "event: status\ndata: {\"timestamp\":" + timestamp + ",\"name\":\"" + name + "\",\"value\":" + value +
           ",\"status\":\"OK\"}\n\n";
}

// The default timestamp (an integer that fits 32 bits) gives no time text
// and leaves the resume timestamp alone.
std::string Log(const std::string& level, const std::string& msg, const std::string& timestamp = "7")
{
    return "event: log\ndata: {\"timestamp\":" + timestamp + ",\"level\":\"" + level + "\",\"msg\":\"" + msg +
           "\"}\n\n";
}

class Telemetry : public ::testing::Test {
protected:
    void SetUp() override
    {
        refs_ = MakeRotor();
        ASSERT_TRUE(refs_.rotor);
        PointAt(refs_.rotor.Get(), u"127.0.0.1", unit_.Port());
        refs_.rotor->SetProperty(MeosRotor::kLog, Variant(std::u16string(folder_.Path().begin(), folder_.Path().end())).Get());
        ASSERT_EQ(refs_.feedback->SetInterface(&feedback_), S_OK);
    }
    void TearDown() override
    {
        if (refs_.feedback)
            refs_.feedback->SetInterface(nullptr);
        refs_ = {};
        ModuleJoinThreads();
        RestorePluginClock();
    }

    void Start()
    {
        ASSERT_EQ(refs_.rotor->Initiate(nullptr), S_OK);
        ASSERT_TRUE(unit_.WaitForStreams(1));
    }

    // Sends a log record and waits until the host got it: everything sent
    // before it has been handled.
    void Sync(const std::string& marker)
    {
        const std::size_t seen = feedback_.Records().size();
        unit_.Send(Log("Info", marker));
        WaitForText("MEOS module: " + marker, seen);
    }

    // Waits for a report with this text among the records from `from` on.
    void WaitForText(const std::string& text, std::size_t from = 0)
    {
        for (;;) {
            ASSERT_TRUE(feedback_.WaitForRecords(from + 1)) << text;
            const auto records = feedback_.Records();
            for (std::size_t i = from; i < records.size(); ++i)
                if (records[i].text == text)
                    return;
            from = records.size();
        }
    }

    HRESULT Position(double& azimuth, double& elevation) { return refs_.rotor->GetPosition(&azimuth, &elevation); }

    TempFolder folder_;
    FakeMeosUnit unit_;
    RecordingMessageFeedback feedback_;
    RotorRefs refs_;
};

TEST_F(Telemetry, StreamRequest)
{
    Start();
    meostest::UnitRequest request = unit_.Streams()[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/telemetry/json");
    EXPECT_EQ(request.headers["accept"], "text/event-stream");
    EXPECT_EQ(request.headers["content-type"], "application/x-www-form-urlencoded");
    EXPECT_EQ(request.headers["user-agent"], "QVN Skyvane MEOS Module");
    EXPECT_EQ(request.body, "");
}

TEST_F(Telemetry, PositionFromFloatingPointAnglesOnly)
{
    Start();
    double azimuth = 0, elevation = 0;
    unit_.Send(Status("Azimuth", "181") + Status("Elevation", "12.25"));
    Sync("one");
    EXPECT_EQ(Position(azimuth, elevation), S_FALSE);
    EXPECT_EQ(azimuth, kRotorNoValue);
    EXPECT_EQ(elevation, kRotorNoValue);

    unit_.Send(Status("Azimuth", "181.5"));
    Sync("two");
    EXPECT_EQ(Position(azimuth, elevation), S_OK);
    EXPECT_EQ(azimuth, 181.5);
    EXPECT_EQ(elevation, 12.25);
}

TEST_F(Telemetry, LogLevelsAndTheLogFile)
{
    SetPluginTestClock(meostest::UtcMicros(2024, 3, 7, 12, 0, 0), 0);
    Start();
    unit_.Send(Log("Alert", "Wind limit", "\"123\"") + Log("Warning", "Feed warm", "\"123\"") +
               Log("Debug", "x", "1709812800000000123"));
    ASSERT_TRUE(feedback_.WaitForRecords(3));
    const auto records = feedback_.Records();
    EXPECT_EQ(records[0].kind, Kind::Error);
    EXPECT_EQ(records[0].text, "MEOS module: Wind limit");
    EXPECT_EQ(records[1].kind, Kind::Warning);
    EXPECT_EQ(records[1].text, "MEOS module: Feed warm");
    EXPECT_EQ(records[2].kind, Kind::Information);
    // A record's row is written after its report: one more record makes sure.
    Sync("end");
    EXPECT_EQ(meostest::ReadWholeFile(folder_.File("MEOS_LOG_2024_03_07.csv")).substr(0, 102),
              "timestamp,level,msg\r\n"
              "123,Alert,Wind limit\r\n"
              "123,Warning,Feed warm\r\n"
              "2024-03-07 12:00:00.000000,Debug,x\r\n");
}

TEST_F(Telemetry, ClosedStreamResumesFromTheLastTimestamp)
{
    Start();
    unit_.Send(Status("ACUState", "\"Idle\"", "\"1709812800000000123\"") + Status("ACUState", "1", "\"not digits\"") +
               Status("ACUState", "1", "7"));
    Sync("before close");
    unit_.CloseStream();
    ASSERT_TRUE(unit_.WaitForStreams(2));
    EXPECT_EQ(unit_.Streams()[1].target, "/telemetry/json?timestamp=1709812800000000123");

    // A floating-point timestamp is resumed from without blanks.
    unit_.Send(Status("ACUState", "1", "1709812800.5e9"));
    Sync("float");
    unit_.CloseStream();
    ASSERT_TRUE(unit_.WaitForStreams(3));
    EXPECT_EQ(unit_.Streams()[2].target, "/telemetry/json?timestamp=1709812800500000000");
}

TEST_F(Telemetry, SilenceEndsTheStreamAndReconnects)
{
    SetPluginTimerDivisor(300); // 30 s of silence in 100 ms
    Start();
    ASSERT_TRUE(unit_.WaitForStreamGone(0));
    ASSERT_TRUE(unit_.WaitForStreams(2));
    EXPECT_EQ(unit_.Streams()[1].target, "/telemetry/json");
}

TEST_F(Telemetry, BadInputIsSkippedOrEndsTheStream)
{
    Start();
    // Skipped records; the stream goes on.
    unit_.Send("data: not json\n\n"
               "event: status\ndata: {\"timestamp\":\"1\",\"name\":5,\"value\":1.5,\"status\":\"OK\"}\n\n"
               "event: log\ndata: {\"timestamp\":\"1\",\"level\":\"Info\",\"msg\":\"caf\xe9\"}\n\n"
               "event: log\ndata: {\"timestamp\":\"1\",\"level\":\"Info\",\"msg\":\"\xff\xfe\"}\n\n");
    ASSERT_TRUE(feedback_.WaitForRecords(2));
    EXPECT_EQ(feedback_.Texts(Kind::Information),
              (std::vector<std::string>{"MEOS module: caf\xc3\xa9", "MEOS module: \xc3\xbf\xc3\xbe"}));
    // A NUL byte cuts its chunk: the record before it is handled, what
    // follows it in the chunk is lost, and the stream goes on.
    unit_.Send(Log("Info", "before nul") + std::string(1, '\0') + Log("Info", "lost"));
    WaitForText("MEOS module: before nul");
    Sync("after nul");
    EXPECT_EQ(feedback_.Texts(Kind::Information)[2], "MEOS module: before nul");
    EXPECT_EQ(unit_.Streams().size(), 1u);

    // 2 MiB without a line end: the stream is given up and reopened.
    unit_.Send("data: " + std::string(2 * 1024 * 1024, 'x'));
    ASSERT_TRUE(unit_.WaitForStreams(2));
    Sync("after long line");
}

TEST_F(Telemetry, NewLogFolderIsTakenWithoutRestart)
{
    SetPluginTestClock(meostest::UtcMicros(2024, 3, 7, 12, 0, 0), 0);
    Start();
    Sync("first");
    TempFolder other;
    refs_.rotor->SetProperty(MeosRotor::kLog, Variant(std::u16string(other.Path().begin(), other.Path().end())).Get());
    Sync("second");
    Sync("third"); // the row of "second" is written before "third" is handled
    EXPECT_EQ(meostest::ReadWholeFile(folder_.File("MEOS_LOG_2024_03_07.csv")), "timestamp,level,msg\r\n,Info,first\r\n");
    EXPECT_EQ(meostest::ReadWholeFile(other.File("MEOS_LOG_2024_03_07.csv")).substr(0, 35),
              "timestamp,level,msg\r\n,Info,second\r\n");
    EXPECT_EQ(unit_.Streams().size(), 1u);
}

TEST_F(Telemetry, NothingIsReportedOnceTheFeedbackIsGone)
{
    Start();
    Sync("with feedback");
    ASSERT_EQ(refs_.feedback->SetInterface(nullptr), S_OK);
    EXPECT_EQ(feedback_.References(), 0u);
    unit_.Send(Log("Error", "unheard") + Status("Azimuth", "1.5") + Status("Elevation", "2.5"));
    // The position still arrives, so the log record before it was handled.
    double azimuth = 0, elevation = 0;
    for (int i = 0; i < 2000 && Position(azimuth, elevation) != S_OK; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(Position(azimuth, elevation), S_OK);
    EXPECT_EQ(feedback_.Records().size(), 1u);
}

// The unit stays reachable but stops sending positions, or sends only what
// cannot be read: once no position record has confirmed the angles within a
// stream's silence limit, they are no position (GetPosition fails) rather
// than where the antenna stood last; the next position ends that.
TEST_F(Telemetry, APositionNoRecordConfirmsInTimeIsNoPosition)
{
    SetPluginTimerDivisor(60); // 30 s of silence in 500 ms
    Start();
    const auto waitFor = [&](HRESULT wanted) {
        double azimuth = 0, elevation = 0;
        for (int i = 0; i < 4000 && Position(azimuth, elevation) != wanted; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return Position(azimuth, elevation) == wanted;
    };
    unit_.Send(Status("Azimuth", "181.5") + Status("Elevation", "12.25"));
    ASSERT_TRUE(waitFor(S_OK));

    // Quiet.
    EXPECT_TRUE(waitFor(E_FAIL));
    ASSERT_TRUE(unit_.WaitForStreams(2)) << "the silent stream was reopened";
    unit_.Send(Status("Azimuth", "182.5") + Status("Elevation", "13.25"));
    EXPECT_TRUE(waitFor(S_OK));

    // What cannot be read keeps the stream alive but confirms nothing.
    std::atomic<bool> done{false};
    std::thread garbage([&] {
        while (!done) {
            unit_.Send("data: not json\n\nevent: status\ndata: {\"name\":5}\n\n");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    EXPECT_TRUE(waitFor(E_FAIL));
    done = true;
    garbage.join();
    unit_.Send(Status("Azimuth", "183.5") + Status("Elevation", "14.25"));
    EXPECT_TRUE(waitFor(S_OK));
    double azimuth = 0, elevation = 0;
    EXPECT_EQ(Position(azimuth, elevation), S_OK);
    EXPECT_EQ(azimuth, 183.5);
    EXPECT_EQ(elevation, 14.25);
}

} // namespace
