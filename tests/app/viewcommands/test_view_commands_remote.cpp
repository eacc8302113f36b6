// A client logs in to the shell's command server on 127.0.0.1 and drives a
// view by name; the main frame hands the line to the view. The replies on
// the wire are exactly what the view answers when called directly; a pass
// search that takes long answers later while the event loop turns, and the
// lines after it are answered after it.

#include "app/application/ViewFactoryRegistry.h"
#include "app/frame/MainFrameWindow.h"
#include "app/remote/ClientSocket.h"
#include "app/remote/Connections.h"
#include "app_test_support.h"
#include "model/acquisition/StoredPassword.h"
#include "model/core/ProfileStore.h"
#include "model/observers/ObserverRegistry.h"
#include "remote_test_support.h"
#include "slow_satellite.h"
#include "views/framework/ViewBase.h"
#include "views/framework/ViewServices.h"
#include "views/graphics/WorldMaps.h"
#include "views/graphics/maps/cylindrical/CylindricalMap.h"
#include "app/workspace/Workspace.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using remotetest::TimerGapProbe;
using satellite_test::SlowSatellite;
using remotetest::WireClient;

constexpr double kViewDate = 2460000.0;

// A view of the shell's kind that keeps the base's text commands.
class CommandView final : public ViewBase {
public:
    explicit CommandView(const QString& name)
    {
        SetCapabilities({.acceptsSatellites = true});
        SetName(name);
        SetCenterKinds(15);
        Time().SetPaused(true, kViewDate);
    }
    ~CommandView() override { HandOver().Worker().Stop(); }
    QString GetViewClassName() const override { return QStringLiteral("ViewCommandTest"); }
    void SaveToXml(pugi::xml_node& parent) override { parent.append_child("ViewCommandTest"); }
    void StartWorkerThread() override {}
    void Commit() { CommitEditedSettings(); }
};

class Services final : public ViewServices {
public:
    ObserverRegistry& Observers() override { return observers; }
    SatelliteCatalog* Satellites() override { return &catalog; }
    SPICEBodyCatalog* Bodies() override { return nullptr; }
    void SetModified() override {}
    bool DisplaysLocalTime() const override { return false; }
    double GlobalOffsetDays() const override { return 0.0; }
    void ShowHelpPage(const QString&) override {}
    bool PlaceViewInFrame(ViewBase&) override { return false; }
    void ToggleTopLevel(ViewBase&) override {}

    ObserverRegistry observers;
    SatelliteCatalog catalog;
};

class RemoteViewCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(services_.catalog.UpdateFromElements(
            remotetest::TleRecord("ISS (ZARYA)", remotetest::kIssLine1, remotetest::kIssLine2), false, true));
        SetViewServices(&services_);
        app_ = std::make_unique<CSkyvaneApp>();
        frame_ = std::make_unique<CMainFrame>(*app_);
        ASSERT_TRUE(frame_->LoadFrame());
        view_ = new CommandView(QStringLiteral("Pass View"));
        frame_->AddMdiView(view_);
        {
            std::lock_guard lock(view_->HandOver().Worker().GroupLock());
            view_->EditedCenter().SetFixedPosition(15.49, 47.07, 400.0);
            Satellite* iss = nullptr;
            ASSERT_TRUE(services_.catalog.Lookup(25544, iss));
            ASSERT_TRUE(view_->GetSatelliteGroup().AddSatellite(25544, iss));
        }
        view_->Commit();

        const char* s = ConnectionsSettings::kSection;
        profile_.WriteInt(s, "CONNECTIONS_PORT_NUMBER", 0);
        profile_.WriteInt(s, "CONNECTIONS_ACCEPT_CONNECTIONS", 1);
        profile_.WriteInt(s, "CONNECTIONS_MAX_NUM_CONNECTIONS", 4);
        profile_.WriteString(s, "CONNECTIONS_USERNAME", "user");
        ASSERT_TRUE(WriteStoredPassword(profile_, s, "CONNECTIONS_PASSWORD", "pass"));
        RemoteCommandHost host;
        host.catalog = &services_.catalog;
        host.viewCommand = [this](const std::string& topic, const std::string& arguments, std::string& reply) {
            QString text;
            const bool ok =
                frame_->ExecuteViewCommand(QString::fromStdString(topic), QString::fromStdString(arguments), text);
            reply = text.toStdString();
            return ok;
        };
        host.viewCommandLater = [this](const std::string& topic, const std::string& arguments,
                                       std::function<void(bool, const std::string&)> done) {
            frame_->ExecuteViewCommandLater(QString::fromStdString(topic), QString::fromStdString(arguments),
                                            [done = std::move(done)](bool ok, const QString& reply) {
                                                done(ok, reply.toStdString());
                                            });
        };
        server_ = std::make_unique<Connections>(nullptr, profile_, host);
        ASSERT_TRUE(server_->IsListening());
    }
    void TearDown() override
    {
        server_.reset();
        frame_.reset();
        app_.reset();
        SetViewServices(nullptr);
    }

    std::unique_ptr<WireClient> LoggedIn()
    {
        auto wire = std::make_unique<WireClient>(server_->Listener().serverPort());
        EXPECT_TRUE(wire->Connected());
        EXPECT_EQ(wire->Login("user,pass,tester"),
                  std::optional<std::string>("300 Packet valid and accepted, TCP/IP mode transfer starting"));
        return wire;
    }

    std::string Direct(const char* command)
    {
        QString reply;
        EXPECT_TRUE(view_->ExecuteCommand(QString::fromUtf8(command), reply)) << command;
        return reply.toStdString();
    }

    apptest::TestFolders folders_{"viewcommands", false};
    Services services_;
    MemoryProfileStore profile_;
    std::unique_ptr<CSkyvaneApp> app_;
    std::unique_ptr<CMainFrame> frame_;
    std::unique_ptr<Connections> server_;
    CommandView* view_ = nullptr;
};

TEST_F(RemoteViewCommands, RepliesOnTheWireAreTheViewsOwn)
{
    auto wire = LoggedIn();
    const std::string aos = Direct("AOSLOS|25544");
    const std::string position = Direct("LON_LAT_ALT|ISS (ZARYA)|2460000.5");
    ASSERT_FALSE(aos.empty());
    ASSERT_FALSE(position.empty());

    wire->Send("Pass View|AOSLOS|25544");
    EXPECT_EQ(wire->Read(), "1|Pass View|" + aos + "|AOSLOS|25544");
    wire->Send("Pass View|LON_LAT_ALT|ISS (ZARYA)|2460000.5");
    EXPECT_EQ(wire->Read(), "1|Pass View|" + position + "|LON_LAT_ALT|ISS (ZARYA)|2460000.5");
    // The view's name in another case finds it.
    wire->Send("PASS VIEW|AOSLOS|25544");
    EXPECT_EQ(wire->Read(), "1|PASS VIEW|" + aos + "|AOSLOS|25544");
    wire->Send("pass view|GET_TIME_OFFSET_SECONDS");
    EXPECT_EQ(wire->Read(), std::optional<std::string>("1|pass view|0.00|GET_TIME_OFFSET_SECONDS"));
}

TEST_F(RemoteViewCommands, UnknownViewsAndKeywordsFail)
{
    auto wire = LoggedIn();
    wire->Send("Other View|AOSLOS|25544");
    EXPECT_EQ(wire->Read(),
              std::optional<std::string>("0|Other View|No valid command target component could be found.|AOSLOS|25544"));
    wire->Send("Pass View|ZOOM|2");
    EXPECT_EQ(wire->Read(), std::optional<std::string>("0|Pass View|ZOOM|2"));
}

TEST_F(RemoteViewCommands, BadLinesAnswerFalseAndTheServerStays)
{
    auto wire = LoggedIn();
    const std::string keywords[] = {"ADD_SATELLITE", "DELETE_SATELLITE", "CENTER_SATELLITE", "CENTER_OBSERVER",
                                    "CENTER_COORDINATES", "AOSLOS", "AOSLOS_ORBITNUMBER", "POSITION", "RANGE",
                                    "LON_LAT_ALT", "ORBITNUMBER", "SET_TIME_OFFSET_SECONDS"};
    for (const std::string& keyword : keywords) {
        wire->Send("Pass View|" + keyword);
        const std::optional<std::string> reply = wire->Read();
        ASSERT_TRUE(reply.has_value()) << keyword;
        EXPECT_EQ(reply->substr(0, 2), "0|") << keyword;
    }
    std::vector<std::string> lines;
    lines.push_back("Pass View|" + std::string(1014, 'A')); // 1024 characters
    lines.push_back("Pass View||||");
    lines.push_back("Pass View|AOSLOS|\xff\xfe\x80");
    lines.push_back("Pass View|CENTER_COORDINATES|nan|inf");
    for (const std::string& line : lines) {
        wire->Send(line);
        const std::optional<std::string> reply = wire->Read();
        ASSERT_TRUE(reply.has_value()) << line.size();
        EXPECT_EQ(reply->substr(0, 2), "0|") << line.size();
    }
    // Still serving.
    wire->Send("Pass View|REFRESH");
    EXPECT_EQ(wire->Read(), std::optional<std::string>("1|Pass View|REFRESH"));
}

// A pass search that takes long: the command server answers it when the
// search ended, the event loop turns meanwhile (a timer fires on time), and
// the lines sent after it are answered after it, in order.
TEST_F(RemoteViewCommands, LongPassSearchAnswersLaterInOrder)
{
    constexpr uint32_t kSlow = 33333;
    Satellite* iss = nullptr;
    ASSERT_TRUE(services_.catalog.Lookup(25544, iss));
    auto* slow = new SlowSatellite(services_.catalog.GetRegistry(), kSlow, iss->GetElements());
    ASSERT_TRUE(services_.catalog.SetAt(kSlow, slow));
    {
        std::lock_guard lock(view_->HandOver().Worker().GroupLock());
        ASSERT_TRUE(view_->GetSatelliteGroup().AddSatellite(kSlow, slow));
    }
    view_->Commit();
    slow->released = true;
    const std::string aos = Direct("AOSLOS|33333");
    ASSERT_FALSE(aos.empty());
    slow->released = false;
    const int searchesBefore = slow->searches.load();

    auto wire = LoggedIn();
    TimerGapProbe probe;
    wire->Send("Pass View|AOSLOS|33333");
    wire->Send("Pass View|GET_TIME_OFFSET_SECONDS");
    wire->Send("TLE|GETTLE|25544");
    ASSERT_TRUE(remotetest::PumpUntil([&] { return slow->searches.load() == searchesBefore + 1; }));
    // The search holds for a second; a loop that waited for it would miss
    // the timer for the whole second.
    EXPECT_FALSE(wire->Read(1000).has_value()) << "an answer before the search ended";
    slow->released = true;
    EXPECT_EQ(wire->Read(), "1|Pass View|" + aos + "|AOSLOS|33333");
    EXPECT_EQ(wire->Read(), std::optional<std::string>("1|Pass View|0.00|GET_TIME_OFFSET_SECONDS"));
    const std::optional<std::string> tle = wire->Read();
    ASSERT_TRUE(tle.has_value());
    EXPECT_EQ(tle->substr(0, 2), "1|") << *tle;
    EXPECT_GT(probe.Firings(), 25);
    EXPECT_LT(probe.MaxGapMs(), 800);
}

// Commands sent while a document of many views opens are held until the
// opening ends (a change accepted meanwhile could be lost with the views an
// end would close), then answered in one go: a client that reads gets every
// reply, in order, also beyond what the server holds for it (its lines are
// then left unread until it catches up) and whatever its queue limit. Pins
// the fault where, of 20,000 commands sent during the opening of a document
// of 400 views, 10,001 replies arrived.
TEST_F(RemoteViewCommands, RepliesToCommandsHeldDuringAnOpeningAllArriveInOrder)
{
    constexpr int kCommands = 20000;
    constexpr int kViews = 40;
    const std::filesystem::path document = folders_.Root() / "many.skv";
    {
        std::ofstream out(document);
        out << "<Skyvane VERSION=\"1.0.0.0\" FORMAT=\"0\"><Views>";
        for (int i = 0; i < kViews; ++i)
            out << "<HeldOpeningView/>";
        out << "</Views></Skyvane>\n";
    }
    remotetest::ThreadPeer peer(server_->Listener().serverPort());
    ASSERT_TRUE(peer.Connected());
    std::atomic<bool> loggedIn{false}, send{false}, readerDone{false};
    std::atomic<int> replies{0}, outOfOrder{0};
    std::string firstWrong;
    std::thread reader([&] {
        if (!peer.LogIn("user,pass,opening"))
            return;
        // A small queue: the burst of held replies must not depend on it.
        peer.Send("QUEUE|LIMIT|100");
        if (peer.Read() != "1|QUEUE|LIMIT|100")
            return;
        loggedIn = true;
        for (int i = 0; i < kCommands; ++i) {
            const std::string reply = peer.Read();
            if (reply.empty())
                break;
            const std::string expected = "0|Pass View|NOP|" + std::to_string(i);
            if (reply != expected && outOfOrder++ == 0)
                firstWrong = reply + " for " + expected;
            ++replies;
        }
        readerDone = true;
    });
    std::thread sender([&] {
        while (!send)
            std::this_thread::yield();
        std::string burst;
        for (int i = 0; i < kCommands; ++i)
            burst += "Pass View|NOP|" + std::to_string(i) + '\0';
        peer.SendBytes(burst);
    });
    ASSERT_TRUE(remotetest::PumpUntil([&] { return loggedIn.load(); }));
    CClientSocket* client = server_->ClientList().ClientAt(0);
    ASSERT_NE(client, nullptr);

    int made = 0;
    bool heldWhileOpening = false;
    ViewFactoryRegistry::Instance().Register("HeldOpeningView", [&](const pugi::xml_node*) {
        if (++made == 2) {
            // The burst comes while the views are made; the opening goes on
            // once the server has read all it will hold of it.
            send = true;
            heldWhileOpening = remotetest::PumpUntil(
                [&] { return client->IncomingCount() > static_cast<int>(CClientSocket::kMaxHeldCommands); }, 60000);
        }
        auto* view = new CommandView(QStringLiteral("Opened %1").arg(made));
        return Workspace::Current()->CreateViewFrame(view, false) != nullptr;
    });
    EXPECT_TRUE(frame_->OpenDocument(QString::fromStdString(document.string())));
    ViewFactoryRegistry::Instance().Unregister("HeldOpeningView");
    EXPECT_TRUE(heldWhileOpening) << "the server read the burst during the opening";
    EXPECT_TRUE(remotetest::PumpUntil([&] { return readerDone.load(); }, 120000));
    EXPECT_EQ(client->HeldCount(), 0u);
    peer.Close();
    sender.join();
    reader.join();
    EXPECT_EQ(replies.load(), kCommands);
    EXPECT_EQ(outOfOrder.load(), 0) << firstWrong;
}

} // namespace

// A world map's overlay commands answer on the wire as they do when the map
// is called directly.
TEST_F(RemoteViewCommands, MapOverlayLinesAnswerAsTheMapDoes)
{
    auto* map = new ViewCylindrical();
    map->SetName(QStringLiteral("Map View"));
    frame_->AddMdiView(map);
    auto* twin = new ViewCylindrical();
    const char* lines[] = {
        "ADD|SYMBOL|A|two\\nlines|1|10|FF0000||0|51.5", "ADD|SYMBOL|A|x|12|10|FF0000||0|0",
        "ADD|LINE|L|00FF00|0|0|0|10|10",              "ADD|LINE|L|00FF00|0|0|0|10|10|0|20",
        "ADD|TEXT|T|hello|FFFFFF|000000|0.5|0.1",     "PRESET|TEXT|101",
        "DEL|TEXT|nothing",                           "DEL|TEXT|all",
        "add|symbol|a|x|1|10|FF0000||0|0",            "PRESET|LINE|100000",
        "ADD|SYMBOL|N|x|1|10|FF0000||0|1e999",        "ADD",
    };
    auto wire = LoggedIn();
    for (const char* line : lines) {
        QString reply;
        const bool direct = twin->ExecuteCommand(QString::fromLatin1(line), reply);
        wire->Send(std::string("Map View|") + line);
        EXPECT_EQ(wire->Read(), std::optional<std::string>(std::string(direct ? "1" : "0") + "|Map View|" + line))
            << line;
    }
    EXPECT_EQ(map->Overlays().Symbols().Size(), twin->Overlays().Symbols().Size());
    EXPECT_EQ(map->Overlays().Lines().Size(), 1u);
    delete twin;
}
