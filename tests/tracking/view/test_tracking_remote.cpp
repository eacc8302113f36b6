// The tracking commands end to end: a client logged in to the command
// server on 127.0.0.1 starts tracking by a satellite's name and reads the
// status, whose commanded position is the one the plug-in received; its
// TRACK|OFF ends tracking after the delay though element sets arrive meanwhile.
#include "tracking_view_fixture.h"

#include "app/remote/Connections.h"
#include "model/acquisition/StoredPassword.h"
#include "model/core/ProfileStore.h"
#include "remote_test_support.h"

#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <memory>

using namespace trackingtest;

namespace {

constexpr uint32_t kZarya = 90025;

// The view "Antenna" in the middle of a pass of the fixture's satellite,
// which it holds once more as "ISS (ZARYA)", with the recording plug-in,
// and the command server on 127.0.0.1 with the frame's part: the topic
// names the view, and an element-set update reaches it as the frame posts
// it to every view.
class RemoteTrackingTest : public TrackingViewTest {
protected:
    void SetUp() override
    {
        TrackingViewTest::SetUp();
        view_ = MakeView((pass_.aos + pass_.los) / 2);
        view_->SetName("Antenna");
        CSharedPtr<Satellite> zarya(Satellite::CreateFromElements(
            services_.satellites.GetRegistry(), kZarya, "ISS (ZARYA)", satellite_test::ElementsOf("ISS-LIKE"), false));
        ASSERT_TRUE(zarya);
        ASSERT_TRUE(services_.satellites.SetAt(kZarya, zarya.Get()));
        Add(view_, MakeSatelliteId(iss_));
        Add(view_, MakeSatelliteId(kZarya));
        plugin_ = Attach(view_);
        KeepParkOff(view_);

        const char* section = ConnectionsSettings::kSection;
        profile_.WriteInt(section, "CONNECTIONS_PORT_NUMBER", 0);
        profile_.WriteInt(section, "CONNECTIONS_ACCEPT_CONNECTIONS", 1);
        profile_.WriteString(section, "CONNECTIONS_USERNAME", "user");
        WriteStoredPassword(profile_, section, "CONNECTIONS_PASSWORD", "pass");
        host_.catalog = &services_.satellites;
        host_.viewCommand = [this](const std::string& topic, const std::string& arguments, std::string& reply) {
            if (QString::fromStdString(topic).compare(view_->Name(), Qt::CaseInsensitive) != 0)
                return false;
            QString answer;
            const bool ok = view_->ExecuteCommand(QString::fromStdString(arguments), answer);
            reply = answer.toStdString();
            return ok;
        };
        host_.gpDataChanged = [this] { view_->HandOver().Target()->Post(UWM_GP_DATA_CHANGED, 0, 0); };
        server_ = std::make_unique<Connections>(nullptr, profile_, host_);
        ASSERT_TRUE(server_->IsListening());
        ASSERT_EQ(server_->Listener().serverAddress(), QHostAddress(QHostAddress::LocalHost));
        wire_ = std::make_unique<remotetest::WireClient>(server_->Listener().serverPort());
        ASSERT_TRUE(wire_->Connected());
        ASSERT_EQ(wire_->Login("user,pass,station 1"),
                  std::optional<std::string>("300 Packet valid and accepted, TCP/IP mode transfer starting"));
    }
    void TearDown() override
    {
        wire_.reset();
        server_.reset();
        if (view_)
            Close(view_);
        TrackingViewTest::TearDown();
    }

    // The server's reply to one message.
    std::string Command(const std::string& message)
    {
        EXPECT_TRUE(wire_->Send(message)) << message;
        return wire_->Read().value_or("(no reply)");
    }
    // A client's TLE|UPDATE of the ISS-like elements under `number`.
    std::string UpdateElements(uint32_t number, const std::string& name)
    {
        const OrbitMeanElementsMessage elements = satellite_test::ElementsOf("ISS-LIKE");
        return Command("TLE|UPDATE|" + name + "|" + FormatTwoLineElementLine(1, elements, number) + "|" +
                       FormatTwoLineElementLine(2, elements, number));
    }

    ViewTracking* view_ = nullptr;
    ComPtr<FakeRotorPlugin> plugin_;
    MemoryProfileStore profile_;
    RemoteCommandHost host_;
    std::unique_ptr<Connections> server_;
    std::unique_ptr<remotetest::WireClient> wire_;
};

TEST_F(RemoteTrackingTest, RemoteClientTracksAndReadsTheStatus)
{
    ViewTracking* view = view_;
    ComPtr<FakeRotorPlugin>& plugin = plugin_;
    remotetest::WireClient& wire = *wire_;
    ASSERT_TRUE(wire.Send("Antenna|TRACK|ISS (ZARYA)"));
    const std::optional<std::string> tracked = wire.Read();
    ASSERT_TRUE(tracked);
    EXPECT_EQ(tracked->substr(0, 2), "1|") << *tracked;
    EXPECT_EQ(view->Controller().Host().TrackedObject(), MakeSatelliteId(90025));
    // The update that follows commands the plug-in. The worker notes the
    // command as taken only after the plug-in accepted it, so wait for both.
    const AntennaPositionMemory& memory = view->Controller().Host().Positions();
    ASSERT_TRUE(PumpUntil([&] {
        const auto commands = plugin->Commands();
        return !commands.empty() && memory.commandedAzimuth.load() == commands.back().azimuth &&
               memory.commandedElevation.load() == commands.back().elevation;
    }));
    Drain();

    ASSERT_TRUE(wire.Send("Antenna|TRACKING_STATUS"));
    const std::optional<std::string> status = wire.Read();
    ASSERT_TRUE(status);
    const QStringList fields = QString::fromStdString(*status).split('|');
    const int at = fields.indexOf("TRACKING_STATUS");
    ASSERT_GE(at, 0) << *status;
    // "1|<view>|<reply>|<command>": the server repeats the command last.
    ASSERT_EQ(fields.size(), at + 15) << *status;
    EXPECT_EQ(fields.front(), "1");
    EXPECT_EQ(fields.back(), "TRACKING_STATUS");
    EXPECT_EQ(fields[at + 1].toLongLong(), (1LL << 30) + 90025);
    const auto last = plugin->Commands().back();
    EXPECT_NEAR(fields[at + 10].toDouble(), last.azimuth, 1e-6);
    EXPECT_NEAR(fields[at + 11].toDouble(), last.elevation, 1e-6);
}

// TRACK|OFF answered, then within its delay a TLE|UPDATE of the tracked
// satellite (0.5 s on) and of one the view does not hold (1 s on): each
// resends the tracked object's elements to the plug-in, and yet when the
// delay is over nothing is tracked, the rotor is no longer commanded and a
// save keeps no object. A TRACK with a name within the delay still calls the
// OFF off. Pins the fault where any new element set called the OFF off, so
// the view tracked and drove the rotor on after the client was told OK.
TEST_F(RemoteTrackingTest, TrackOffEndsTrackingThoughElementSetsArriveWithinItsDelay)
{
    const ObjectId zarya = MakeSatelliteId(kZarya);
    const auto setTles = [&] {
        const std::vector<std::string> calls = plugin_->Calls();
        return std::count_if(calls.begin(), calls.end(),
                             [](const std::string& call) { return call.rfind("SetTLE", 0) == 0; });
    };
    EXPECT_EQ(Command("Antenna|TRACK|ISS (ZARYA)"), "1|Antenna|TRACK|ISS (ZARYA)");
    ASSERT_TRUE(PumpUntil([&] { return !plugin_->Commands().empty(); }));

    EXPECT_EQ(Command("Antenna|TRACK|OFF"), "1|Antenna|TRACK|OFF");
    QElapsedTimer sinceOff;
    sinceOff.start();
    // Runs the event loop until `ms` after the OFF.
    const auto pumpUntil = [&](qint64 ms) {
        remotetest::PumpFor(static_cast<int>(std::max<qint64>(0, ms - sinceOff.elapsed())));
    };
    const auto sentBefore = setTles();
    pumpUntil(500);
    EXPECT_EQ(UpdateElements(kZarya, "ISS (ZARYA)").substr(0, 2), "1|");
    pumpUntil(1000);
    EXPECT_EQ(UpdateElements(90026, "NOT IN THE VIEW").substr(0, 2), "1|");
    ASSERT_TRUE(PumpUntil([&] { return setTles() == sentBefore + 2; }))
        << "each update sends the tracked object's elements";
    EXPECT_LT(sinceOff.elapsed(), IDT_TRACKING_OFF_MS) << "the updates came within the delay";

    // The OFF's own end, however long a loaded machine takes to deliver it,
    // and a computation after it, which the status answers from.
    ASSERT_TRUE(PumpUntil([&] { return view_->Controller().Host().TrackedObject() == kNoObjectId; }))
        << "the OFF never ended tracking";
    ASSERT_TRUE(Recalculate(view_));
    EXPECT_EQ(Command("Antenna|TRACKING").substr(0, 2), "0|");
    EXPECT_EQ(Command("Antenna|TRACKING_STATUS").substr(0, 2), "0|");
    const size_t commands = plugin_->Commands().size();
    // A minute on in the pass: a tracking view would point the antenna anew.
    SetTime(view_, (pass_.aos + pass_.los) / 2 + 60.0 / 86400.0);
    ASSERT_TRUE(Recalculate(view_));
    EXPECT_EQ(TrackedColumn(view_), kNoObjectId);
    EXPECT_EQ(plugin_->Commands().size(), commands) << "the rotor is no longer driven";
    EXPECT_EQ(SavedTrackedObject(view_), kNoObjectId);

    // A name within the delay: tracking goes on, and is what a save keeps.
    EXPECT_EQ(Command("Antenna|TRACK|ISS (ZARYA)"), "1|Antenna|TRACK|ISS (ZARYA)");
    EXPECT_EQ(Command("Antenna|TRACK|OFF"), "1|Antenna|TRACK|OFF");
    EXPECT_EQ(UpdateElements(kZarya, "ISS (ZARYA)").substr(0, 2), "1|");
    EXPECT_EQ(Command("Antenna|TRACK|ISS (ZARYA)"), "1|Antenna|TRACK|ISS (ZARYA)");
    EXPECT_FALSE(TrackingOffArmed(view_));
    EXPECT_EQ(Command("Antenna|TRACKING"), "1|Antenna|90025|TRACKING");
    EXPECT_EQ(SavedTrackedObject(view_), zarya);
}

} // namespace
