// The local conversation server with real QLocalSocket clients in a private
// folder: topics, DATA pushes and AOSLOS at the unpoked position, pokes,
// item names, disconnects, the once-only failure log, live and stale
// sockets, the socket folder's checks and 64 conversations at once; peers
// that hold descriptors, never CONNECT or never read; a pass search that
// takes long while the event loop keeps turning.

#include "app/remote/DdeServer.h"
#include "model/astro/TimeHelpers.h"
#include "model/core/Numbers.h"
#include "model/search/PassSearch.h"
#include "remote_test_support.h"
#include "slow_satellite.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using remotetest::AttachedLog;
using remotetest::DescriptorLimit;
using remotetest::TimerGapProbe;
using remotetest::PumpFor;
using remotetest::PumpUntil;
using satellite_test::SlowSatellite;

// A circular low orbit with its epoch now, so that it propagates today.
OrbitMeanElementsMessageNameId LowOrbitNow(int32_t number, const std::string& name, double meanMotion = 15.5,
                                           double bstar = 0.0)
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char epoch[64];
    std::snprintf(epoch, sizeof epoch, "%04d-%02d-%02dT%02d:%02d:%02d.000000", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    OrbitMeanElementsMessageNameId r;
    r.valid = true;
    r.noradCatId = number;
    r.objectName = name;
    r.objectId = "2020-001A";
    r.epoch = epoch;
    r.meanMotion = meanMotion;
    r.eccentricity = 0.0005;
    r.inclination = 51.6;
    r.raOfAscNode = 100;
    r.argOfPericenter = 90;
    r.meanAnomaly = 10;
    r.bstar = bstar;
    r.UpdateDerivedFields();
    return r;
}

// One conversation's client side, reading lines with the event loop running.
class Peer {
public:
    explicit Peer(const QString& path)
    {
        socket_.connectToServer(path);
        connected_ = socket_.waitForConnected(5000);
    }
    bool Connected() const { return connected_; }
    void Send(const std::string& line)
    {
        const std::string bytes = line + "\n";
        socket_.write(bytes.data(), static_cast<qint64>(bytes.size()));
        socket_.flush();
    }
    // The next reply line (pushes are kept apart).
    std::optional<std::string> Read(int limitMs = 20000)
    {
        const bool got = PumpUntil(
            [this] {
                Fill();
                return !replies_.empty() || socket_.state() == QLocalSocket::UnconnectedState;
            },
            limitMs);
        if (!got || replies_.empty())
            return std::nullopt;
        std::string line = replies_.front();
        replies_.erase(replies_.begin());
        return line;
    }
    std::string Ask(const std::string& line)
    {
        Send(line);
        return Read().value_or("(nothing)");
    }
    // The next pushed line.
    std::optional<std::string> ReadPush()
    {
        const size_t seen = pushes_.size();
        if (!PumpUntil([&] {
                Fill();
                return pushes_.size() > seen;
            }))
            return std::nullopt;
        return pushes_.back();
    }
    bool WaitClosed()
    {
        return PumpUntil([this] {
            Fill();
            return socket_.state() == QLocalSocket::UnconnectedState;
        });
    }
    void Close() { socket_.disconnectFromServer(); }
    // Pushes received so far.
    int CountPushes()
    {
        Fill();
        return static_cast<int>(pushes_.size());
    }

private:
    void Fill()
    {
        buffer_ += socket_.readAll().toStdString();
        for (size_t lf = buffer_.find('\n'); lf != std::string::npos; lf = buffer_.find('\n')) {
            std::string line = buffer_.substr(0, lf);
            buffer_.erase(0, lf + 1);
            if (line.rfind("ADVISE DATA ", 0) == 0)
                pushes_.push_back(line);
            else
                replies_.push_back(line);
        }
    }

    std::vector<std::string> replies_;
    std::vector<std::string> pushes_;
    QLocalSocket socket_;
    std::string buffer_;
    bool connected_ = false;
};

class DdeServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        ASSERT_TRUE(catalog_.UpdateFromElements(LowOrbitNow(25544, "ISS (ZARYA)"), false, true));
        // A very low, draggy orbit dated long ago: SGP4 reports it decayed now.
        OrbitMeanElementsMessageNameId decayed = LowOrbitNow(11111, "DECAYED", 16.3, 0.5);
        decayed.epoch = "2000-01-01T00:00:00.000000";
        decayed.UpdateDerivedFields();
        ASSERT_TRUE(catalog_.UpdateFromElements(decayed, false, true));
        server_ = std::make_unique<DdeServer>(catalog_, [] { return false; });
        path_ = folder_.path() + "/SKYVANE_DDE_SERVER";
        server_->SetSocketPath(path_);
        server_->SetAdviseIntervalMs(50);
        ASSERT_TRUE(server_->Start());
    }

    // A slow satellite in the catalogue (it holds the catalogue's reference).
    SlowSatellite* AddSlowSatellite(uint32_t number)
    {
        auto* slow =
            new SlowSatellite(catalog_.GetRegistry(), number, LowOrbitNow(static_cast<int32_t>(number), "SLOW"));
        EXPECT_TRUE(catalog_.SetAt(number, slow));
        return slow;
    }

    QTemporaryDir folder_;
    SatelliteCatalog catalog_;
    std::unique_ptr<DdeServer> server_;
    QString path_;
    AttachedLog log_;
};

TEST_F(DdeServerTest, TopicsAreCatalogueNumbers)
{
    for (const char* topic : {"0", "abc", "99999", ""}) {
        Peer peer(path_);
        ASSERT_TRUE(peer.Connected());
        EXPECT_EQ(peer.Ask(std::string("CONNECT ") + topic), topic[0] ? "REFUSED" : "NOTPROCESSED") << topic;
        if (topic[0]) {
            EXPECT_TRUE(peer.WaitClosed()) << topic;
        }
    }
    Peer early(path_);
    EXPECT_EQ(early.Ask("REQUEST AOSLOS"), "NOTPROCESSED"); // nothing before CONNECT
    EXPECT_EQ(early.Ask("CONNECT 25544"), "OK");
    EXPECT_EQ(early.Ask("CONNECT 25544"), "NOTPROCESSED");
    EXPECT_EQ(early.Ask(std::string(2000, 'x')), "NOTPROCESSED");
    EXPECT_EQ(early.Ask("REQUEST DATA"), "NOTPROCESSED");
}

TEST_F(DdeServerTest, UnpokedPositionAndNextPass)
{
    Peer peer(path_);
    ASSERT_EQ(peer.Ask("CONNECT 25544"), "OK");
    CSharedPtr<Satellite> iss = catalog_.LookupShared(25544);
    const GeodeticPosition zero;

    // AOSLOS: the engine's next pass from 0/0/0.
    const std::string aoslos = peer.Ask("REQUEST AOSLOS");
    PassInformation pass;
    ASSERT_TRUE(PassSearch(*iss).FindNextPass(zero, CurrentJulianDate(), pass, false, true));
    double aos = 0, los = 0;
    int aosAz = 0, losAz = 0, max = 0;
    ASSERT_EQ(std::sscanf(aoslos.c_str(), "OK AOS: %lf LOS: %lf AOSAZ: %d\xC2\xB0 LOSAZ: %d\xC2\xB0 MAX: %d", &aos,
                          &los, &aosAz, &losAz, &max),
              5)
        << aoslos;
    EXPECT_NEAR(aos, pass.aosTime, 2e-6);
    EXPECT_NEAR(los, pass.losTime, 2e-6);
    EXPECT_NEAR(aosAz, pass.aosAzimuth, 1.0);
    EXPECT_NEAR(losAz, pass.losAzimuth, 1.0);
    EXPECT_NEAR(max, pass.culminationElevation, 1.0);
    // The second request is served from the cached pass: the same text.
    EXPECT_EQ(peer.Ask("REQUEST AOSLOS"), aoslos);
    EXPECT_EQ(peer.Ask("REQUEST aoslos"), "NOTPROCESSED");

    // DATA pushes: the look angles from 0/0/0.
    EXPECT_EQ(peer.Ask("ADVISE START DATA"), "OK");
    const std::string data = peer.ReadPush().value_or("");
    char name[64] = {};
    double az = 0, el = 0, rr = 0;
    char visible = 0;
    ASSERT_EQ(std::sscanf(data.c_str(), "ADVISE DATA ISS (ZARYA) AZ: %lf EL: %lf RR: %lf AH:%c", &az, &el, &rr,
                          &visible),
              4)
        << data;
    (void)name;
    double expectEl = 0, expectAz = 0;
    ASSERT_TRUE(iss->GetLookAngles(CurrentJulianDate(), zero, expectEl, expectAz, false));
    EXPECT_NEAR(el, expectEl, 1.0);
    EXPECT_EQ(visible, el > 0 ? 'Y' : 'N');

    // A two-number poke changes nothing; a bad latitude neither.
    EXPECT_EQ(peer.Ask("ADVISE STOP DATA"), "OK");
    PumpFor(120);
    peer.CountPushes();
    EXPECT_EQ(peer.Ask("POKE OBSPOS 10 20"), "NOTPROCESSED");
    EXPECT_EQ(peer.Ask("POKE OBSPOS 10 95 0"), "NOTPROCESSED");
    EXPECT_EQ(peer.Ask("POKE OBSPOS 10 nan 0"), "NOTPROCESSED");
    EXPECT_EQ(peer.Ask("POKE obspos 10 20 30"), "NOTPROCESSED");
    EXPECT_EQ(peer.Ask("REQUEST AOSLOS"), aoslos);
    // A full poke moves the observer: a different pass.
    EXPECT_EQ(peer.Ask("POKE OBSPOS -0.1275 51.5072 35"), "OK");
    const std::string moved = peer.Ask("REQUEST AOSLOS");
    EXPECT_NE(moved, aoslos);
    PassInformation london;
    GeodeticPosition there;
    there.SetLongitudeDeg(-0.1275);
    there.SetLatitudeDeg(51.5072);
    there.SetAltitude(35);
    ASSERT_TRUE(PassSearch(*iss).FindNextPass(there, CurrentJulianDate(), london, false, true));
    ASSERT_EQ(std::sscanf(moved.c_str(), "OK AOS: %lf", &aos), 1);
    EXPECT_NEAR(aos, london.aosTime, 2e-6);
}

// Regression: a name holding a line break (an element-set file may give
// one) cut each DATA push in two lines. It goes out on one line, the break
// as a blank.
TEST_F(DdeServerTest, ANameWithALineBreakKeepsEachPushOnOneLine)
{
    const struct {
        const char* name;
        const char* sent;
    } names[] = {{"LINE\r\nBREAK", "LINE  BREAK"}, {"LF\nONLY", "LF ONLY"}, {"CR\rONLY", "CR ONLY"}};
    for (const auto& n : names) {
        SCOPED_TRACE(n.sent);
        ASSERT_TRUE(catalog_.UpdateFromElements(LowOrbitNow(25544, n.name), false, true));
        Peer peer(path_);
        ASSERT_EQ(peer.Ask("CONNECT 25544"), "OK");
        EXPECT_EQ(peer.Ask("ADVISE START DATA"), "OK");
        const std::string data = peer.ReadPush().value_or("");
        const std::string prefix = std::string("ADVISE DATA ") + n.sent + " AZ: ";
        EXPECT_EQ(data.substr(0, prefix.size()), prefix) << data;
        EXPECT_NE(data.find(" AH:"), std::string::npos) << data;
        // Nothing but pushes arrived: no stray half line among the replies.
        EXPECT_EQ(peer.Ask("ADVISE STOP DATA"), "OK");
    }
}

TEST_F(DdeServerTest, DisconnectStopsPushes)
{
    {
        Peer peer(path_);
        ASSERT_EQ(peer.Ask("CONNECT 25544"), "OK");
        ASSERT_EQ(peer.Ask("ADVISE START DATA"), "OK");
        ASSERT_TRUE(PumpUntil([&] { return peer.CountPushes() >= 3; }));
        EXPECT_EQ(server_->ConversationCount(), 1u);
        peer.Close();
    }
    ASSERT_TRUE(PumpUntil([&] { return server_->ConversationCount() == 0; }));
    PumpFor(200);
    EXPECT_TRUE(log_->Lines().empty());
}

TEST_F(DdeServerTest, AdviseFailuresAreLoggedOnce)
{
    Peer first(path_);
    ASSERT_EQ(first.Ask("CONNECT 11111"), "OK");
    ASSERT_EQ(first.Ask("ADVISE START DATA"), "OK");
    Peer second(path_);
    ASSERT_EQ(second.Ask("CONNECT 11111"), "OK");
    ASSERT_EQ(second.Ask("ADVISE START DATA"), "OK");
    // Several failing ticks of both: a timer of the advise period fires in
    // the same turns of the loop as theirs. Turns are counted, not timed: a
    // loaded machine only makes them come later.
    TimerGapProbe ticks(50);
    ASSERT_TRUE(PumpUntil([&] { return ticks.Firings() >= 8 && !log_->Lines().empty(); }));
    const auto lines = log_->Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].severity, 2);
    EXPECT_EQ(lines[0].text, "Failed in advising of satellite position [satellite]");
    EXPECT_EQ(first.CountPushes(), 0);
}

TEST_F(DdeServerTest, LiveServerIsNeverTakenOverStaleSocketIsReused)
{
    DdeServer second(catalog_, [] { return false; });
    second.SetSocketPath(path_);
    EXPECT_FALSE(second.Start());
    Peer stillFirst(path_);
    EXPECT_EQ(stillFirst.Ask("CONNECT 25544"), "OK");
    server_.reset();

    // A socket left behind by a server that is gone.
    const QByteArray path = path_.toLocal8Bit();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(path_));
    EXPECT_TRUE(second.Start());
    Peer peer(path_);
    EXPECT_EQ(peer.Ask("CONNECT 25544"), "OK");
    // Only the owner may connect.
    struct stat st {};
    ASSERT_EQ(::stat(path.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST(DdeSocketFolder, PrivateFolderChecks)
{
    QTemporaryDir temp;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray tmpdir = qgetenv("TMPDIR");
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", temp.path().toLocal8Bit());
    const QString folder = temp.path() + QStringLiteral("/skyvane-dde-%1").arg(::getuid());
    // Made private when missing.
    EXPECT_EQ(DdeServer::DefaultSocketPath(), folder + "/SKYVANE_DDE_SERVER");
    struct stat st {};
    ASSERT_EQ(::lstat(folder.toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Opened up: refused.
    ::chmod(folder.toLocal8Bit().constData(), 0755);
    EXPECT_TRUE(DdeServer::DefaultSocketPath().isEmpty());
    // A link in its place: refused.
    ::rmdir(folder.toLocal8Bit().constData());
    QDir().mkdir(temp.path() + "/elsewhere");
    ::chmod((temp.path() + "/elsewhere").toLocal8Bit().constData(), 0700);
    ASSERT_EQ(::symlink((temp.path() + "/elsewhere").toLocal8Bit().constData(), folder.toLocal8Bit().constData()), 0);
    EXPECT_TRUE(DdeServer::DefaultSocketPath().isEmpty());
    SatelliteCatalog catalog;
    DdeServer server(catalog, [] { return false; });
    EXPECT_FALSE(server.Start());
    qputenv("XDG_RUNTIME_DIR", temp.path().toLocal8Bit());
    EXPECT_EQ(DdeServer::DefaultSocketPath(), temp.path() + "/SKYVANE_DDE_SERVER");
    if (runtime.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", runtime);
    if (tmpdir.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", tmpdir);
}

TEST_F(DdeServerTest, SixtyFourConversationsAtOnce)
{
    std::vector<std::unique_ptr<Peer>> peers;
    for (int i = 0; i < 64; ++i) {
        peers.push_back(std::make_unique<Peer>(path_));
        ASSERT_TRUE(peers.back()->Connected());
        peers.back()->Send("CONNECT 25544");
        peers.back()->Send("ADVISE START DATA");
    }
    for (auto& peer : peers) {
        EXPECT_EQ(peer->Read(), std::optional<std::string>("OK"));
        EXPECT_EQ(peer->Read(), std::optional<std::string>("OK"));
    }
    EXPECT_EQ(server_->ConversationCount(), 64u);
    ASSERT_TRUE(PumpUntil([&] {
        for (auto& peer : peers)
            if (peer->CountPushes() < 2)
                return false;
        return true;
    }));
    peers.clear();
    ASSERT_TRUE(PumpUntil([&] { return server_->ConversationCount() == 0; }));
}

// A raw blocking-free client descriptor connected to the server; -1 when
// no descriptor was left.
int RawConnect(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    std::memcpy(address.sun_path, bytes.constData(), static_cast<size_t>(bytes.size()));
    ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    return fd;
}

bool Logged(AttachedLog& log, const std::string& text)
{
    for (const auto& line : log->Lines())
        if (line.text.find(text) != std::string::npos)
            return true;
    return false;
}

TEST_F(DdeServerTest, OutOfDescriptorsTheServerRecoversAndAnswers)
{
    // No peer is cut off while the descriptors run out: the accept that finds
    // none is the last peer's, whatever the machine's load.
    server_->SetConnectTimeoutMs(60000);
    server_->SetListenCheckMs(50);
    std::vector<int> clients;
    std::vector<int> held; // every other descriptor, taken by the test
    {
        DescriptorLimit limit(static_cast<rlim_t>(DescriptorLimit::OpenCount() + 40));
        ASSERT_TRUE(limit.Ok());
        // Idle peers, each accepted: a descriptor on either side.
        for (size_t i = 0; i < 8; ++i) {
            const int fd = RawConnect(path_);
            ASSERT_GE(fd, 0);
            clients.push_back(fd);
            ASSERT_TRUE(PumpUntil([&] { return server_->ConversationCount() == clients.size(); }));
        }
        for (int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC); fd >= 0; fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC))
            held.push_back(fd);
        ASSERT_EQ(errno, EMFILE);
        ASSERT_FALSE(held.empty());
        // One more peer takes the last descriptor: its accept finds none.
        ::close(held.back());
        held.pop_back();
        const int last = RawConnect(path_);
        ASSERT_GE(last, 0);
        clients.push_back(last);
        ASSERT_TRUE(PumpUntil([&] { return Logged(log_, "Failed to start the DDE server: other programs cannot reach Skyvane through its local socket "
                                                     "SKYVANE_DDE_SERVER."); }));
        EXPECT_EQ(server_->ConversationCount(), 8u);
        // The idle peers are cut off and the listener comes back, while the
        // test still holds every descriptor it took.
        server_->SetConnectTimeoutMs(300);
        ASSERT_TRUE(PumpUntil([&] { return server_->ConversationCount() == 0 && server_->IsListening(); }));
    }
    for (int fd : held)
        ::close(fd);
    for (int fd : clients)
        ::close(fd);
    Peer peer(path_);
    ASSERT_TRUE(peer.Connected());
    EXPECT_EQ(peer.Ask("CONNECT 25544"), "OK");
}

TEST_F(DdeServerTest, ConversationsAreCappedAndSilentPeersClosed)
{
    // Filling the cap takes a while on a loaded machine: no deadline may
    // pass meanwhile.
    server_->SetConnectTimeoutMs(60000);
    std::vector<std::unique_ptr<Peer>> peers;
    for (size_t i = 0; i < DdeServer::kMaxConversations; ++i) {
        peers.push_back(std::make_unique<Peer>(path_));
        ASSERT_TRUE(peers.back()->Connected());
    }
    ASSERT_TRUE(PumpUntil([&] { return server_->ConversationCount() == DdeServer::kMaxConversations; }));
    Peer extra(path_);
    EXPECT_TRUE(extra.WaitClosed());
    EXPECT_EQ(server_->ConversationCount(), DdeServer::kMaxConversations);
    EXPECT_EQ(peers.front()->Ask("CONNECT 25544"), "OK");
    for (size_t i = 1; i < peers.size(); ++i)
        peers[i]->Close();
    ASSERT_TRUE(PumpUntil([&] { return server_->ConversationCount() == 1; }));
    // A peer that said CONNECT stays; the silent ones go at their deadline.
    server_->SetConnectTimeoutMs(200);
    std::vector<std::unique_ptr<Peer>> silent;
    for (int i = 0; i < 16; ++i) {
        silent.push_back(std::make_unique<Peer>(path_));
        ASSERT_TRUE(silent.back()->Connected());
    }
    for (const auto& peer : silent)
        EXPECT_TRUE(peer->WaitClosed());
    EXPECT_EQ(server_->ConversationCount(), 1u);
    EXPECT_EQ(peers.front()->Ask("POKE OBSPOS 1 2 3"), "OK");
}

TEST_F(DdeServerTest, PeersThatNeverReadAreClosedAtTheCapAndTheTimerRunsOnTime)
{
    std::atomic<bool> done{false};
    std::atomic<size_t> mostSent{0};
    std::atomic<int> closed{0};
    TimerGapProbe probe;
    // Peer after peer pipelines requests from another thread, never reading
    // a reply, for a second and until the loop has turned more than ten
    // times: a loaded machine makes the turns slower, not fewer, while a
    // loop the flood held would never get there.
    std::thread flood([&] {
        std::string lines = "CONNECT 25544\n";
        for (int i = 0; i < 4096; ++i)
            lines += "BOGUS\n";
        QElapsedTimer clock;
        clock.start();
        while ((clock.elapsed() < 1000 || probe.Firings() <= 10) && clock.elapsed() < 60000) {
            const int fd = RawConnect(path_);
            if (fd < 0)
                break;
            const int small = 4096;
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            const timeval wait{20, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
            size_t sent = 0;
            while (sent < (size_t{256} << 20)) {
                const ssize_t n = ::send(fd, lines.data(), lines.size(), MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += static_cast<size_t>(n);
            }
            ::close(fd);
            mostSent = std::max(mostSent.load(), sent);
            ++closed;
        }
        done = true;
    });
    const bool ended = PumpUntil([&] { return done.load(); }, 120000);
    flood.join();
    ASSERT_TRUE(ended);
    EXPECT_GT(closed.load(), 0);
    // Each was closed once its unread replies passed the cap, long before
    // its requests ran out.
    EXPECT_LT(mostSent.load(), size_t{64} << 20);
    EXPECT_TRUE(PumpUntil([&] { return server_->ConversationCount() == 0; }));
    EXPECT_GT(probe.Firings(), 10);
    EXPECT_LT(probe.MaxGapMs(), 1000);
}

// A pass search that takes long runs off the event loop: a timer keeps
// firing while the search is held, the answer arrives once the search ends,
// and lines sent after the request are answered after it, in order.
TEST_F(DdeServerTest, LongPassSearchKeepsTheEventLoopTurning)
{
    SlowSatellite* slow = AddSlowSatellite(33333);
    // Held until this test lets it go, however slowly a loaded machine runs
    // the loop; let go on any early return, so no search outlives the test.
    slow->holdLimit = std::chrono::seconds(30);
    struct ReleaseAtEnd {
        SlowSatellite* slow;
        ~ReleaseAtEnd() { slow->released = true; }
    } releaseAtEnd{slow};
    Peer peer(path_);
    ASSERT_EQ(peer.Ask("CONNECT 33333"), "OK");

    TimerGapProbe probe;
    peer.Send("REQUEST AOSLOS");
    peer.Send("POKE OBSPOS 1 2 3");
    peer.Send("REQUEST DATA");
    ASSERT_TRUE(PumpUntil([&] { return slow->searches.load() == 1; }));
    const int firingsAtStart = probe.Firings();
    // The search holds; nothing is answered meanwhile.
    EXPECT_FALSE(peer.Read(1000).has_value()) << "an answer before the search ended";
    // The loop's turns are counted, not timed: a loop that waited for the
    // search would see the timer fire at most once before the release, while
    // a machine under load only makes the turns come later.
    EXPECT_TRUE(PumpUntil([&] { return probe.Firings() - firingsAtStart >= 25; }))
        << probe.Firings() - firingsAtStart << " firings while the search was held";
    EXPECT_EQ(server_->PendingRequests(), 1);
    slow->released = true;
    const std::optional<std::string> answer = peer.Read();
    ASSERT_TRUE(answer.has_value());
    PassInformation pass;
    ASSERT_TRUE(PassSearch(*slow).FindPassFrom(GeodeticPosition(), CurrentJulianDate(), pass, false, nullptr));
    // That search of the test's own counts too.
    const int searchesSoFar = slow->searches.load();
    double aos = 0.0;
    ASSERT_EQ(std::sscanf(answer->c_str(), "OK AOS: %lf", &aos), 1) << *answer;
    // The same pass: a search started a moment later steps on another grid,
    // so its edge can differ by up to the search's one-second refinement.
    EXPECT_NEAR(aos, pass.aosTime, 1.5 / 86400.0);
    EXPECT_EQ(peer.Read().value_or("(nothing)"), "OK") << "the poke, after the answer";
    EXPECT_EQ(peer.Read().value_or("(nothing)"), "NOTPROCESSED") << "the last line";
    EXPECT_EQ(server_->PendingRequests(), 0);
    // The pass is cached now: answered again without a search.
    EXPECT_EQ(peer.Ask("POKE OBSPOS 0 0 0"), "OK");
    EXPECT_EQ(peer.Ask("REQUEST AOSLOS"), *answer);
    EXPECT_EQ(slow->searches.load(), searchesSoFar);
}

// A peer that leaves while its search runs gets nothing, and the server
// goes on with the others.
TEST_F(DdeServerTest, PeerLeavingDuringASearchIsForgotten)
{
    SlowSatellite* slow = AddSlowSatellite(33334);
    {
        Peer leaving(path_);
        ASSERT_EQ(leaving.Ask("CONNECT 33334"), "OK");
        leaving.Send("REQUEST AOSLOS");
        ASSERT_TRUE(PumpUntil([&] { return slow->searches.load() == 1; }));
        leaving.Close();
        ASSERT_TRUE(PumpUntil([&] { return server_->ConversationCount() == 0; }));
    }
    slow->released = true;
    ASSERT_TRUE(PumpUntil([&] { return server_->PendingRequests() == 0; }));
    Peer peer(path_);
    ASSERT_EQ(peer.Ask("CONNECT 25544"), "OK");
    EXPECT_EQ(peer.Ask("REQUEST AOSLOS").rfind("OK AOS: ", 0), 0u);
}

} // namespace
