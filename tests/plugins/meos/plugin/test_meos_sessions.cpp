// Whole sessions of the built MEOS plug-in, created through the host's
// loader, against a fake unit on 127.0.0.1: commands in queue order on one
// connection, the unit's error replies, failed connections, the telemetry
// stream's reconnections, destruction during a stalled transfer, teardown
// bounded while a unit hangs, and TLS.
#include "MeosPluginTest.h"

#include "test_ca.h"

#include "model/core/TextEncoding.h"

#include "plugins/meos/MeosHttp.h"

#include <QSettings>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using meostest::CommandReply;
using meostest::FakeMeosUnit;
using Kind = RecordingMessageFeedback::Kind;

// The two lines of one element set. The first test expects them unchanged in the Ephemeris
// parameter, joined by a carriage return and a line feed.
const std::u16string kLine1 = u"1 25544U 98067A   24067.50000000  .00016717  00000-0  30074-3 0  9993";
const std::u16string kLine2 = u"2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.49815367442515";

// Fixture for one rotor of the built plug-in. The fake unit is a local of each test body, so it is
// destroyed before TearDown runs; a test that needs the unit alive during the release has to
// release the host itself.
class Sessions : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clearing comes before registering: registration lives in these settings, and Create can
        // find the class only once it is registered.
        PluginTestSettings::Instance().Clear();
        meostest::RegisterMeosPlugin();
        std::string error;
        ASSERT_EQ(host_.Create(kMeosClsid, &error), S_OK) << error;
        // The tests call through these interfaces without a check of their own, so a missing one
        // has to end the test here.
        ASSERT_NE(host_.Tracking(), nullptr);
        ASSERT_NE(host_.Feedback(), nullptr);
    }
    void TearDown() override
    {
        // The clock control is queried from the rotor, so this must come before Release. The
        // helper skips a null rotor.
        meostest::RestoreModuleClock(host_.Rotor());
        host_.Release();
        // The library has to be gone before the next test registers and loads it, so a module
        // thread that does not end within the default 30 s fails the test that left it behind.
        EXPECT_TRUE(meostest::WaitForUnload());
        PluginTestSettings::Instance().Clear();
    }

    // Pushes the connection attributes before Initiate, the order a session needs. Tests that
    // shorten the module's waits set the divisor before calling this, so the shorter times hold
    // from the start.
    void Start(std::uint16_t port, bool ssl = false)
    {
        ASSERT_EQ(host_.PushStoredProperties(meostest::UnitAttributes(port, ssl, logs_.path().toStdString())), S_OK);
        std::string message;
        ASSERT_EQ(host_.Initiate(&message), S_OK);
        EXPECT_EQ(message, "");
    }

    // The command bodies alone, in the order the unit lists them, so that one comparison checks
    // content, order and count.
    static std::vector<std::string> Bodies(const FakeMeosUnit& unit)
    {
        std::vector<std::string> bodies;
        for (const auto& command : unit.Commands())
            bodies.push_back(command.body);
        return bodies;
    }

    QTemporaryDir logs_; // the CSV files go here, never into the current directory
    // Declared before the harness, which is given its address: members are destroyed in reverse
    // order, so the recorder outlives the harness.
    RecordingMessageFeedback feedback_;
    RotorHostHarness host_{&feedback_};
};

TEST_F(Sessions, CommandsArriveInQueueOrderOnOneKeptConnection)
{
    FakeMeosUnit unit;
    Start(unit.Port());
    TrackingSetup setup;
    setup.name = u"ISS";
    setup.line1 = kLine1;
    setup.line2 = kLine2;
    setup.timeOffsetSeconds = 86400;
    setup.azimuthOffset = 0.5;
    setup.elevationOffset = -1;
    // Of the seven steps three are accepted, and they account for the commands with ids 1 to 3.
    // The four answered with E_NOTIMPL send nothing.
    EXPECT_EQ(host_.SendTrackingSetup(setup),
              (std::vector<HRESULT>{S_OK, E_NOTIMPL, S_OK, E_NOTIMPL, E_NOTIMPL, S_OK, E_NOTIMPL}));
    // Accepted, and seen by the unit as SchedulePass for the satellite name of the setup; the
    // angles 10 and 20 are not in the command. Reading gives S_FALSE because the unit has sent no
    // telemetry.
    const PositionResult track = host_.Update(10, 20, u"TRACK", 600, 45);
    EXPECT_EQ(track.setHr, S_OK);
    EXPECT_EQ(track.getHr, S_FALSE);
    // A second TRACK is refused and adds no second SchedulePass. What the unit gets after the
    // first one is CancelPass and then SetPark.
    EXPECT_EQ(host_.Update(11, 21, u"TRACK", 590, 45).setHr, E_FAIL);
    EXPECT_EQ(host_.Update(0, 90, u"PARK", 0, 0).setHr, S_OK);

    ASSERT_TRUE(unit.WaitForCommands(6));
    const auto commands = unit.Commands();
    // The wait is satisfied by six or more, so the exact count is checked separately, and before
    // commands[0] is used.
    ASSERT_EQ(commands.size(), 6u);
    const std::string head = R"({"jsonrpc":"2.0","method":"command.)";
    // Ids are strings counting up from 1, and numbers carry six decimals, so -1 arrives as
    // -1.000000. The literals are raw: the \r\n between the element lines is the JSON escape, not
    // two control characters.
    EXPECT_EQ(Bodies(unit),
              (std::vector<std::string>{
                  R"({"id":"1","jsonrpc":"2.0","method":"command.UpdateEphemeris","params":{"Ephemeris":"1 25544U 98067A   24067.50000000  .00016717  00000-0  30074-3 0  9993\r\n2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.49815367442515","Satellite":"ISS"}})",
                  R"({"id":"2","jsonrpc":"2.0","method":"command.SetOffset","params":{"Time":86400.000000}})",
                  R"({"id":"3","jsonrpc":"2.0","method":"command.SetOffset","params":{"Azimuth":0.500000,"Elevation":-1.000000}})",
                  R"({"id":"4","jsonrpc":"2.0","method":"command.SchedulePass","params":{"Satellite":"ISS"}})",
                  R"({"id":"5","jsonrpc":"2.0","method":"command.CancelPass","params":{"Satellite":"ISS"}})",
                  R"({"id":"6","jsonrpc":"2.0","method":"command.SetPark","params":{"Azimuth":0.000000,"Elevation":90.000000}})",
              }));
    for (const auto& command : commands)
        EXPECT_EQ(command.connection, commands[0].connection);
    EXPECT_TRUE(feedback_.Records().empty());
}

TEST_F(Sessions, ErrorReplyIsReportedOnce)
{
    FakeMeosUnit unit;
    unit.SetCommandHandler([](const meostest::UnitRequest& request) {
        CommandReply reply;
        // Picks the reply by what the command holds; an offset of 1 is sent as 1.000000 and so
        // matches "Time":1.0. Only the SetPark reply has both an error member and a text message
        // beside it. The others have the message inside the error, no error, a number as message,
        // no JSON at all, or a reply of over 10 MiB.
        if (request.body.find("SetPark") != std::string::npos)
            reply.body = R"({"id":"1","jsonrpc":"2.0","error":{"code":-32000},"message":"busy"})";
        else if (request.body.find("\"Time\":1.0") != std::string::npos)
            reply.body = R"({"jsonrpc":"2.0","error":{"code":-32601,"message":"no such method"},"id":"2"})";
        else if (request.body.find("\"Time\":2.0") != std::string::npos)
            reply.body = R"({"message":"no error member"})";
        else if (request.body.find("\"Time\":3.0") != std::string::npos)
            reply.body = R"({"error":true,"message":7})";
        else if (request.body.find("\"Time\":4.0") != std::string::npos)
            reply.body = "busy";
        else if (request.body.find("\"Time\":5.0") != std::string::npos)
            reply.body = R"({"error":1,"message":")" + std::string(10 * 1024 * 1024, 'x') + "\"}";
        return reply;
    });
    Start(unit.Port());
    EXPECT_EQ(host_.Update(90, 45, u"PARK", 0, 0).setHr, S_OK);
    // 6.0 matches no branch and gets the default reply. With the PARK before the loop it makes the
    // seventh command, the one awaited below.
    for (double t : {1.0, 2.0, 3.0, 4.0, 5.0, 6.0})
        EXPECT_EQ(host_.Tracking()->SetTimeOffset(t), S_OK);
    ASSERT_TRUE(unit.WaitForCommands(7));
    // The last command went out after every earlier reply had been handled.
    const auto records = feedback_.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, Kind::Error);
    // The report joins the request as it was sent and the message of the reply, so the operator
    // can see which command failed.
    EXPECT_EQ(records[0].text, "MEOS module command error: "
                               R"({"id":"1","jsonrpc":"2.0","method":"command.SetPark","params":{"Azimuth":90.000000,"Elevation":45.000000}})"
                               ": busy");
}

TEST_F(Sessions, FailedCommandIsDroppedAndTheThreadPauses)
{
    meostest::SetDivisor(host_.Rotor(), 50); // the 5 s pause takes 100 ms
    FakeMeosUnit unit;
    unit.SetCommandHandler([](const meostest::UnitRequest& request) {
        CommandReply reply;
        // Only the first command has its connection reset; the second is sent with 2.000000, does
        // not match, and is answered normally.
        if (request.body.find("\"Time\":1.0") != std::string::npos)
            reply.mode = CommandReply::Mode::Reset;
        return reply;
    });
    Start(unit.Port());
    EXPECT_EQ(host_.Tracking()->SetTimeOffset(1), S_OK);
    EXPECT_EQ(host_.Tracking()->SetTimeOffset(2), S_OK);
    // The command that was reset counts too, as the unit had read it before cutting the
    // connection.
    ASSERT_TRUE(unit.WaitForCommands(2));
    const auto commands = unit.Commands();
    // A retry would show here as a second body with Time 1. The id goes on to 2 although the first
    // command failed.
    EXPECT_EQ(Bodies(unit), (std::vector<std::string>{
                                R"({"id":"1","jsonrpc":"2.0","method":"command.SetOffset","params":{"Time":1.000000}})",
                                R"({"id":"2","jsonrpc":"2.0","method":"command.SetOffset","params":{"Time":2.000000}})",
                            }));
    // Not retried, and the next one came on a new connection.
    EXPECT_NE(commands[1].connection, commands[0].connection);
    // A broken connection is not reported to the host, unlike an error reply from the unit.
    EXPECT_TRUE(feedback_.Records().empty());
}

TEST_F(Sessions, RefusedConnectionsCostNothingButTheCommand)
{
    const std::uint16_t port = meostest::RefusingPort();
    // Initiate succeeds although nothing accepts connections on the port, so a unit that is down
    // does not keep the rotor from starting.
    Start(port);
    // S_OK means that the command was accepted for sending, not that the unit got it.
    EXPECT_EQ(host_.Tracking()->SetTimeOffset(1), S_OK);
    EXPECT_EQ(host_.Update(0, 90, u"PARK", 0, 0).setHr, S_OK);
    double azimuth = 0, elevation = 0;
    // Without telemetry there is no position yet, which is S_FALSE and not a failure.
    EXPECT_EQ(host_.Rotor()->GetPosition(&azimuth, &elevation), S_FALSE);
    // Nothing is reported; releasing cuts the pauses short (TearDown unloads).
    EXPECT_TRUE(feedback_.Records().empty());
}

TEST_F(Sessions, ClosedStreamReconnectsAtOnceWithTheLastTimestamp)
{
    FakeMeosUnit unit;
    Start(unit.Port());
    ASSERT_TRUE(unit.WaitForStreams(1));
    EXPECT_EQ(unit.Streams()[0].target, "/telemetry/json");
    // One timestamp is a JSON number and the other a string, and both forms must be read. They
    // have 19 digits, more than a double holds exactly, yet the resume request must repeat the
    // last one digit for digit.
    unit.Send("event: status\ndata: {\"timestamp\":1709812800123456789,\"name\":\"Azimuth\",\"value\":181.5,\"status\":\"OK\"}\n\n"
              "event: status\ndata: {\"timestamp\":\"1709812800223456789\",\"name\":\"Elevation\",\"value\":12.25,\"status\":\"OK\"}\n\n");
    PositionResult result;
    // Telemetry is handled on another thread and position records give no report to wait for, so
    // the position is polled, for up to about 20 s.
    for (int i = 0; i < 2000 && result.getHr != S_OK; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        double a = 0, e = 0;
        result.getHr = host_.Rotor()->GetPosition(&a, &e);
        result.azimuth = a;
        result.elevation = e;
    }
    EXPECT_EQ(result.getHr, S_OK);
    EXPECT_EQ(result.azimuth, 181.5);
    EXPECT_EQ(result.elevation, 12.25);
    unit.CloseStream();
    ASSERT_TRUE(unit.WaitForStreams(2));
    // The later record's timestamp, ending in 223456789, is the one to resume from.
    EXPECT_EQ(unit.Streams()[1].target, "/telemetry/json?timestamp=1709812800223456789");
    // The position stays while the stream is reopened.
    EXPECT_EQ(host_.Update(0, 0, u"NONE", 0, 0).getHr, S_OK);
}

TEST_F(Sessions, SilentStreamIsReopened)
{
    meostest::SetDivisor(host_.Rotor(), 300); // 30 s of silence in 100 ms
    FakeMeosUnit unit;
    Start(unit.Port());
    ASSERT_TRUE(unit.WaitForStreams(1));
    // The unit never closes the stream here, so its end shows that the plug-in gave it up. The
    // second stream must then come without any help from the test.
    ASSERT_TRUE(unit.WaitForStreamGone(0));
    ASSERT_TRUE(unit.WaitForStreams(2));
}

TEST_F(Sessions, ObjectGoesAtOnceWhileATransferStallsAndTheLibraryUnloadsLater)
{
    FakeMeosUnit unit;
    unit.SetCommandHandler([](const meostest::UnitRequest&) {
        CommandReply reply;
        reply.mode = CommandReply::Mode::Stall;
        return reply;
    });
    Start(unit.Port());
    // Both the stream and the stalled command must be in progress before the release; otherwise
    // the threads might end early and the library could unload before the check that it is still
    // loaded.
    ASSERT_TRUE(unit.WaitForStreams(1));
    EXPECT_EQ(host_.Update(0, 90, u"PARK", 0, 0).setHr, S_OK);
    ASSERT_TRUE(unit.WaitForCommands(1));

    // The unit holds the command; the object goes anyway.
    host_.Release();
    // The recorder must no longer be held even though a thread of the module is still running,
    // since that thread can outlast the host's objects.
    EXPECT_EQ(feedback_.References(), 0u);
    // The loader must refuse here: unloading would remove the code that the waiting thread returns
    // to.
    RotorPluginLoader::Instance().FreeUnusedLibraries();
    EXPECT_TRUE(RotorPluginLoader::Instance().IsLoaded(SKYVANE_MEOS_PLUGIN)); // its command thread still waits

    // Once the transfer is cut off, the threads end and the library can go.
    unit.Stop();
    // TearDown releases and waits once more, so both steps have to work on a host that is already
    // released.
    EXPECT_TRUE(meostest::WaitForUnload());
}

// A port whose accept queue is full: a new connection hangs in its
// handshake, as with a unit gone from the network.
class BlackHolePort {
public:
    BlackHolePort()
    {
        listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port is left at zero, so the system picks a free one; getsockname then reads it back
        // into the same structure, which the connects below use as their target.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listenFd_, 0);
        socklen_t length = sizeof address;
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        for (int i = 0; i < 4; ++i) { // fills the queue; the last ones hang themselves
            // Non-blocking, because a connect that finds the queue full would otherwise hang this
            // constructor.
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
            fillers_.push_back(fd);
        }
    }
    ~BlackHolePort()
    {
        for (int fd : fillers_)
            ::close(fd);
        ::close(listenFd_);
    }
    std::uint16_t Port() const { return port_; }

private:
    int listenFd_ = -1;
    std::uint16_t port_ = 0;
    std::vector<int> fillers_;
};

TEST_F(Sessions, TeardownIsBoundedWhileTheUnitHangsOrIsUnreachable)
{
    // Both cases run in one test on the same fixture, so each pass has to leave a newly created
    // host for the next pass or for TearDown.
    for (const bool unreachable : {false, true}) {
        SCOPED_TRACE(unreachable ? "unreachable" : "hung");
        FakeMeosUnit unit;
        unit.SetCommandHandler([](const meostest::UnitRequest&) {
            CommandReply reply;
            reply.mode = CommandReply::Mode::Stall;
            return reply;
        });
        // The unit and this port live until the end of the pass, past the unload, so it is the
        // plug-in's own limit that ends the transfer and not the other side going away.
        BlackHolePort blackHole;
        if (!unreachable)
            host_.PushStoredProperties(meostest::UnitAttributes(unit.Port(), false, logs_.path().toStdString()));
        else
            host_.PushStoredProperties(
                meostest::UnitAttributes(blackHole.Port(), false, logs_.path().toStdString()));
        std::string message;
        ASSERT_EQ(host_.Initiate(&message), S_OK);
        EXPECT_EQ(host_.Update(0, 90, u"PARK", 0, 0).setHr, S_OK);
        // A hung unit shows when it has the command. An unreachable one shows nothing, so a fixed
        // 200 ms gives the command thread time to get into its connection attempt.
        if (!unreachable)
            ASSERT_TRUE(unit.WaitForCommands(1));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(host_.Update(0, 90, u"PARK", 0, 0).setHr, S_OK); // one more queued behind it

        // The unit never answers; the module still goes within the grace
        // (the time-outs of the transfer are 30 s and 60 s).
        const auto released = std::chrono::steady_clock::now();
        host_.Release();
        EXPECT_TRUE(meostest::WaitForUnload(kMeosStopGrace + std::chrono::seconds(5)));
        // The clock was started before Release, so this also catches a Release that blocks, which
        // the limit inside WaitForUnload does not cover.
        EXPECT_LT(std::chrono::steady_clock::now() - released, kMeosStopGrace + std::chrono::seconds(5));
        if (!unreachable) {
            EXPECT_EQ(unit.Commands().size(), 1u); // the one behind it gave up with it
        }
        // The pass used up its rotor, so registration and creation are repeated as in SetUp.
        meostest::RegisterMeosPlugin();
        std::string error;
        ASSERT_EQ(host_.Create(kMeosClsid, &error), S_OK) << error;
    }
}

// Adds a test certificate authority that the plug-in is told to trust through the settings, so a
// test can vary the certificate or the trust alone.
class TlsSessions : public Sessions {
protected:
    void SetUp() override
    {
        // Comes first because it clears the test settings. It also creates the rotor, so the CA
        // file entry has to take effect on an object that already exists.
        Sessions::SetUp();
        ASSERT_TRUE(folder_.isValid());
        ca_ = std::make_unique<gptest::TestCertificateAuthority>(folder_.filePath("ca.pem").toStdString());
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "Corvane Technology Limited", "Skyvane");
        settings.setValue("HTTP/CA_FILE", QString::fromStdString(ca_->CaFile()));
        // Writes the entry out now instead of leaving it to the delayed write of QSettings.
        settings.sync();
    }

    // Declared before the authority, whose file lies in it, so the folder is removed last.
    QTemporaryDir folder_;
    std::unique_ptr<gptest::TestCertificateAuthority> ca_;
};

TEST_F(TlsSessions, CertificateForAnotherHostIsRefused)
{
    // The authority is trusted here, so the name is the only reason to refuse: the certificate is
    // for meos.example while the plug-in connects to 127.0.0.1. The tests below pass true as well,
    // and with that the same address is accepted.
    FakeMeosUnit unit(ca_->MakeServerContext({"meos.example"}));
    Start(unit.Port(), true);
    EXPECT_EQ(host_.Update(0, 90, u"PARK", 0, 0).setHr, S_OK);
    // Both threads tried (and the command thread dropped its command).
    for (int i = 0; i < 2000 && unit.Connections() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(unit.Connections(), 2);
    // Released and unloaded before the check, so no thread is left that could still send a request
    // after it.
    host_.Release();
    EXPECT_TRUE(meostest::WaitForUnload());
    // Connections were made but no request came through: neither a command nor a stream request
    // may leave before the certificate is accepted.
    EXPECT_TRUE(unit.AllRequests().empty());
}

TEST_F(TlsSessions, UnitTrustedThroughTheCaFileWorks)
{
    FakeMeosUnit unit(ca_->MakeServerContext({"meos.example"}, true));
    Start(unit.Port(), true);
    EXPECT_EQ(host_.Update(0, 90, u"PARK", 0, 0).setHr, S_OK);
    ASSERT_TRUE(unit.WaitForCommands(1));
    EXPECT_EQ(unit.Commands()[0].body,
              R"({"id":"1","jsonrpc":"2.0","method":"command.SetPark","params":{"Azimuth":0.000000,"Elevation":90.000000}})");
    ASSERT_TRUE(unit.WaitForStreams(1));
    // The stream uses a connection of its own, so it is checked as well as the command; the report
    // shows that the record was received and read.
    unit.Send("event: log\ndata: {\"timestamp\":\"1\",\"level\":\"Info\",\"msg\":\"over TLS\"}\n\n");
    ASSERT_TRUE(feedback_.WaitForRecords(1));
    EXPECT_EQ(feedback_.Records()[0].text, "MEOS module: over TLS");
}

TEST_F(TlsSessions, WithoutTheCaFileTheTestAuthorityIsNotTrusted)
{
    // Removes the whole HTTP group before Start, while the certificate is made as in the test
    // above. Trust in the authority is then the only difference between success and refusal.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "Corvane Technology Limited", "Skyvane").remove("HTTP");
    FakeMeosUnit unit(ca_->MakeServerContext({"meos.example"}, true));
    Start(unit.Port(), true);
    EXPECT_EQ(host_.Update(0, 90, u"PARK", 0, 0).setHr, S_OK);
    for (int i = 0; i < 2000 && unit.Connections() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // As in the test for the other host, the threads must have ended before the absence of
    // requests proves anything.
    host_.Release();
    EXPECT_TRUE(meostest::WaitForUnload());
    EXPECT_TRUE(unit.AllRequests().empty());
}

} // namespace
