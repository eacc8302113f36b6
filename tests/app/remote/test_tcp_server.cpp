// The TCP command server on real sockets (127.0.0.1, an ephemeral port):
// login with its replies and log lines, refusals, framing, bad bytes, the
// command language on the wire, queue limits with a peer that does not read,
// the per-client login time-out, Delete in the client list, and peers that
// reconnect or guess passwords.

#include "app/remote/ClientSocket.h"
#include "app/remote/Connections.h"
#include "model/acquisition/StoredPassword.h"
#include "model/core/ProfileStore.h"
#include "remote_test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <regex>

namespace {

using remotetest::AttachedLog;
using remotetest::kIssLine1;
using remotetest::kIssLine2;
using remotetest::PumpFor;
using remotetest::PumpUntil;
using remotetest::ThreadPeer;
using remotetest::TimerGapProbe;
using remotetest::WireClient;

constexpr int kInformation = 1, kWarning = 2, kError = 3;

// The peer's name before and after its look-up reads the same here.
std::string Normalise(std::string text)
{
    static const std::regex name(R"((localhost|127\.0\.0\.1|[A-Za-z0-9.-]+) \[[0-9]+\])");
    return std::regex_replace(text, name, "PEER");
}

class TcpServerTest : public ::testing::Test {
protected:
    void TearDown() override { dialog_.reset(); }

    void Make(bool accept = true, const std::string& user = "user", const std::string& password = "pass",
              int limit = 10)
    {
        const char* s = ConnectionsSettings::kSection;
        profile_->WriteInt(s, "CONNECTIONS_PORT_NUMBER", 0);
        profile_->WriteInt(s, "CONNECTIONS_ACCEPT_CONNECTIONS", accept ? 1 : 0);
        profile_->WriteInt(s, "CONNECTIONS_MAX_NUM_CONNECTIONS", limit);
        profile_->WriteString(s, "CONNECTIONS_USERNAME", user);
        if (!password.empty()) {
            ASSERT_TRUE(WriteStoredPassword(*profile_, s, "CONNECTIONS_PASSWORD", password));
        }
        if (catalog_.GetCount() == 0) {
            ASSERT_TRUE(catalog_.UpdateFromElements(remotetest::TleRecord("ISS (ZARYA)", kIssLine1, kIssLine2),
                                                    false, true));
        }
        RemoteCommandHost host;
        host.catalog = &catalog_;
        host.gpDataChanged = [this] { ++changes_; };
        dialog_ = std::make_unique<Connections>(nullptr, *profile_, host);
        ASSERT_TRUE(dialog_->IsListening());
        port_ = dialog_->Listener().serverPort();
        log_->Clear();
    }

    std::vector<std::pair<int, std::string>> Log()
    {
        std::vector<std::pair<int, std::string>> lines;
        for (const auto& line : log_->Lines())
            lines.emplace_back(line.severity, Normalise(line.text));
        return lines;
    }

    CClientSocket* ClientOf(const WireClient& wire)
    {
        for (int row = 0; row < dialog_->ClientList().ClientCount(); ++row) {
            CClientSocket* client = dialog_->ClientList().ClientAt(row);
            if (client && client->Socket()->peerPort() == wire.LocalPort())
                return client;
        }
        return nullptr;
    }

    // A logged-in client.
    std::unique_ptr<WireClient> LoggedIn(int receiveBuffer = 0)
    {
        auto wire = std::make_unique<WireClient>(port_, receiveBuffer);
        EXPECT_EQ(wire->Login("user,pass,tester"),
                  std::optional<std::string>("300 Packet valid and accepted, TCP/IP mode transfer starting"));
        return wire;
    }

    std::unique_ptr<MemoryProfileStore> profile_ = std::make_unique<MemoryProfileStore>();
    SatelliteCatalog catalog_;
    AttachedLog log_;
    std::unique_ptr<Connections> dialog_;
    uint16_t port_ = 0;
    int changes_ = 0;
};

TEST_F(TcpServerTest, LoginTable)
{
    struct Case {
        const char* name;
        const char* password; // configured
        const char* answer;
        std::optional<std::string> reply;
        std::vector<std::pair<int, std::string>> log;
        bool active;
    } cases[] = {
        {"two fields", "pass", "user,pass", "400 Invalid Response",
         {{kInformation, "Connection from 'PEER' was refused as response was invalid."}}, false},
        {"blank identifier", "pass", "user,pass,", "400 Invalid Response",
         {{kInformation, "Connection from 'PEER' was refused as identifier was blank."}}, false},
        {"no password configured", "", "user,pass,id", std::nullopt, {}, false},
        {"wrong user and password", "pass", "bad,worse,id", "401 Login invalid",
         {{kInformation, "Connection from 'PEER' was refused as username was invalid."}}, false},
        {"wrong password", "pass", "user,worse,id", "402 Login invalid",
         {{kInformation, "Connection from 'PEER' was refused as password was invalid."}}, false},
        {"success", "pass", "user,pass,id", "300 Packet valid and accepted, TCP/IP mode transfer starting",
         {{kInformation, "Connection established by 'PEER'"}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        profile_ = std::make_unique<MemoryProfileStore>();
        Make(true, "user", c.password);
        WireClient wire(port_);
        ASSERT_EQ(wire.Read(), std::optional<std::string>("100 Login:"));
        ASSERT_TRUE(PumpUntil([&] { return ClientOf(wire) != nullptr; }));
        EXPECT_EQ(ClientOf(wire)->State(), CClientSocket::kAwaitingVerification);
        wire.Send(c.answer);
        if (c.reply) {
            EXPECT_EQ(wire.Read(), c.reply);
        }
        if (c.active) {
            ASSERT_TRUE(PumpUntil([&] { return ClientOf(wire) && ClientOf(wire)->State() == CClientSocket::kActive; }));
            EXPECT_EQ(ClientOf(wire)->Identifier(), "id");
            PumpFor(20);
            QTreeWidgetItem* row = dialog_->ClientList().topLevelItem(0);
            EXPECT_EQ(row->text(0).toStdString(), "Active");
            EXPECT_EQ(row->text(2).toStdString(), "id");
            EXPECT_EQ(row->text(4).toStdString(), "2"); // prompt and reply
        } else {
            EXPECT_TRUE(wire.WaitClosed());
            EXPECT_TRUE(wire.Buffered().empty());
            ASSERT_TRUE(PumpUntil([&] { return dialog_->ClientList().ClientCount() == 0; }));
        }
        EXPECT_EQ(Log(), c.log);
        dialog_.reset();
    }
}

TEST_F(TcpServerTest, RefusalsLogInformationThenWarning)
{
    const std::vector<std::pair<int, std::string>> refusedOff = {
        {kInformation, "Connection request was refused from PEER."},
        {kWarning, "Connection request failed from PEER.  [0x00000000]"}};
    Make(false);
    WireClient refused(port_);
    EXPECT_TRUE(refused.WaitClosed());
    EXPECT_TRUE(refused.Buffered().empty());
    EXPECT_EQ(Log(), refusedOff);
    dialog_.reset();

    // Limit 1: a second client is refused while the first one is logged in.
    Make(true, "user", "pass", 1);
    WireClient first(port_);
    ASSERT_EQ(first.Login("user,pass,first"),
              std::optional<std::string>("300 Packet valid and accepted, TCP/IP mode transfer starting"));
    log_->Clear();
    WireClient second(port_);
    EXPECT_TRUE(second.WaitClosed());
    const std::vector<std::pair<int, std::string>> atLimit = {
        {kInformation, "Connection request was refused from PEER. Maximum number of connections was reached."},
        {kWarning, "Connection request failed from PEER.  [0x00000000]"}};
    EXPECT_EQ(Log(), atLimit);
    EXPECT_EQ(dialog_->ClientList().ClientCount(), 1);
}

TEST_F(TcpServerTest, PeerCloseIsLoggedByState)
{
    Make();
    {
        WireClient waiting(port_);
        ASSERT_EQ(waiting.Read(), std::optional<std::string>("100 Login:"));
    }
    ASSERT_TRUE(PumpUntil([&] { return dialog_->ClientList().ClientCount() == 0; }));
    {
        auto active = LoggedIn();
        log_->Clear();
    }
    ASSERT_TRUE(PumpUntil([&] { return dialog_->ClientList().ClientCount() == 0; }));
    const auto lines = Log();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], std::make_pair(kInformation, std::string("Connection to 'PEER' closed by client.")));
}

TEST_F(TcpServerTest, Framing)
{
    Make();
    auto wire = LoggedIn();
    CClientSocket* client = ClientOf(*wire);
    ASSERT_NE(client, nullptr);
    const std::string okQueue = "1|QUEUE|CLEAR";

    // Two messages in one segment, in order.
    ASSERT_TRUE(wire->SendBytes(std::string("QUEUE|CLEAR\0TLE|GETTLE|99999\0", 29)));
    EXPECT_EQ(wire->Read(), okQueue);
    EXPECT_EQ(wire->Read(), std::optional<std::string>("0|TLE|GETTLE|99999"));

    // Byte by byte, each byte received on its own.
    const std::string message = "QUEUE|CLEAR";
    for (size_t i = 0; i < message.size(); ++i) {
        wire->SendBytes(message.substr(i, 1));
        ASSERT_TRUE(PumpUntil([&] { return client->PendingBytes() == i + 1; }));
    }
    wire->SendBytes(std::string(1, '\0'));
    EXPECT_EQ(wire->Read(), okQueue);

    // Over 1024 characters in one receive: an empty message, no reply.
    wire->SendBytes(std::string(1500, 'x') + '\0' + "QUEUE|CLEAR" + '\0');
    EXPECT_EQ(wire->Read(), okQueue);

    // In pieces: only what came after the clearing is the message.
    wire->SendBytes(std::string(600, 'a'));
    ASSERT_TRUE(PumpUntil([&] { return client->PendingBytes() == 600; }));
    wire->SendBytes(std::string(600, 'b'));
    ASSERT_TRUE(PumpUntil([&] { return client->PendingBytes() == 0; }));
    wire->Send("QUEUE|CLEAR");
    EXPECT_EQ(wire->Read(), okQueue);

    // NUL-only flood: empty messages, no replies.
    wire->SendBytes(std::string(200000, '\0'));
    wire->Send("QUEUE|CLEAR");
    EXPECT_EQ(wire->Read(), okQueue);

    // Bytes that are not UTF-8 are Windows-1252 (and "é" is no number).
    wire->Send("TLE|GETTLE|\xE9");
    EXPECT_EQ(wire->Read(), std::optional<std::string>("0|TLE|Invalid command parameters.|GETTLE|\xC3\xA9"));
}

TEST_F(TcpServerTest, RandomBytesNeverHurt)
{
    Make();
    auto wire = LoggedIn();
    CClientSocket* client = ClientOf(*wire);
    ASSERT_NE(client, nullptr);
    std::mt19937 rng(17);
    std::string bytes(1 << 20, '\0');
    for (char& c : bytes)
        c = static_cast<char>(rng() & 0xFF);
    size_t maxPending = 0;
    for (size_t offset = 0; offset < bytes.size(); offset += 8192) {
        ASSERT_TRUE(wire->SendBytes(std::string_view(bytes).substr(offset, 8192)));
        while (wire->Read(0)) {
        }
        maxPending = std::max(maxPending, client->PendingBytes());
    }
    // Bounded: never more than one over-long message plus one receive.
    EXPECT_LE(maxPending, 4 * 1024 + 4095u);
    wire->SendBytes(std::string(1, '\0'));
    wire->Send("QUEUE|CLEAR");
    std::optional<std::string> reply;
    while ((reply = wire->Read()) && *reply != "1|QUEUE|CLEAR") {
    }
    EXPECT_EQ(reply, std::optional<std::string>("1|QUEUE|CLEAR"));
    EXPECT_EQ(ClientOf(*wire), client);
}

TEST_F(TcpServerTest, CommandsOnTheWire)
{
    Make();
    auto wire = LoggedIn();
    wire->Send("TLE|GETTLE|25544");
    EXPECT_EQ(wire->Read(), "1|TLE|" + std::string(kIssLine1) + "|" + kIssLine2 + "|GETTLE|25544");
    wire->Send("GP|GET |25544");
    EXPECT_EQ(wire->Read(), std::optional<std::string>("0|GP|GET |25544"));
    wire->Send("no bar");
    wire->Send("");
    wire->Send("SomeView|ZOOM");
    EXPECT_EQ(wire->Read(), std::optional<std::string>(
                                "0|SomeView|No valid command target component could be found.|ZOOM"));
    // Commands off: every topic gets the text, queue commands still work.
    dialog_->AcceptCommandsCheck()->setChecked(false);
    ASSERT_TRUE(dialog_->Apply());
    wire->Send("TLE|GETTLE|25544");
    EXPECT_EQ(wire->Read(),
              std::optional<std::string>("0|TLE|Skyvane is not accepting incoming commands.|GETTLE|25544"));
    wire->Send("QUEUE|CLEAR");
    EXPECT_EQ(wire->Read(), std::optional<std::string>("1|QUEUE|CLEAR"));
    // An update reaches the catalogue and, once, the reaction to new sets.
    dialog_->AcceptCommandsCheck()->setChecked(true);
    ASSERT_TRUE(dialog_->Apply());
    wire->Send(std::string("TLE|UPDATE|RENAMED|") + kIssLine1 + "|" + kIssLine2);
    EXPECT_EQ(wire->Read()->substr(0, 2), "1|");
    EXPECT_EQ(catalog_.LookupShared(25544)->GetName(), "RENAMED");
    ASSERT_TRUE(PumpUntil([&] { return changes_ == 1; }));
}

// A name holding the reply's bar or a line break comes over the wire quoted:
// the reply line splits at the bars outside quotes into its six fields, and
// the values sent back with GP|UPDATE restore the name.
TEST_F(TcpServerTest, GPGetRepliesKeepANameWithABarOrALineBreakInOneField)
{
    Make();
    auto wire = LoggedIn();
    for (const std::string name : {"PIPE|SAT", "LINE\r\nBREAK", "A|B\nC,D"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(catalog_.UpdateFromElements(remotetest::TleRecord(name, kIssLine1, kIssLine2), false, true));
        wire->Send("GP|GET|25544");
        const std::string line = wire->Read().value_or("");
        std::vector<std::string> fields(1);
        bool quoted = false;
        for (const char c : line) {
            quoted = c == '"' ? !quoted : quoted;
            if (c == '|' && !quoted)
                fields.emplace_back();
            else
                fields.back() += c;
        }
        ASSERT_EQ(fields.size(), 6u) << line;
        EXPECT_EQ(fields[0] + "|" + fields[1], "1|GP");
        EXPECT_EQ(fields[4] + "|" + fields[5], "GET|25544");
        EXPECT_EQ(fields[3].rfind("\"" + name + "\",", 0), 0u) << fields[3];

        ASSERT_TRUE(catalog_.UpdateFromElements(remotetest::TleRecord("OTHER", kIssLine1, kIssLine2), false, true));
        wire->Send("GP|UPDATE|" + fields[2] + ",NORAD_CAT_ID|" + fields[3] + ",25544");
        EXPECT_EQ(wire->Read().value_or("").substr(0, 2), "1|");
        EXPECT_EQ(catalog_.LookupShared(25544)->GetName(), name);
    }
}

TEST_F(TcpServerTest, QueueCommandsAndLimits)
{
    Make();
    auto wire = LoggedIn();
    CClientSocket* client = ClientOf(*wire);
    ASSERT_NE(client, nullptr);
    struct Case {
        const char* line;
        const char* reply;
        int limit;
    } cases[] = {
        {"QUEUE|LIMIT|-2", "0|QUEUE|LIMIT|-2", 10000}, {"QUEUE|LIMIT|abc", "1|QUEUE|LIMIT|abc", 0},
        {"QUEUE|LIMIT|-1", "1|QUEUE|LIMIT|-1", -1},   {"queue|CLEAR", "1|queue|CLEAR", -1},
        {"QUEUE|LIMIT", "0|QUEUE|LIMIT", -1},          {"QUEUE|FLUSH", "0|QUEUE|FLUSH", -1},
    };
    for (const Case& c : cases) {
        wire->Send(c.line);
        EXPECT_EQ(wire->Read(), std::optional<std::string>(c.reply)) << c.line;
        EXPECT_EQ(client->QueueLimit(), c.limit) << c.line;
    }
}

// With the limit at 2 and a peer that does not read, the queue never holds
// more than 3 messages; CLEAR empties it.
TEST_F(TcpServerTest, SlowPeerQueueStaysWithinLimit)
{
    Make();
    auto wire = LoggedIn(4096);
    CClientSocket* client = ClientOf(*wire);
    ASSERT_NE(client, nullptr);
    client->Socket()->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 4096);
    wire->Send("QUEUE|LIMIT|2");
    EXPECT_EQ(wire->Read(), std::optional<std::string>("1|QUEUE|LIMIT|2"));
    std::string burst;
    for (int i = 0; i < 3000; ++i)
        burst += std::string("TLE|GETTLE|25544") + '\0';
    ASSERT_TRUE(wire->SendBytes(burst));
    ASSERT_TRUE(PumpUntil([&] { return client->IncomingCount() == 3001; }));
    EXPECT_GT(client->MaxQueuedCount(), 0u) << "the peer never pushed back";
    EXPECT_LE(client->MaxQueuedCount(), 3u);
    EXPECT_LE(client->QueuedCount(), 3u);
    // What was sent is whole messages in order; the queue's oldest were dropped.
    int replies = 0;
    while (auto reply = wire->Read(3000)) {
        ASSERT_EQ(reply->substr(0, 6), "1|TLE|");
        ++replies;
        if (client->QueuedCount() == 0 && client->Socket()->bytesToWrite() == 0 && wire->Buffered().empty())
            break;
    }
    EXPECT_GT(replies, 0);
    EXPECT_LT(replies, 3000);
}

// Each client has 5 seconds (here shortened) from its own connection, even
// while others keep connecting at 4/5 of that interval.
TEST_F(TcpServerTest, LoginTimeOutCountsFromEachConnection)
{
    Make();
    dialog_->SetLoginTimeoutMs(500);
    WireClient silent(port_);
    ASSERT_EQ(silent.Read(), std::optional<std::string>("100 Login:"));
    std::vector<std::unique_ptr<WireClient>> others;
    QTimer trickle;
    QObject::connect(&trickle, &QTimer::timeout, [&] { others.push_back(std::make_unique<WireClient>(port_)); });
    trickle.start(400);
    ASSERT_TRUE(silent.WaitClosed());
    // Others kept coming while it went; a single restarted timer would have
    // kept it for as long as they came.
    const size_t othersWhenClosed = others.size();
    EXPECT_LE(othersWhenClosed, 3u);
    PumpUntil([&] { return others.size() >= othersWhenClosed + 2; });
    trickle.stop();
    EXPECT_TRUE(silent.Buffered().empty()); // closed without a reply
    // The logged-in client stays.
    auto wire = LoggedIn();
    PumpFor(700);
    EXPECT_NE(ClientOf(*wire), nullptr);
    wire->Send("QUEUE|CLEAR");
    EXPECT_EQ(wire->Read(), std::optional<std::string>("1|QUEUE|CLEAR"));
}

// Answers the next question box with the button.
void AnswerNextQuestion(QMessageBox::StandardButton button)
{
    QTimer::singleShot(0, [button] {
        PumpUntil([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; }, 5000);
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            EXPECT_EQ(box->text().toStdString(), "Are you sure you want to terminate this connection?");
            box->button(button)->click();
        }
    });
}

TEST_F(TcpServerTest, DeleteKeyAsksFirst)
{
    Make();
    auto wire = LoggedIn();
    CListConnections& list = dialog_->ClientList();
    list.setCurrentItem(list.topLevelItem(0));
    AnswerNextQuestion(QMessageBox::No);
    QTest::keyClick(&list, Qt::Key_Delete);
    EXPECT_EQ(list.ClientCount(), 1);
    wire->Send("QUEUE|CLEAR");
    EXPECT_EQ(wire->Read(), std::optional<std::string>("1|QUEUE|CLEAR"));

    AnswerNextQuestion(QMessageBox::Yes);
    QTest::keyClick(&list, Qt::Key_Delete);
    EXPECT_EQ(list.ClientCount(), 0);
    EXPECT_TRUE(wire->WaitClosed());
}

TEST_F(TcpServerTest, ReconnectingPeersLeaveRoomForARealLogin)
{
    Make(true, "user", "pass", 2);
    // Idle peers beyond the allowance of clients still logging in, and one
    // that keeps reconnecting without answering, from another thread.
    std::vector<std::unique_ptr<WireClient>> idle;
    for (int i = 0; i < Connections::kMaxAwaitingLogin + 8; ++i)
        idle.push_back(std::make_unique<WireClient>(port_));
    std::atomic<bool> stop{false}, stopped{false};
    std::atomic<int> reconnects{0};
    std::thread hammer([&] {
        while (!stop) {
            ThreadPeer peer(port_);
            peer.Read();
            ++reconnects;
        }
        stopped = true;
    });
    TimerGapProbe probe;
    std::vector<std::unique_ptr<WireClient>> logins;
    for (int i = 0; i < 2; ++i) {
        logins.push_back(std::make_unique<WireClient>(port_));
        EXPECT_EQ(logins.back()->Login("user,pass,real" + std::to_string(i)),
                  std::optional<std::string>("300 Packet valid and accepted, TCP/IP mode transfer starting"));
    }
    PumpUntil([&] { return reconnects > 50; }, 5000);
    stop = true;
    EXPECT_TRUE(PumpUntil([&] { return stopped.load(); }));
    hammer.join();
    EXPECT_GT(reconnects.load(), 0);
    EXPECT_LE(dialog_->ClientList().ClientCount() - dialog_->ClientList().CountInState(CClientSocket::kActive),
              Connections::kMaxAwaitingLogin);
    EXPECT_EQ(dialog_->ClientList().CountInState(CClientSocket::kActive), 2);
    // The limit still holds for logged-in clients.
    WireClient third(port_);
    EXPECT_TRUE(third.WaitClosed());
    for (auto& wire : logins) {
        wire->Send("QUEUE|CLEAR");
        EXPECT_EQ(wire->Read(), std::optional<std::string>("1|QUEUE|CLEAR"));
    }
    EXPECT_LT(probe.MaxGapMs(), 1000);
}

// A whole set of clients up to the connection limit may connect before any
// of them logs in; one more, once they are in, is refused without a prompt.
TEST_F(TcpServerTest, AFullSetConnectsAtOnceAndOneMoreIsRefusedWithoutAPrompt)
{
    constexpr int kLimit = 99;
    Make(true, "user", "pass", kLimit);
    ASSERT_GT(kLimit, Connections::kMaxAwaitingLogin);
    std::vector<std::unique_ptr<WireClient>> clients;
    for (int i = 0; i < kLimit; ++i) {
        clients.push_back(std::make_unique<WireClient>(port_));
        ASSERT_EQ(clients.back()->Read(), std::optional<std::string>("100 Login:")) << i;
    }
    for (auto& c : clients)
        c->Send("user,pass,set");
    for (auto& c : clients)
        ASSERT_EQ(c->Read(), std::optional<std::string>("300 Packet valid and accepted, TCP/IP mode transfer starting"));
    EXPECT_EQ(dialog_->ClientList().CountInState(CClientSocket::kActive), kLimit);
    log_->Clear();
    WireClient extra(port_);
    EXPECT_TRUE(extra.WaitClosed());
    EXPECT_TRUE(extra.Buffered().empty()) << "no prompt";
    const std::vector<std::pair<int, std::string>> atLimit = {
        {kInformation, "Connection request was refused from PEER. Maximum number of connections was reached."},
        {kWarning, "Connection request failed from PEER.  [0x00000000]"}};
    EXPECT_EQ(Log(), atLimit);
    for (auto& c : clients) {
        c->Send("QUEUE|CLEAR");
        EXPECT_EQ(c->Read(), std::optional<std::string>("1|QUEUE|CLEAR"));
    }
}

// A client that reads as fast as it can gets a reply for every one of a
// long burst of pipelined requests: the queue's limit is for peers that do
// not read.
TEST_F(TcpServerTest, EveryRequestOfAPipelinedBurstIsAnsweredToAReadingClient)
{
    constexpr int kRequests = 20000;
    Make();
    ThreadPeer peer(port_);
    std::atomic<int> replies{0}, wrong{0};
    std::atomic<bool> loggedIn{false}, readerDone{false}, senderDone{false};
    // The peer's thread logs in, then reads every reply as it comes while
    // another thread sends the burst.
    std::thread reader([&] {
        if (peer.Read() != "100 Login:")
            ++wrong;
        peer.Send("user,pass,burst");
        if (peer.Read().rfind("300 ", 0) != 0)
            ++wrong;
        loggedIn = true;
        for (int i = 0; i < kRequests; ++i) {
            const std::string reply = peer.Read();
            if (reply.empty())
                break;
            if (reply.rfind("1|TLE|", 0) != 0)
                ++wrong;
            ++replies;
        }
        readerDone = true;
    });
    std::thread sender([&] {
        while (!loggedIn)
            std::this_thread::yield();
        std::string burst;
        for (int i = 0; i < kRequests; ++i)
            burst += std::string("TLE|GETTLE|25544") + '\0';
        peer.SendBytes(burst);
        senderDone = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return readerDone.load() && senderDone.load(); }, 60000));
    sender.join();
    reader.join();
    EXPECT_EQ(replies.load(), kRequests);
    EXPECT_EQ(wrong.load(), 0);
}

// Commands in the same segment as a login answer that is held back (the
// address failed before) wait for it and are answered after it, in order.
TEST_F(TcpServerTest, CommandsBehindAHeldLoginAreAnsweredInOrder)
{
    Make();
    for (int i = 0; i < Connections::kFreeLoginFailures; ++i) {
        WireClient guesser(port_);
        ASSERT_EQ(guesser.Login("user,wrong,id"), std::optional<std::string>("402 Login invalid"));
        EXPECT_TRUE(guesser.WaitClosed());
    }
    WireClient wire(port_);
    ASSERT_EQ(wire.Read(), std::optional<std::string>("100 Login:"));
    std::string segment = std::string("user,pass,held") + '\0';
    for (const char* line : {"QUEUE|LIMIT|5", "TLE|GETTLE|25544", "no bar", "QUEUE|CLEAR"})
        segment += std::string(line) + '\0';
    ASSERT_TRUE(wire.SendBytes(segment));
    EXPECT_EQ(wire.Read(), std::optional<std::string>("300 Packet valid and accepted, TCP/IP mode transfer starting"));
    EXPECT_EQ(wire.Read(), std::optional<std::string>("1|QUEUE|LIMIT|5"));
    const std::optional<std::string> elements = wire.Read();
    ASSERT_TRUE(elements.has_value());
    EXPECT_EQ(elements->substr(0, 6), "1|TLE|");
    EXPECT_EQ(wire.Read(), std::optional<std::string>("1|QUEUE|CLEAR"));
    CClientSocket* client = ClientOf(wire);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->QueueLimit(), 5);
    EXPECT_EQ(client->IncomingCount(), 4);
}

TEST_F(TcpServerTest, RepeatedFailedLoginsAreSlowedAndLoggedOnce)
{
    Make();
    // Guesses in a row from one address: the first few are answered at
    // once, later ones only after a growing delay.
    std::vector<qint64> answerMs;
    for (int i = 0; i < Connections::kFreeLoginFailures + 3; ++i) {
        WireClient guesser(port_);
        ASSERT_EQ(guesser.Read(), std::optional<std::string>("100 Login:"));
        QElapsedTimer timer;
        timer.start();
        guesser.Send("user,guess" + std::to_string(i) + ",id");
        EXPECT_EQ(guesser.Read(), std::optional<std::string>("402 Login invalid"));
        answerMs.push_back(timer.elapsed());
        EXPECT_TRUE(guesser.WaitClosed());
    }
    for (int i = Connections::kFreeLoginFailures; i < static_cast<int>(answerMs.size()); ++i)
        EXPECT_GE(answerMs[static_cast<size_t>(i)],
                  Connections::kFirstLoginDelayMs << (i - Connections::kFreeLoginFailures))
            << i;
    int slowedLines = 0;
    for (const auto& [severity, text] : Log())
        slowedLines += text.find("its login answers are now delayed") != std::string::npos ? 1 : 0;
    EXPECT_EQ(slowedLines, 1);
    // The right answer still logs in, after the same wait.
    auto wire = LoggedIn();
    EXPECT_NE(ClientOf(*wire), nullptr);
}

TEST_F(TcpServerTest, GuessesAndPipelinedCommandsLeaveTheTimerOnTime)
{
    Make();
    std::atomic<bool> stop{false};
    std::atomic<int> guesses{0}, sent{0}, running{2};
    // A password guesser and a logged-in client that sends without reading,
    // both from other threads while the server's thread also runs a timer.
    std::thread guesser([&] {
        while (!stop) {
            ThreadPeer peer(port_);
            if (peer.Read() != "100 Login:")
                continue;
            peer.Send("user,guess,id");
            peer.Read();
            ++guesses;
        }
        --running;
    });
    std::thread pipeliner([&] {
        ThreadPeer peer(port_);
        peer.Read();
        peer.Send("user,pass,pipe");
        if (peer.Read().rfind("300 ", 0) == 0)
            while (!stop) {
                peer.Send("QUEUE|CLEAR");
                ++sent;
            }
        --running;
    });
    TimerGapProbe probe;
    PumpFor(1500);
    stop = true;
    EXPECT_TRUE(PumpUntil([&] { return running.load() == 0; }));
    guesser.join();
    pipeliner.join();
    EXPECT_GT(guesses.load(), 0);
    EXPECT_GT(sent.load(), 0);
    EXPECT_GT(probe.Firings(), 20);
    EXPECT_LT(probe.MaxGapMs(), 1000);
    // Replies for the client that did not read stayed within its queue limit.
    for (int row = 0; row < dialog_->ClientList().ClientCount(); ++row)
        if (CClientSocket* client = dialog_->ClientList().ClientAt(row)) {
            EXPECT_LE(client->MaxQueuedCount(), static_cast<size_t>(CClientSocket::kDefaultQueueLimit) + 1);
        }
}

} // namespace
