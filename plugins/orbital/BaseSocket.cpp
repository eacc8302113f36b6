/*
 * Carries framed messages between the owner and a TCP peer without blocking the loop thread in
 * connect, send or receive. OpenConnection goes straight to StartConnect for a numeric address, or
 * through LookupHost and OnHostLookedUp for a name; the first writable event then settles the
 * attempt in OnWritable. Outgoing text is framed and passed to SendBytes, which writes at once or
 * leaves the frame in the queue for Drain. Incoming bytes go from OnReadable through the collector
 * to the owner. After a change of state or queue, UpdateWatch derives the watched events from
 * both.
 */
#include "plugins/orbital/BaseSocket.h"

#include "plugins/common/JsonWriter.h"
#include "plugins/common/PluginClock.h"
#include "plugins/common/PluginStrings.h"

#include "model/core/Numbers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Reads per readiness notification are bounded, so a peer that floods the
// connection cannot hold the loop thread.
constexpr std::size_t kReadChunkBytes = 16 * 1024;
// Sixteen chunks of 16 KiB make at most 262144 bytes per notification; what remains stays in the
// socket's receive buffer.
constexpr int kReadChunksPerNotification = 16;

// 100 ns units since 1601-01-01 UTC.
std::int64_t FileTimeNow()
{
    // Distance between the 1601 and 1970 epochs in 100 ns units. A microsecond is ten such units,
    // so one second after the Unix epoch gives 116444736010000000.
    constexpr std::int64_t kUnixEpochTicks = 116444736000000000;
    const auto sinceUnix = std::chrono::duration_cast<std::chrono::microseconds>(PluginUtcNow().time_since_epoch());
    return kUnixEpochTicks + sinceUnix.count() * 10;
}

// Tries IPv4, then IPv6. inet_pton parses text without a name lookup, so this cannot block; false
// means the host has to be resolved as a name.
bool NumericAddress(const std::string& host, std::uint16_t port, OrbitalAddress& address)
{
    address = {};
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address.storage);
    if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        address.length = sizeof(sockaddr_in);
        return true;
    }
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address.storage);
    if (inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        address.length = sizeof(sockaddr_in6);
        return true;
    }
    return false;
}

// Writes the port in network byte order into the field that fits the address family. An address of
// another family is left as it is.
void SetPort(OrbitalAddress& address, std::uint16_t port)
{
    if (address.storage.ss_family == AF_INET)
        reinterpret_cast<sockaddr_in*>(&address.storage)->sin_port = htons(port);
    else if (address.storage.ss_family == AF_INET6)
        reinterpret_cast<sockaddr_in6*>(&address.storage)->sin6_port = htons(port);
}

// POSIX allows the two codes to differ, so both are tested.
bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

// Makes one send, repeated only when a signal interrupts it, and may take fewer bytes than asked.
// The error is copied out at once, before a later call can change errno.
ssize_t SendSome(int fd, const char* bytes, std::size_t length, int& error)
{
    ssize_t n;
    do {
        // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE,
        // which by default ends the whole host process.
        n = send(fd, bytes, length, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    error = n < 0 ? errno : 0;
    return n;
}

} // namespace

CBaseSocket::CBaseSocket(BaseSocketOwner& owner, OrbitalLoop& loop) : owner_(owner), loop_(loop) {}

// Closing calls into the loop, so the loop must outlive this object.
CBaseSocket::~CBaseSocket() { CloseConnection(); }

// Uses the stored host and port, which OpenConnection sets before any attempt can fail.
std::string CBaseSocket::ConnectFailedText(int code) const
{
    return StrFormat(PluginStringText(IDS_ORBITAL_CONNECT_FAILED), host_.c_str(), static_cast<int>(port_), code);
}

bool CBaseSocket::OpenConnection(const std::string& host, std::uint16_t port, std::string& message)
{
    message.clear();
    CloseConnection();
    host_ = host;
    port_ = port;
    if (host.empty() || port == 0)
        return false;

    OrbitalAddress address;
    if (NumericAddress(host, port, address)) {
        // A failure at this point goes back to the caller in the message and not through
        // ReportError; the state stays None from the close above.
        if (const int code = StartConnect(address)) {
            message = ConnectFailedText(code);
            return false;
        }
        return true;
    }
    // A name: looked up without blocking the loop thread; a failure arrives
    // like a failed connect.
    {
        std::lock_guard lock(queueMutex_);
        state_ = State::Resolving;
    }
    // The new ticket identifies this lookup; OnHostLookedUp ignores an answer that carries an
    // older one.
    loop_.LookupHost(host, ++lookupTicket_);
    return true;
}

// Starts the connect and leaves its outcome to OnWritable. A non-zero result means no descriptor
// was kept and the state is unchanged.
int CBaseSocket::StartConnect(const OrbitalAddress& address)
{
    const int fd = socket(address.storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return errno;
    // EINPROGRESS is the normal answer of a non-blocking connect. After EINTR the attempt also
    // goes on in the background, so neither counts as a failure.
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address.storage), address.length) < 0 && errno != EINPROGRESS &&
        errno != EINTR) {
        // Saved first because close may overwrite errno.
        const int code = errno;
        close(fd);
        return code;
    }
    // Also an immediate success waits for writability: one path for the outcome.
    {
        std::lock_guard lock(queueMutex_);
        fd_ = fd;
        state_ = State::Connecting;
    }
    UpdateWatch();
    return 0;
}

void CBaseSocket::OnHostLookedUp(std::uint64_t ticket, const std::vector<OrbitalAddress>& addresses)
{
    // The answer may arrive after a close or a newer OpenConnection; acting on it would connect to
    // a host that is no longer wanted.
    if (ticket != lookupTicket_ || GetState() != State::Resolving)
        return;
    if (addresses.empty()) {
        ConnectFailed(kHostNotFoundCode);
        return;
    }
    // Only the first address is tried. The port comes from the OpenConnection call, since the
    // lookup was given just the name.
    OrbitalAddress address = addresses.front();
    SetPort(address, port_);
    if (const int code = StartConnect(address))
        ConnectFailed(code);
}

void CBaseSocket::CloseConnection()
{
    // Makes the answer of a lookup still under way stale.
    ++lookupTicket_;
    // Forget the descriptor in the loop before it is closed and can be reused.
    loop_.WatchSocket(-1, false, false);
    std::lock_guard lock(queueMutex_);
    queue_.clear();
    if (fd_ >= 0) {
        shutdown(fd_, SHUT_RDWR);
        close(fd_);
        fd_ = -1;
    }
    state_ = State::None;
}

// Ends in Failed, not None, so SendBytes can still queue frames. The owner is called after the
// lock is released, because it may call back into this object.
void CBaseSocket::ConnectFailed(int code)
{
    loop_.WatchSocket(-1, false, false);
    {
        std::lock_guard lock(queueMutex_);
        if (fd_ >= 0) {
            close(fd_);
            fd_ = -1;
        }
        state_ = State::Failed;
    }
    // The same failure every minute is reported once an hour; another host,
    // port or code at once.
    const std::string key = StrFormat("%s%d%d", host_.c_str(), static_cast<int>(port_), code);
    const std::int64_t now = FileTimeNow();
    // The comparison is strict and the constant is one unit short of an hour, so a repeat is
    // reported from exactly 36000000000 units after the last report.
    if (key != lastReportKey_ || lastReportTicks_ + kReportRepeatTicks < now) {
        lastReportKey_ = key;
        lastReportTicks_ = now;
        owner_.ReportError(ConnectFailedText(code));
    }
}

void CBaseSocket::PeerClosed()
{
    // Closed before the owner hears of it, so the owner finds state None and may open a new
    // connection from the callback.
    CloseConnection();
    owner_.OnConnectionClosed();
}

bool CBaseSocket::SendJson(const JsonObjectWriter& object, bool queueIfBlocked)
{
    return SendText(object.Text(), queueIfBlocked);
}

bool CBaseSocket::SendText(std::string_view text, bool queueIfBlocked)
{
    // Saves building a frame that cannot be sent. The state may change right after this check, so
    // SendBytes tests it again under its lock.
    if (GetState() == State::None)
        return false;
    const std::string frame = OrbitalFrame(text);
    return SendBytes(frame.data(), frame.size(), queueIfBlocked);
}

// The caller holds the queue lock. With 21 frames and the first partly sent, the second is erased;
// 20 remain and the order is kept.
void CBaseSocket::AppendToQueue(const char* bytes, std::size_t length)
{
    queue_.push_back(Packet{std::string(bytes, length), 0});
    while (queue_.size() > kMaxQueuedFrames) {
        // The oldest whole frame goes; a frame partly on the wire must finish.
        auto oldest = queue_.begin();
        if (oldest->sent > 0)
            ++oldest;
        queue_.erase(oldest);
    }
}

bool CBaseSocket::SendBytes(const char* bytes, std::size_t length, bool queueIfBlocked)
{
    if (!bytes || length == 0)
        return false;
    bool watch = false;
    {
        std::lock_guard lock(queueMutex_);
        if (state_ == State::None)
            return false;
        // Sending now would overtake the waiting frames. No watch update is needed: one was
        // requested when the queue first filled, or the connect outcome will bring one.
        if (!queue_.empty()) {
            if (!queueIfBlocked)
                return false;
            AppendToQueue(bytes, length);
            return true;
        }
        if (state_ == State::Connected) {
            int error = 0;
            const ssize_t sent = SendSome(fd_, bytes, length, error);
            if (sent >= 0 && static_cast<std::size_t>(sent) == length)
                return true;
            // Applies even without queueIfBlocked. If 30 of 100 bytes were taken, the packet keeps
            // all 100 with sent at 30, and Drain continues from byte 30.
            if (sent >= 0) {
                // Part of the frame is on the wire: the rest goes before
                // anything else, or the peer would see a broken frame.
                queue_.push_back(Packet{std::string(bytes, length), static_cast<std::size_t>(sent)});
                watch = true;
            } else if (!WouldBlock(error) && error != ENOTCONN) {
                return false;
            }
        }
        if (!watch) {
            // Would block, or not connected yet.
            if (!queueIfBlocked)
                return true;
            AppendToQueue(bytes, length);
            // Before the connection stands, OnWritable drains the queue anyway once the connect
            // succeeds, so only a connected socket needs the extra watch.
            watch = state_ == State::Connected;
        }
    }
    // Done after the lock is released, because UpdateWatch takes the same non-recursive mutex.
    if (watch)
        RequestWatchUpdate();
    return true;
}

void CBaseSocket::Drain()
{
    std::lock_guard lock(queueMutex_);
    while (!queue_.empty() && state_ == State::Connected) {
        Packet& head = queue_.front();
        int error = 0;
        const ssize_t sent = SendSome(fd_, head.bytes.data() + head.sent, head.bytes.size() - head.sent, error);
        if (sent < 0) {
            // Would block: wait for the next notification. Any other error:
            // the frame is dropped and draining waits as well, so a broken
            // connection is never retried without end.
            if (!WouldBlock(error))
                queue_.pop_front();
            return;
        }
        // A short write means the socket's buffer is full; the position is kept and the rest waits
        // for the next writable event.
        head.sent += static_cast<std::size_t>(sent);
        if (head.sent < head.bytes.size())
            return;
        queue_.pop_front();
    }
}

void CBaseSocket::OnWritable()
{
    const State state = GetState();
    if (state == State::Connecting) {
        int error = 0;
        {
            std::lock_guard lock(queueMutex_);
            socklen_t size = sizeof error;
            if (fd_ < 0)
                return;
            // Writability only says that the attempt has ended; SO_ERROR tells how, with 0 for
            // success.
            if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) < 0)
                error = errno;
        }
        if (error == EINPROGRESS || error == EALREADY)
            return;
        if (error != 0) {
            ConnectFailed(error);
            return;
        }
        {
            std::lock_guard lock(queueMutex_);
            // Must come before Drain, which sends nothing in any other state.
            state_ = State::Connected;
        }
        // What waited for the connection leaves first, oldest first.
        Drain();
        // Turns on reading, and keeps writing watched only if Drain left frames behind.
        UpdateWatch();
        owner_.OnConnected();
        return;
    }
    if (state == State::Connected) {
        Drain();
        UpdateWatch();
    }
}

void CBaseSocket::OnReadable()
{
    char chunk[kReadChunkBytes];
    for (int round = 0; round < kReadChunksPerNotification; ++round) {
        ssize_t n = 0;
        int error = 0;
        {
            // Taken anew each round and released before the owner is called, so OnMessage may send
            // or close. After a close the next round stops here.
            std::lock_guard lock(queueMutex_);
            if (state_ != State::Connected || fd_ < 0)
                return;
            do {
                n = recv(fd_, chunk, sizeof chunk, 0);
            } while (n < 0 && errno == EINTR);
            error = n < 0 ? errno : 0;
        }
        if (n > 0) {
            collector_.Feed(std::string_view(chunk, static_cast<std::size_t>(n)),
                            [this](std::string_view frame) { owner_.OnMessage(frame.data(), frame.size()); });
            continue;
        }
        if (n < 0 && WouldBlock(error))
            return;
        // End of stream, or the connection was reset.
        PeerClosed();
        return;
    }
}

void CBaseSocket::UpdateWatch()
{
    int fd = -1;
    bool read = false;
    bool write = false;
    {
        std::lock_guard lock(queueMutex_);
        fd = fd_;
        read = state_ == State::Connected;
        // A connected socket with free buffer space is writable nearly all the time, so watching
        // it with an empty queue would wake the loop without pause.
        write = state_ == State::Connecting || (state_ == State::Connected && !queue_.empty());
    }
    loop_.WatchSocket(fd, read, write);
}

void CBaseSocket::RequestWatchUpdate()
{
    if (loop_.OnLoopThread())
        UpdateWatch();
    else
        loop_.Post([this] { UpdateWatch(); });
}

CBaseSocket::State CBaseSocket::GetState() const
{
    std::lock_guard lock(queueMutex_);
    return state_;
}

std::size_t CBaseSocket::QueuedFrames() const
{
    std::lock_guard lock(queueMutex_);
    return queue_.size();
}
