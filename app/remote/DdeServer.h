#pragma once
// The conversation server SKYVANE_DDE_SERVER (items DATA and AOSLOS, poke
// OBSPOS) over a local socket: a QLocalServer of that name in
// $XDG_RUNTIME_DIR (or in a private folder of our own under the temporary
// folder), owner-only. One connection is one conversation with one
// satellite, in the line protocol of DdeProtocol.h; the look angles are
// pushed once a second while an advise loop runs. User-interface thread
// only: a REQUEST AOSLOS that needs a pass search runs it on a pool thread
// and answers when it is done; the lines the peer sends meanwhile wait and
// are answered after it, in order.

#include "app/remote/DdeProtocol.h"
#include "model/astro/GeodeticPosition.h"
#include "model/core/SmartPtr.h"
#include "model/instances/SatelliteInstance.h"

#include <QObject>
#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

class OffThreadRunner;
class QLocalServer;
class QLocalSocket;
class QTimer;
class SatelliteCatalog;

class DdeServer final : public QObject {
    Q_OBJECT
public:
    // refraction: the application's refraction setting, read at each use.
    DdeServer(SatelliteCatalog& catalog, std::function<bool()> refraction, QObject* parent = nullptr);
    ~DdeServer() override;

    // The socket path ($XDG_RUNTIME_DIR/SKYVANE_DDE_SERVER, else in a private
    // folder under the temporary folder); empty when no safe place exists.
    static QString DefaultSocketPath();
    // Another path (tests); before Start.
    void SetSocketPath(const QString& path) { socketPath_ = path; }
    QString SocketPath() const { return socketPath_; }
    // The advise period (1000 ms).
    void SetAdviseIntervalMs(int ms) { adviseMs_ = ms; }
    // The time a conversation has to CONNECT (5000 ms), from its accept; a
    // change applies to the conversations still waiting too, from now.
    void SetConnectTimeoutMs(int ms);
    // How often a listener that closed itself is noticed and restarted.
    void SetListenCheckMs(int ms);

    // Conversations at once; one more is closed at its accept.
    static constexpr size_t kMaxConversations = 128;
    // Replies a peer has not read yet; a conversation beyond it is closed.
    static constexpr qint64 kMaxUnsentBytes = 256 * 1024;
    // Position pushes stop while the peer holds this much unread.
    static constexpr qint64 kMaxUnsentPushBytes = 64 * 1024;
    // Lines held while a request is answered off this thread; a peer that
    // sends more meanwhile is closed.
    static constexpr size_t kMaxHeldLines = 4096;

    // False when no safe socket folder exists, another live server holds
    // the socket or listening fails; the caller reports 61368. A socket
    // left behind by a server that is gone is removed.
    bool Start();
    // Ends every conversation and removes the socket.
    void Stop();
    // Started and not stopped (its listener may be closed for a moment).
    bool IsRunning() const { return listenCheck_ != nullptr; }
    // False while the listener is closed (it closes itself when accept
    // fails, e.g. out of descriptors) until the next check reopens it.
    bool IsListening() const;
    size_t ConversationCount() const { return conversations_.size(); }
    // Requests whose answer is still being computed.
    int PendingRequests() const;

private:
    struct Conversation {
        QLocalSocket* socket = nullptr;
        CSharedPtr<SatelliteInstance> instance;
        GeodeticPosition observer;
        QTimer* advise = nullptr;
        QTimer* connectDeadline = nullptr;
        dde::LineReader reader;
        bool connected = false;
        uint64_t serial = 0; // tells a later conversation on a reused socket address apart
        // A request is being answered off this thread; lines wait in held.
        bool awaiting = false;
        std::deque<std::pair<std::string, bool>> held; // line, too long
    };

    void OnNewConnection();
    void OnReadyRead(QLocalSocket* socket);
    void OnDisconnected(QLocalSocket* socket);
    bool HandleLine(Conversation& conversation, std::string_view line, bool tooLong);
    // REQUEST AOSLOS: the cached pass or a search on the pool, answered by
    // AnswerRequest.
    void RequestPass(Conversation& conversation, bool refraction);
    void AnswerRequest(QLocalSocket* socket, uint64_t serial, const std::string& reply);
    // Handles the held lines until the next request goes off this thread;
    // false when the conversation ended.
    bool HandleHeldLines(QLocalSocket* socket);
    void Reply(Conversation& conversation, const std::string& line);
    void AdviseTick(QLocalSocket* socket);
    void ReportAdviseFailure(int textId);
    void EndConversation(QLocalSocket* socket);
    // Out of the list, its pushes stopped; null when it was not there.
    std::unique_ptr<Conversation> TakeConversation(QLocalSocket* socket);
    // Closed at once, nothing more sent.
    void DropConversation(QLocalSocket* socket);
    bool Listen();
    void CheckListener();

    SatelliteCatalog& catalog_;
    std::function<bool()> refraction_;
    QString socketPath_;
    int adviseMs_ = 1000;
    int connectTimeoutMs_ = 5000;
    int listenCheckMs_ = 1000;
    QLocalServer* server_ = nullptr;
    QTimer* listenCheck_ = nullptr;
    bool listenerLost_ = false;
    bool adviseFailureReported_ = false;
    std::map<QLocalSocket*, std::unique_ptr<Conversation>> conversations_;
    uint64_t nextSerial_ = 0;
    OffThreadRunner* runner_ = nullptr;
};

struct StartupServices;
// Installs the start and stop of the application's DDE server into the
// start-up services (the program does this before start-up).
void InstallDdeServer(StartupServices& services);
