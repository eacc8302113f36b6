/*
 * Answers line conversations about one satellite each over a local socket. Start listens and sets
 * a timer that reopens a listener which closed itself; each accepted socket gets an entry in
 * conversations_, the state the handlers share. Received bytes pass through the conversation's
 * LineReader to HandleLine, which replies at once, except for a pass request: that runs off this
 * thread, and later lines are held until AnswerRequest has replied. Every way out goes through
 * TakeConversation, so handlers look the socket up again instead of trusting an earlier reference.
 */
#include "app/remote/DdeServer.h"

#include "app/application/SkyvaneApp.h"
#include "ui/PrivateMessages.h"
#include "model/astro/TimeHelpers.h"
#include "model/core/Report.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"
#include "model/objects/Satellite.h"
#include "model/objects/SatelliteCatalog.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// What a socket path holds now.
enum class SocketState { Absent, Live, Stale, NotASocket };

// Decides whether Listen may use the path. Whatever can't be settled, such as a stat error other
// than ENOENT or a failed socket call, counts as NotASocket, so the path is left alone. lstat does
// not follow links, so a link to a socket is refused too.
SocketState ProbeSocket(const QByteArray& path)
{
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return errno == ENOENT ? SocketState::Absent : SocketState::NotASocket;
    if (!S_ISSOCK(st.st_mode))
        return SocketState::NotASocket;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must be shorter than sun_path, which leaves room for the terminating zero that the
    // cleared address already holds.
    if (static_cast<size_t>(path.size()) >= sizeof address.sun_path)
        return SocketState::NotASocket;
    std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return SocketState::NotASocket;
    // A local connect answers at once: accepted (or a full backlog) means a
    // server lives there; refused means it is gone.
    const int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // errno is saved before close, which may overwrite it.
    const int error = result == 0 ? 0 : errno;
    ::close(fd);
    if (result == 0 || error == EAGAIN || error == EINPROGRESS)
        return SocketState::Live;
    return error == ECONNREFUSED ? SocketState::Stale : SocketState::NotASocket;
}

// A folder only this user can enter: a real directory (no link), ours,
// mode 0700.
bool IsPrivateFolder(const QByteArray& path)
{
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 0777) == 0700;
}

} // namespace

// Only the path is worked out here, which may create the folder under the temp directory; nothing
// listens until Start.
DdeServer::DdeServer(SatelliteCatalog& catalog, std::function<bool()> refraction, QObject* parent)
    : QObject(parent), catalog_(catalog), refraction_(std::move(refraction)), socketPath_(DefaultSocketPath()),
      runner_(new OffThreadRunner(this))
{
}

DdeServer::~DdeServer() { Stop(); }

// Without XDG_RUNTIME_DIR the socket goes into a folder per user under the temp directory. An
// empty result means no usable folder, and Start then returns false.
QString DdeServer::DefaultSocketPath()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return QString::fromLocal8Bit(runtime) + QLatin1Char('/') + QLatin1String(dde::kServerName);
    const QString folder = QDir::tempPath() + QStringLiteral("/skyvane-dde-%1").arg(::getuid());
    const QByteArray folderBytes = QFile::encodeName(folder);
    // A folder left by an earlier run is fine here, since the check below tests owner and mode in
    // either case.
    if (::mkdir(folderBytes.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    if (!IsPrivateFolder(folderBytes))
        return {};
    return folder + QLatin1Char('/') + QLatin1String(dde::kServerName);
}

bool DdeServer::Start()
{
    if (IsRunning() || socketPath_.isEmpty())
        return false;
    // The check timer is made only after the first listen succeeds, so a failed Start leaves no
    // retries running.
    if (!Listen())
        return false;
    listenerLost_ = false;
    listenCheck_ = new QTimer(this);
    connect(listenCheck_, &QTimer::timeout, this, &DdeServer::CheckListener);
    listenCheck_->start(listenCheckMs_);
    return true;
}

bool DdeServer::Listen()
{
    const QByteArray path = QFile::encodeName(socketPath_);
    switch (ProbeSocket(path)) {
    case SocketState::Absent:
        break;
    case SocketState::Stale:
        // A stale socket file must go first, because binding to an existing path fails.
        if (::unlink(path.constData()) != 0)
            return false;
        break;
    case SocketState::Live:
    case SocketState::NotASocket:
        return false; // never take over another server or someone's file
    }
    // A closed server removes its socket path when deleted: gone before
    // the new one listens there.
    delete server_;
    server_ = nullptr;
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    server->setListenBacklogSize(128);
    server->setMaxPendingConnections(128);
    if (!server->listen(socketPath_)) {
        delete server;
        return false;
    }
    // server_ is set only once listening works. After a failure it stays null, and the next
    // CheckListener tries again.
    server_ = server;
    connect(server_, &QLocalServer::newConnection, this, &DdeServer::OnNewConnection);
    return true;
}

void DdeServer::SetConnectTimeoutMs(int ms)
{
    connectTimeoutMs_ = ms;
    // Conversations still waiting for CONNECT get the full new time, counted from now; connected
    // ones have no deadline any more.
    for (const auto& [socket, conversation] : conversations_)
        if (!conversation->connected)
            conversation->connectDeadline->start(ms);
}

void DdeServer::SetListenCheckMs(int ms)
{
    listenCheckMs_ = ms;
    if (listenCheck_)
        listenCheck_->start(ms);
}

bool DdeServer::IsListening() const { return server_ && server_->isListening(); }

int DdeServer::PendingRequests() const { return runner_->Pending(); }

void DdeServer::CheckListener()
{
    // Qt's server closes itself (and removes its socket) when accept fails,
    // without a signal: the server must not stay silently deaf.
    if (!IsRunning() || IsListening())
        return;
    // One warning per outage: the flag stays set while retries fail and clears when Listen
    // succeeds, so a later outage is reported again.
    if (!listenerLost_) {
        listenerLost_ = true;
        ReportWarning(LoadStringText(IDS_DDE_START_FAILED));
    }
    if (Listen())
        listenerLost_ = false;
}

void DdeServer::Stop()
{
    // The timer goes first, so that nothing reopens the listener during the shutdown.
    delete listenCheck_;
    listenCheck_ = nullptr;
    if (server_) {
        server_->close();
        delete server_;
        server_ = nullptr;
    }
    // DropConversation erases the entry it is given, so the loop takes the first one until the map
    // is empty.
    while (!conversations_.empty())
        DropConversation(conversations_.begin()->first);
}

void DdeServer::OnNewConnection()
{
    // One newConnection signal may stand for several waiting sockets, so the queue is emptied each
    // time.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (conversations_.size() >= kMaxConversations) {
            // Every conversation holds a descriptor: past the cap, the
            // newcomer is closed rather than the process running out.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The conversation outlives the listener: one that closed itself is
        // replaced, and its children with it.
        socket->setParent(this);
        auto conversation = std::make_unique<Conversation>();
        conversation->socket = socket;
        // A later socket can be allocated at the address of a deleted one; the serial tells the
        // two apart when a pass answer comes back late.
        conversation->serial = ++nextSerial_;
        // A peer that never says CONNECT holds no descriptor for long.
        conversation->connectDeadline = new QTimer(socket);
        conversation->connectDeadline->setSingleShot(true);
        connect(conversation->connectDeadline, &QTimer::timeout, this, [this, socket] {
            const auto found = conversations_.find(socket);
            if (found != conversations_.end() && !found->second->connected)
                DropConversation(socket);
        });
        conversation->connectDeadline->start(connectTimeoutMs_);
        conversations_[socket] = std::move(conversation);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { OnDisconnected(socket); });
        // Bytes that came in before readyRead was connected would raise no signal of their own, so
        // they are read here.
        if (socket->bytesAvailable() > 0)
            OnReadyRead(socket);
    }
}

// Reads in blocks of up to 4096 bytes and looks the conversation up again for each block, since
// handling the one before may have removed it.
void DdeServer::OnReadyRead(QLocalSocket* socket)
{
    char buffer[4096];
    while (socket->bytesAvailable() > 0) {
        const auto found = conversations_.find(socket);
        if (found == conversations_.end())
            return;
        Conversation& conversation = *found->second;
        const qint64 received = socket->read(buffer, sizeof buffer);
        if (received <= 0)
            return;
        // The callback only notes that the conversation must go. Removing it inside Feed would
        // destroy the reader that is still running.
        bool ended = false;
        bool flooded = false;
        conversation.reader.Feed(std::string_view(buffer, static_cast<size_t>(received)),
                                 [&](std::string_view line, bool tooLong) {
                                     // While a pass is being searched, lines are queued so that
                                     // replies keep the order of the requests. A line that finds
                                     // kMaxHeldLines already waiting ends the conversation.
                                     if (conversation.awaiting) {
                                         flooded = conversation.held.size() >= kMaxHeldLines;
                                         if (!flooded)
                                             conversation.held.emplace_back(line, tooLong);
                                         return !flooded;
                                     }
                                     ended = !HandleLine(conversation, line, tooLong);
                                     return !ended;
                                 });
        if (flooded) {
            DropConversation(socket);
            return;
        }
        if (ended) {
            EndConversation(socket);
            return;
        }
        // A peer that sends without reading gets no unbounded backlog.
        if (socket->bytesToWrite() > kMaxUnsentBytes) {
            DropConversation(socket);
            return;
        }
    }
}

void DdeServer::Reply(Conversation& conversation, const std::string& line)
{
    const std::string bytes = line + "\n";
    conversation.socket->write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// Handles one line and writes its reply. False means the conversation must end, which happens only
// for a refused CONNECT; other errors answer NOTPROCESSED and keep it open.
bool DdeServer::HandleLine(Conversation& c, std::string_view line, bool tooLong)
{
    // A line that was too long becomes an empty transaction of kind Unknown and is answered with
    // NOTPROCESSED.
    const dde::Transaction t = tooLong ? dde::Transaction{} : dde::ParseLine(line);
    const bool refraction = refraction_ ? refraction_() : false;
    if (!c.connected) {
        if (t.kind != dde::Transaction::Connect) {
            // The connect deadline keeps running here, so sending other lines does not win a peer
            // more time.
            Reply(c, "NOTPROCESSED");
            return true;
        }
        const uint32_t number = dde::ReadTopicNumber(t.item);
        Satellite* satellite = nullptr;
        if (number == 0 || !catalog_.Lookup(number, satellite) || !satellite || satellite->IsDeleted()) {
            Reply(c, "REFUSED");
            return false;
        }
        c.instance = new SatelliteInstance(satellite, nullptr);
        c.connected = true;
        c.connectDeadline->stop();
        Reply(c, "OK");
        return true;
    }
    switch (t.kind) {
    case dde::Transaction::AdviseStart:
        // There is one timer per conversation and the item is not looked at. A second ADVISE START
        // restarts the interval instead of adding a stream, and the first push comes one interval
        // after the OK.
        if (!c.advise) {
            c.advise = new QTimer(c.socket);
            QLocalSocket* socket = c.socket;
            connect(c.advise, &QTimer::timeout, this, [this, socket] { AdviseTick(socket); });
        }
        c.advise->start(adviseMs_);
        Reply(c, "OK");
        return true;
    case dde::Transaction::AdviseStop:
        // Stopping without a running advise is no error and also answers OK.
        if (c.advise)
            c.advise->stop();
        Reply(c, "OK");
        return true;
    case dde::Transaction::Poke: {
        double longitude = 0, latitude = 0, altitude = 0;
        if (t.item != "OBSPOS" || !dde::ParseObserverPosition(t.data, longitude, latitude, altitude)) {
            Reply(c, "NOTPROCESSED");
            return true;
        }
        // The new position counts from the next push or pass request on; the satellite stays the
        // same.
        c.observer.SetLongitudeDeg(longitude);
        c.observer.SetLatitudeDeg(latitude);
        c.observer.SetAltitude(altitude);
        Reply(c, "OK");
        return true;
    }
    case dde::Transaction::Request:
        if (t.item != "AOSLOS") {
            Reply(c, "NOTPROCESSED");
            return true;
        }
        RequestPass(c, refraction);
        return true;
    case dde::Transaction::Connect:
    case dde::Transaction::Unknown:
        break;
    }
    Reply(c, "NOTPROCESSED");
    return true;
}

namespace {

// The REQUEST AOSLOS reply for the pass at now; any thread.
std::string PassReply(SatelliteInstance& instance, Satellite& satellite, const GeodeticPosition& observer, double now,
                      bool refraction)
{
    CachedPassInformation cached;
    if (!instance.GetOrFindPass(satellite, observer, now, refraction, nullptr, nullptr, cached))
        return "NOTPROCESSED";
    return "OK " + dde::FormatAosLos(cached.pass);
}

} // namespace

void DdeServer::RequestPass(Conversation& c, bool refraction)
{
    // This reference and the one to the instance go into the task, so both objects outlive a
    // conversation that ends during the search.
    const CSharedPtr<Satellite> satellite(c.instance ? c.instance->GetSatellite() : nullptr);
    if (!satellite) {
        Reply(c, "NOTPROCESSED");
        return;
    }
    const double now = CurrentJulianDate();
    // Cached or searched, the pass comes from the pool: whether a search is
    // needed is the engine's decision, and this thread never waits for one.
    c.awaiting = true;
    const CSharedPtr<SatelliteInstance> instance = c.instance;
    // The task gets copies and never touches the Conversation, which this thread may delete at any
    // time.
    const GeodeticPosition observer = c.observer;
    QLocalSocket* socket = c.socket;
    const uint64_t serial = c.serial;
    runner_->Run<std::string>(
        [instance, satellite, observer, now, refraction] {
            return PassReply(*instance, *satellite, observer, now, refraction);
        },
        [this, socket, serial](std::string reply) { AnswerRequest(socket, serial, reply); });
}

void DdeServer::AnswerRequest(QLocalSocket* socket, uint64_t serial, const std::string& reply)
{
    // The answer is dropped when the socket has no entry, or when the entry belongs to a newer
    // conversation with another serial.
    const auto found = conversations_.find(socket);
    if (found == conversations_.end() || found->second->serial != serial)
        return; // the peer left meanwhile
    Conversation& c = *found->second;
    // The reply goes out before the held lines are handled, which keeps the order in which the
    // peer asked.
    c.awaiting = false;
    Reply(c, reply);
    if (!HandleHeldLines(socket))
        return;
    if (socket->bytesToWrite() > kMaxUnsentBytes)
        DropConversation(socket);
}

// Works off the queue until it is empty or a line starts another search. With REQUEST AOSLOS and
// then POKE held, the POKE waits for that second answer. False means the conversation is gone.
bool DdeServer::HandleHeldLines(QLocalSocket* socket)
{
    for (;;) {
        const auto found = conversations_.find(socket);
        if (found == conversations_.end())
            return false;
        Conversation& c = *found->second;
        if (c.awaiting || c.held.empty())
            return true;
        // The line is moved out before pop_front, because HandleLine gets a view of its text.
        const auto [line, tooLong] = std::move(c.held.front());
        c.held.pop_front();
        if (!HandleLine(c, line, tooLong)) {
            EndConversation(socket);
            return false;
        }
    }
}

// Only the first failure is reported, of whatever kind: the timers fire again and again, and a
// lasting fault would otherwise repeat the warning at each tick.
void DdeServer::ReportAdviseFailure(int textId)
{
    if (adviseFailureReported_)
        return;
    adviseFailureReported_ = true;
    ReportWarning(LoadStringText(textId));
}

// Sends one push for the current time and the observer set last. A tick that fails sends nothing
// and leaves the timer running, so pushes resume once the values can be computed again.
void DdeServer::AdviseTick(QLocalSocket* socket)
{
    const auto found = conversations_.find(socket);
    if (found == conversations_.end()) {
        ReportAdviseFailure(IDS_ADVISE_FAILED_LOOKUP);
        return;
    }
    Conversation& c = *found->second;
    Satellite* satellite = c.instance ? c.instance->GetSatellite() : nullptr;
    if (!satellite) {
        ReportAdviseFailure(IDS_ADVISE_FAILED_INSTANCE);
        return;
    }
    const double now = CurrentJulianDate();
    const bool refraction = refraction_ ? refraction_() : false;
    double elevation = 0, azimuth = 0;
    if (!satellite->GetLookAngles(now, c.observer, elevation, azimuth, refraction)) {
        ReportAdviseFailure(IDS_ADVISE_FAILED_SATELLITE);
        return;
    }
    RangeInformation range;
    if (!satellite->GetRangeRate(now, c.observer, range)) {
        ReportAdviseFailure(IDS_ADVISE_FAILED_RANGE);
        return;
    }
    // A peer that does not read gets no backlog: the next push is newer.
    if (socket->bytesToWrite() > kMaxUnsentPushBytes)
        return;
    Reply(c, "ADVISE DATA " + dde::FormatData(satellite->GetName(), azimuth, elevation, range.rangeRateKmPerSec));
}

void DdeServer::OnDisconnected(QLocalSocket* socket) { EndConversation(socket); }

// Takes the conversation out of the map and cuts the socket's signals to this server, so closing
// the socket can't call back into the handlers. Null means it was removed already, which makes
// ending or dropping twice harmless.
std::unique_ptr<DdeServer::Conversation> DdeServer::TakeConversation(QLocalSocket* socket)
{
    const auto found = conversations_.find(socket);
    if (found == conversations_.end())
        return nullptr;
    std::unique_ptr<Conversation> conversation = std::move(found->second);
    conversations_.erase(found);
    if (conversation->advise)
        conversation->advise->stop();
    conversation->instance = nullptr;
    socket->disconnect(this);
    return conversation;
}

// The gentle end: unsent replies are still written, and the socket deletes itself once
// disconnected.
void DdeServer::EndConversation(QLocalSocket* socket)
{
    if (!TakeConversation(socket))
        return;
    // A refused peer still reads its REFUSED before the end.
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    socket->disconnectFromServer();
    // An already closed socket may send no further disconnected signal, so it is deleted here.
    // Otherwise a peer that doesn't read has 5 seconds before the abort; the timer lapses if the
    // socket is deleted sooner.
    if (socket->state() == QLocalSocket::UnconnectedState)
        socket->deleteLater();
    else
        QTimer::singleShot(5000, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
}

// The hard end, for peers that flood, don't read or never connect, and for shutdown: abort throws
// unsent bytes away.
void DdeServer::DropConversation(QLocalSocket* socket)
{
    if (!TakeConversation(socket))
        return;
    socket->abort();
    socket->deleteLater();
}

void InstallDdeServer(StartupServices& services)
{
    static std::unique_ptr<DdeServer> server;
    services.startDdeServer = [] {
        CSkyvaneApp* app = CSkyvaneApp::Instance();
        if (!app)
            return false;
        // Assigning destroys any earlier server, which stops it and frees the socket path before
        // Start probes it. The lambda holds app as a plain pointer, so the server must be stopped
        // before the application object goes.
        server = std::make_unique<DdeServer>(app->Satellites(), [app] { return app->GetRefractionCorrection(); });
        if (!server->Start()) {
            server.reset();
            return false;
        }
        return true;
    };
    services.stopDdeServer = [] { server.reset(); };
}
