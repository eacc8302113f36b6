#pragma once
// One client of the TCP command server: its login state, the text received
// but not yet terminated, the outbound queue with its limit, the identifier
// it logged in with and its counts. The Connections dialog owns it through
// its row in the client list; everything runs on the user-interface thread.
//
// Receiving: one receive (up to 4095 bytes) per turn of the event loop, the
// rest on the next turn, so that the replies to a burst go out while it is
// handled and the limit of the queue only ever hits a peer that does not read.
//
// Sending: the replies of each receive are handed to the system before the
// next receive; Qt keeps what the system does not take, and a send "would
// block" when the socket still holds more than kWriteBacklogBytes unsent;
// the message then waits in the queue (under the queue limit) and
// bytesWritten drains it in order.
//
// Commands are answered in the order they came: while one waits for a view's
// pass search or a document's opening (answered later), or while the login
// answer before them is held back (repeated failures from the address), the
// lines after it wait too. None is dropped: from kMaxHeldCommands waiting
// lines on, the connection's bytes are left unread (the system's buffers
// then hold the client back), and reading goes on once they are under it.
// The held lines run only while no reply waits in the queue, so that a
// burst of them, answered at once when what held them ends, goes out as the
// socket takes it: a client that reads gets every reply, whatever the queue
// limit, which only ever drops replies of a client that does not read.

#include "app/remote/RemoteProtocol.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <string>

class Connections;
class QHostInfo;
class QTcpSocket;

class CClientSocket final : public QObject {
    Q_OBJECT
public:
    enum LoginState { kUninitialised = 0, kAwaitingVerification = 1, kActive = 2, kClosing = 3 };
    static constexpr qint64 kWriteBacklogBytes = 64 * 1024;
    static constexpr int kDefaultQueueLimit = 10000;
    // How long a closed client's last reply may take to go out.
    static constexpr int kCloseGraceMs = 5000;
    static constexpr size_t kMaxHeldCommands = 10000;
    // What Qt reads ahead of the commands from the system: a connection
    // whose lines are not read stays within it.
    static constexpr qint64 kReadBufferBytes = 64 * 1024;

    // Takes the accepted socket (made its child). serial: the client's
    // number in UWM_CLIENT_CLOSED.
    CClientSocket(Connections& owner, QTcpSocket* socket, uint64_t serial);
    ~CClientSocket() override;
    CClientSocket(const CClientSocket&) = delete;
    CClientSocket& operator=(const CClientSocket&) = delete;

    // Keep-alive on, the peer's name looked up once; false when the socket
    // cannot be set up (error code out).
    bool Prepare(int& errorCode, QString& errorText);
    // "100 Login:"; true when it went out (state 1 from then on).
    bool SendLoginPrompt();
    bool CheckLogin(const std::string& answer);
    void OnCommandLine(const std::string& line);
    bool HandleQueueCommand(const std::string& arguments);
    // Bytes sent, 0 while closing, -1 when queued or failed.
    int SendOrQueue(const std::string& text);

    // "address [port]", then "host [port]" once the look-up answered; false
    // and empty when the peer address cannot be read.
    bool GetPeerDisplayName(QString& name) const;
    QString GetStateText() const;

    // Closes at once without a reply (the list removed the row).
    void Close();
    // Starts the time the client has to log in, counted from now.
    void StartLoginTimer(int ms);

    uint64_t Serial() const { return serial_; }
    int State() const { return state_; }
    const std::string& Identifier() const { return identifier_; }
    int IncomingCount() const { return incoming_; }
    int OutgoingCount() const { return outgoing_; }
    int QueueLimit() const { return queueLimit_; }
    size_t QueuedCount() const { return queue_.size(); }
    // The most messages the queue ever held (tests, diagnostics).
    size_t MaxQueuedCount() const { return maxQueued_; }
    // Lines received and waiting for an earlier one's answer.
    size_t HeldCount() const { return heldCommands_.size(); }
    size_t PendingBytes() const { return reader_.PendingBytes(); }
    // Null once closed.
    QTcpSocket* Socket() const { return socket_; }

    bool removedFromList = false;

private:
    void OnReceive();
    void OnSend();
    void OnClose();
    void OnSocketError();
    void OnLoginTimeout();
    void HandleMessage(std::string message, bool& keepGoing);
    // The reply of the running command; then the commands held meanwhile.
    void FinishCommand(bool ok, const std::string& keyword, const std::string& arguments, const std::string& reply);
    void RunHeldCommands();
    // Enough lines wait: the next receive waits until they are under
    // kMaxHeldCommands.
    bool HoldsInput() const { return heldCommands_.size() >= kMaxHeldCommands; }
    // Goes on reading what the system holds once the held lines are few
    // enough.
    void ResumeReceiving();
    // The login answer, checked now; false when the connection ends.
    bool HandleLoginAnswer(const std::string& answer);
    // The peer's address as the failed-login record knows it.
    QString PeerAddressKey() const;
    bool WriteMessage(const std::string& text);
    void Refresh();

    Connections& owner_;
    QTcpSocket* socket_;
    uint64_t serial_;
    int state_ = kUninitialised;
    std::deque<std::string> queue_;
    size_t maxQueued_ = 0;
    std::string identifier_;
    remote::NulMessageReader reader_;
    mutable QString displayName_;
    QString lookedUpName_;
    int queueLimit_ = kDefaultQueueLimit;
    int incoming_ = 0;
    int outgoing_ = 0;
    QTimer loginTimer_;
    bool answerHeld_ = false;      // a login answer waits out its address's delay
    bool refusedForLimit_ = false; // a right answer with no place left
    bool commandRunning_ = false;  // its reply comes later
    bool runningHeld_ = false;     // RunHeldCommands is on the stack
    bool receiveQueued_ = false;   // the next receive waits for its turn
    std::deque<std::string> heldCommands_;
};
