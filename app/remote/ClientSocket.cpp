#include "app/remote/ClientSocket.h"

#include "ui/AppMessages.h"
#include "ui/PrivateMessages.h"
#include "app/remote/Connections.h"
#include "app/remote/RemoteCommands.h"
#include "model/core/Report.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"

#include <QHostAddress>
#include <QPointer>
#include <QHostInfo>
#include <QTcpSocket>

#include <utility>

namespace {

std::string Utf8(const QString& text) { return text.toStdString(); }

QString WithoutLineBreaks(QString text)
{
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

} // namespace

CClientSocket::CClientSocket(Connections& owner, QTcpSocket* socket, uint64_t serial)
    : owner_(owner), socket_(socket), serial_(serial)
{
    socket_->setParent(this);
    loginTimer_.setSingleShot(true);
    connect(&loginTimer_, &QTimer::timeout, this, &CClientSocket::OnLoginTimeout);
}

CClientSocket::~CClientSocket()
{
    state_ = kUninitialised;
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
    }
}

bool CClientSocket::Prepare(int& errorCode, QString& errorText)
{
    if (socket_->state() != QAbstractSocket::ConnectedState) {
        errorCode = static_cast<int>(socket_->error());
        errorText = socket_->errorString();
        return false;
    }
    connect(socket_, &QTcpSocket::readyRead, this, &CClientSocket::OnReceive);
    connect(socket_, &QTcpSocket::bytesWritten, this, &CClientSocket::OnSend);
    connect(socket_, &QTcpSocket::disconnected, this, &CClientSocket::OnClose);
    connect(socket_, &QTcpSocket::errorOccurred, this, &CClientSocket::OnSocketError);
    // No debug option: Linux refuses it without CAP_NET_ADMIN.
    socket_->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    socket_->setReadBufferSize(kReadBufferBytes);
    // The user-interface thread never waits for a name server: the answer
    // replaces the address in the display name when it comes.
    const QHostAddress peer = socket_->peerAddress();
    if (!peer.isNull())
        QHostInfo::lookupHost(peer.toString(), this, [this](const QHostInfo& info) {
            if (info.error() != QHostInfo::NoError || info.hostName().isEmpty() || state_ == kClosing)
                return;
            lookedUpName_ = info.hostName();
            displayName_.clear();
            Refresh();
        });
    return true;
}

bool CClientSocket::GetPeerDisplayName(QString& name) const
{
    if (displayName_.isEmpty()) {
        if (!socket_) {
            name.clear();
            return false;
        }
        const QHostAddress peer = socket_->peerAddress();
        if (peer.isNull()) {
            name.clear();
            return false;
        }
        QString host = lookedUpName_;
        if (host.isEmpty()) {
            // An IPv4 peer of a dual-stack listener shows as IPv4.
            bool isV4 = false;
            const quint32 v4 = peer.toIPv4Address(&isV4);
            host = isV4 ? QHostAddress(v4).toString() : peer.toString();
        }
        displayName_ = QStringLiteral("%1 [%2]").arg(host).arg(socket_->peerPort());
    }
    name = displayName_;
    return true;
}

QString CClientSocket::GetStateText() const
{
    switch (state_) {
    case kUninitialised:
        return QString::fromUtf8(LoadStringText(IDS_CLIENT_UNINITIALISED));
    case kAwaitingVerification:
        return QString::fromUtf8(LoadStringText(IDS_CLIENT_AWAITING));
    case kActive:
        return QString::fromUtf8(LoadStringText(IDS_CLIENT_ACTIVE));
    default:
        return {};
    }
}

void CClientSocket::StartLoginTimer(int ms) { loginTimer_.start(ms); }

void CClientSocket::OnLoginTimeout()
{
    if (state_ == kUninitialised || state_ == kAwaitingVerification)
        owner_.ClientList().RemoveClient(this);
}

void CClientSocket::Close()
{
    loginTimer_.stop();
    state_ = kUninitialised;
    queue_.clear();
    if (!socket_)
        return;
    QString name;
    GetPeerDisplayName(name); // kept for the row's last look
    // The socket outlives this object until what was written (a login
    // reply) has gone out, then ends; a peer that never reads it is cut off.
    QTcpSocket* socket = std::exchange(socket_, nullptr);
    socket->disconnect(this);
    socket->setParent(nullptr);
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    socket->disconnectFromHost();
    if (socket->state() == QAbstractSocket::UnconnectedState) {
        socket->deleteLater();
        return;
    }
    QTimer::singleShot(kCloseGraceMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
}

void CClientSocket::Refresh() { owner_.ClientList().RefreshClient(this); }

bool CClientSocket::WriteMessage(const std::string& text)
{
    // Text on the wire is UTF-8 with its terminating NUL.
    std::string bytes = text;
    bytes.push_back('\0');
    return socket_->write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

int CClientSocket::SendOrQueue(const std::string& text)
{
    if (state_ == kClosing || !socket_)
        return 0;
    if (queue_.empty() && socket_->bytesToWrite() <= kWriteBacklogBytes) {
        if (!WriteMessage(text))
            return -1; // dropped
        ++outgoing_;
        Refresh();
        return static_cast<int>(text.size() + 1);
    }
    if (queueLimit_ >= 0 && queue_.size() > static_cast<size_t>(queueLimit_))
        queue_.pop_front();
    queue_.push_back(text);
    maxQueued_ = std::max(maxQueued_, queue_.size());
    return -1;
}

void CClientSocket::OnSend()
{
    while (socket_ && !queue_.empty() && socket_->bytesToWrite() <= kWriteBacklogBytes) {
        // Taken off first: a failing write can end the connection (and
        // empty the queue) before it returns.
        const std::string message = std::move(queue_.front());
        queue_.pop_front();
        if (!WriteMessage(message)) {
            const int code = static_cast<int>(socket_->error());
            ReportWarning(FormatStringId(IDS_CONNECTION_SOCKET_CLOSED, code, code));
            queue_.clear();
            socket_->disconnectFromHost();
            return;
        }
        ++outgoing_;
        Refresh();
    }
    // The held lines' replies went out: the next ones may follow.
    if (socket_ && queue_.empty() && !commandRunning_ && !runningHeld_ && !heldCommands_.empty())
        RunHeldCommands();
}

bool CClientSocket::SendLoginPrompt()
{
    const int sent = SendOrQueue("100 Login:");
    if (sent <= 0) {
        if (sent < 0)
            ReportError(LoadStringText(IDS_LOGIN_PROMPT_FAILED));
        queue_.clear();
        return false;
    }
    state_ = kAwaitingVerification;
    return true;
}

bool CClientSocket::CheckLogin(const std::string& answer)
{
    QString name;
    GetPeerDisplayName(name);
    const std::string peer = Utf8(name);
    std::string user, password, identifier = identifier_;
    owner_.GetCredentials(user, password);
    const remote::LoginResult result = remote::CheckLoginAnswer(answer, user, password, identifier);
    identifier_ = identifier;
    int logId = 0;
    switch (result) {
    case remote::LoginResult::InvalidResponse:
        logId = IDS_LOGIN_INVALID_RESPONSE;
        break;
    case remote::LoginResult::BlankIdentifier:
        logId = IDS_LOGIN_BLANK_IDENTIFIER;
        break;
    case remote::LoginResult::NotConfigured:
        return false;
    case remote::LoginResult::BadUser:
        logId = IDS_LOGIN_BAD_USER;
        break;
    case remote::LoginResult::BadPassword:
        logId = IDS_LOGIN_BAD_PASSWORD;
        break;
    case remote::LoginResult::Accepted:
        logId = IDS_CONNECTION_ESTABLISHED;
        break;
    }
    if (result == remote::LoginResult::Accepted) {
        if (!owner_.HasRoomForLogin(name)) {
            refusedForLimit_ = true;
            return false;
        }
        ReportInformation(FormatStringId(logId, peer.c_str()));
        SendOrQueue(remote::LoginReply(result));
        state_ = kActive;
        loginTimer_.stop();
        return true;
    }
    SendOrQueue(remote::LoginReply(result));
    ReportInformation(FormatStringId(logId, peer.c_str()));
    return false;
}

bool CClientSocket::HandleQueueCommand(const std::string& arguments)
{
    const remote::QueueCommand command = remote::ParseQueueCommand(arguments);
    switch (command.kind) {
    case remote::QueueCommand::Clear:
        queue_.clear();
        return true;
    case remote::QueueCommand::Limit:
        queueLimit_ = command.limit;
        if (queueLimit_ >= 0)
            while (queue_.size() > static_cast<size_t>(queueLimit_))
                queue_.pop_front();
        return true;
    case remote::QueueCommand::Invalid:
        break;
    }
    return false;
}

void CClientSocket::OnCommandLine(const std::string& line)
{
    std::string keyword, arguments;
    if (line.empty() || !remote::SplitCommandLine(line, keyword, arguments))
        return;
    if (remote::EqualsNoCase(keyword, "QUEUE")) {
        const bool ok = HandleQueueCommand(arguments);
        SendOrQueue(remote::FormatReplyLine(ok, keyword, {}, arguments));
        return;
    }
    commandRunning_ = true;
    ExecuteRemoteCommandLater(owner_.CommandHost(), line,
                              [client = QPointer<CClientSocket>(this), keyword, arguments](bool ok,
                                                                                         const std::string& reply) {
                                  if (client)
                                      client->FinishCommand(ok, keyword, arguments, reply);
                              });
}

void CClientSocket::FinishCommand(bool ok, const std::string& keyword, const std::string& arguments,
                                  const std::string& reply)
{
    commandRunning_ = false;
    if (state_ != kActive)
        return;
    SendOrQueue(remote::FormatReplyLine(ok, keyword, reply, arguments));
    // An answer given at once comes back inside OnCommandLine: the loop that
    // called it goes on with the held commands.
    if (!runningHeld_)
        RunHeldCommands();
}

void CClientSocket::RunHeldCommands()
{
    runningHeld_ = true;
    // While replies wait in the queue the rest wait too: OnSend goes on
    // once the socket has taken them, so none is dropped.
    while (!commandRunning_ && state_ == kActive && !heldCommands_.empty() && queue_.empty()) {
        std::string line = std::move(heldCommands_.front());
        heldCommands_.pop_front();
        OnCommandLine(line);
    }
    runningHeld_ = false;
    ResumeReceiving();
}

void CClientSocket::ResumeReceiving()
{
    if (socket_ && !HoldsInput() && !receiveQueued_ && socket_->bytesAvailable() > 0) {
        receiveQueued_ = true;
        QMetaObject::invokeMethod(this, &CClientSocket::OnReceive, Qt::QueuedConnection);
    }
}

QString CClientSocket::PeerAddressKey() const
{
    if (!socket_)
        return {};
    const QHostAddress peer = socket_->peerAddress();
    bool isV4 = false;
    const quint32 v4 = peer.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : peer.toString();
}

bool CClientSocket::HandleLoginAnswer(const std::string& answer)
{
    const QString address = PeerAddressKey();
    if (CheckLogin(answer)) {
        Refresh();
        return true;
    }
    QString name;
    GetPeerDisplayName(name);
    if (!refusedForLimit_)
        owner_.NoteLoginFailure(address, name);
    // The client sees the reply, then the end of the connection.
    loginTimer_.stop();
    state_ = kUninitialised;
    PostPrivateMessage(&owner_, UWM_CLIENT_CLOSED, static_cast<WParam>(serial_));
    socket_->disconnectFromHost();
    return false;
}

void CClientSocket::HandleMessage(std::string message, bool& keepGoing)
{
    switch (state_) {
    case kAwaitingVerification: {
        if (answerHeld_) {
            // Commands sent right behind the held answer wait for it and
            // are answered after it, in order, when it logs in.
            heldCommands_.push_back(std::move(message));
            return;
        }
        // Repeated failures from one address slow every answer from there,
        // right or wrong, so that waiting tells a guesser nothing.
        const int delayMs = owner_.LoginAnswerDelayMs(PeerAddressKey());
        if (delayMs > 0) {
            answerHeld_ = true;
            QTimer::singleShot(delayMs, this, [this, answer = std::move(message)] {
                if (state_ != kAwaitingVerification || !socket_)
                    return;
                if (!HandleLoginAnswer(answer)) {
                    heldCommands_.clear();
                    return;
                }
                incoming_ += static_cast<int>(heldCommands_.size());
                Refresh();
                if (!commandRunning_ && !runningHeld_)
                    RunHeldCommands();
            });
            return;
        }
        keepGoing = HandleLoginAnswer(message);
        return;
    }
    case kActive:
        if (commandRunning_ || !heldCommands_.empty()) {
            heldCommands_.push_back(std::move(message));
        } else {
            OnCommandLine(message);
        }
        ++incoming_;
        Refresh();
        return;
    default:
        return; // states 0 and 3 discard what arrives
    }
}

void CClientSocket::OnReceive()
{
    receiveQueued_ = false;
    if (!socket_)
        return;
    // One receive per turn of the event loop: between two, the replies of
    // the last one go out and other clients and the window get their turn.
    if (!socket_->isOpen() || socket_->bytesAvailable() <= 0)
        return;
    // Left where they are (RunHeldCommands comes back for them): no line is
    // dropped, and the client's sends wait on the system's buffers.
    if (HoldsInput())
        return;
    char buffer[remote::kReceiveChunkBytes];
    const qint64 received = socket_->read(buffer, sizeof buffer);
    if (received > 0 && state_ != kUninitialised && state_ != kClosing) {
        bool keepGoing = true;
        reader_.Feed(std::string_view(buffer, static_cast<size_t>(received)), [&](std::string message) {
            HandleMessage(std::move(message), keepGoing);
            return keepGoing && state_ != kUninitialised && state_ != kClosing;
        });
        // The replies of this receive go out to the system now, before the
        // next one is handled.
        if (socket_ && socket_->isOpen())
            socket_->flush();
    }
    // More is waiting: no new notification comes for bytes already here.
    if (socket_ && socket_->bytesAvailable() > 0 && !receiveQueued_ && !HoldsInput()) {
        receiveQueued_ = true;
        QMetaObject::invokeMethod(this, &CClientSocket::OnReceive, Qt::QueuedConnection);
    }
}

void CClientSocket::OnSocketError()
{
    const QAbstractSocket::SocketError error = socket_->error();
    // A closing peer comes with its own notification.
    if (error == QAbstractSocket::RemoteHostClosedError || state_ == kClosing || state_ == kUninitialised)
        return;
    QString name;
    GetPeerDisplayName(name);
    const QString text = WithoutLineBreaks(socket_->errorString());
    const unsigned code = static_cast<unsigned>(error);
    if (text.isEmpty())
        ReportWarning(FormatStringId(IDS_CONNECTION_ERROR_CODE, identifier_.c_str(), Utf8(name).c_str(), code));
    else
        ReportWarning(FormatStringId(IDS_CONNECTION_ERROR_TEXT, identifier_.c_str(), Utf8(name).c_str(),
                                     Utf8(text).c_str(), code));
}

void CClientSocket::OnClose()
{
    const int previous = state_;
    state_ = kClosing;
    loginTimer_.stop();
    reader_.Clear();
    queue_.clear();
    if (previous == kUninitialised)
        return; // closed by us after a failed login: already on its way out
    QString name;
    GetPeerDisplayName(name);
    if (previous == kAwaitingVerification)
        ReportWarning(FormatStringId(IDS_CONNECT_REQUEST_FAILED, Utf8(name).c_str()));
    else if (previous == kActive)
        ReportInformation(FormatStringId(IDS_CONNECTION_CLOSED_BY_CLIENT, Utf8(name).c_str()));
    displayName_.clear();
    PostPrivateMessage(&owner_, UWM_CLIENT_CLOSED, static_cast<WParam>(serial_));
}
