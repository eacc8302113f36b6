// The tracking commands end to end: a client logged in to the command
// server on 127.0.0.1 starts tracking by a satellite's name and reads the
// status, whose commanded position is the one the plug-in received.
#include "tracking_view_fixture.h"

#include "app/remote/Connections.h"
#include "model/acquisition/StoredPassword.h"
#include "model/core/ProfileStore.h"
#include "remote_test_support.h"

#include <QStringList>

using namespace trackingtest;

namespace {

TEST_F(TrackingViewTest, RemoteClientTracksAndReadsTheStatus)
{
    ViewTracking* view = MakeView((pass_.aos + pass_.los) / 2);
    view->SetName("Antenna");
    // The fixture's satellite once more under the name the client uses, so
    // that it is in its pass now.
    CSharedPtr<Satellite> zarya(Satellite::CreateFromElements(services_.satellites.GetRegistry(), 90025, "ISS (ZARYA)",
                                                              satellite_test::ElementsOf("ISS-LIKE"), false));
    ASSERT_TRUE(zarya);
    ASSERT_TRUE(services_.satellites.SetAt(90025, zarya.Get()));
    Add(view, MakeSatelliteId(iss_));
    Add(view, MakeSatelliteId(90025));
    ComPtr<FakeRotorPlugin> plugin = Attach(view);
    KeepParkOff(view);

    const char* section = ConnectionsSettings::kSection;
    MemoryProfileStore profile;
    profile.WriteInt(section, "CONNECTIONS_PORT_NUMBER", 0);
    profile.WriteInt(section, "CONNECTIONS_ACCEPT_CONNECTIONS", 1);
    profile.WriteString(section, "CONNECTIONS_USERNAME", "user");
    WriteStoredPassword(profile, section, "CONNECTIONS_PASSWORD", "pass");
    RemoteCommandHost host;
    host.catalog = &services_.satellites;
    // The frame's part: the topic names the view.
    host.viewCommand = [view](const std::string& topic, const std::string& arguments, std::string& reply) {
        if (QString::fromStdString(topic).compare(view->Name(), Qt::CaseInsensitive) != 0)
            return false;
        QString answer;
        const bool ok = view->ExecuteCommand(QString::fromStdString(arguments), answer);
        reply = answer.toStdString();
        return ok;
    };
    Connections server(nullptr, profile, host);
    ASSERT_TRUE(server.IsListening());
    ASSERT_EQ(server.Listener().serverAddress(), QHostAddress(QHostAddress::LocalHost));

    remotetest::WireClient wire(server.Listener().serverPort());
    ASSERT_TRUE(wire.Connected());
    ASSERT_EQ(wire.Login("user,pass,station 1"),
              std::optional<std::string>("300 Packet valid and accepted, TCP/IP mode transfer starting"));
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
    Close(view);
}

} // namespace
