/*
 * Serves HTTP/1.1 by hand over plain sockets or TLS, so that a test can see what a client sends
 * and choose what it gets back. One thread accepts connections and gives each a worker, which
 * reads requests in turn. A GET for the telemetry path becomes an event stream that the worker
 * keeps feeding; other requests are recorded as commands and answered. Tests and workers share the
 * request lists and stream states under one mutex, and a condition variable wakes the waiting
 * side. Stop() must have joined the threads before the members go, which the destructor ensures.
 */
#include "FakeMeosUnit.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <stdexcept>

namespace meostest {
namespace {

// The plug-in takes the environment's proxy settings; the fake unit on
// 127.0.0.1 must be reached directly whatever the environment says. Set
// before main, while no thread runs.
const bool kDirectToLoopback = [] {
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    // The value has no use of its own; the constant gives the lambda a place to run during static
    // initialisation.
    return true;
}();

// Reads and writes over a socket or a TLS session on it.
class Channel {
public:
    // Borrows both handles, which Serve() releases; a null ssl means plain HTTP.
    Channel(int fd, SSL* ssl) : fd_(fd), ssl_(ssl) {}

    // Waits up to `ms` for something to read; then reads. 0: nothing yet;
    // -1: closed or failed.
    long ReadSome(char* buffer, std::size_t size, int ms)
    {
        // OpenSSL may hold decrypted bytes that poll() cannot see because the socket is already
        // empty. Waiting then would delay data that is already here.
        if (!(ssl_ && SSL_pending(ssl_) > 0)) {
            pollfd p{fd_, POLLIN, 0};
            const int ready = ::poll(&p, 1, ms);
            if (ready == 0)
                return 0;
            if (ready < 0)
                return -1;
        }
        if (ssl_) {
            const int n = SSL_read(ssl_, buffer, static_cast<int>(size));
            if (n > 0)
                return n;
            const int error = SSL_get_error(ssl_, n);
            // WANT_READ means that no application data has come out yet, so the caller may try
            // again; other errors, a closed session included, end the connection.
            return error == SSL_ERROR_WANT_READ ? 0 : -1;
        }
        const ssize_t n = ::recv(fd_, buffer, size, 0);
        // recv() returns 0 when the peer has closed; this becomes -1 because 0 means "nothing yet"
        // to the callers.
        return n > 0 ? n : -1;
    }
    bool Write(const std::string& data)
    {
        // Loops because either call may take just part of the data. TLS pieces are capped at 1
        // MiB, which keeps the length within an int.
        std::size_t sent = 0;
        while (sent < data.size()) {
            long n;
            if (ssl_)
                n = SSL_write(ssl_, data.data() + sent, static_cast<int>(std::min<std::size_t>(data.size() - sent, 1 << 20)));
            else
                n = ::send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

private:
    int fd_;
    SSL* ssl_;
};

std::string Lower(std::string text)
{
    // Taking the character as unsigned keeps negative values away from tolower(), where they are
    // undefined.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Parses the head of a request (up to the empty line).
bool ParseHead(const std::string& head, UnitRequest& request)
{
    const std::size_t lineEnd = head.find("\r\n");
    const std::string first = head.substr(0, lineEnd);
    // The first and last space enclose the target: in "GET /telemetry/json HTTP/1.1" they are at 3
    // and 19, which leaves the 15 characters of the path. A line with fewer than two spaces is
    // refused.
    const std::size_t a = first.find(' ');
    const std::size_t b = first.rfind(' ');
    if (a == std::string::npos || b == a)
        return false;
    request.method = first.substr(0, a);
    request.target = first.substr(a + 1, b - a - 1);
    std::size_t pos = lineEnd + 2;
    while (pos < head.size()) {
        const std::size_t end = head.find("\r\n", pos);
        // The head is passed without its closing empty line, so the last header has no line end
        // and runs to the end of the string.
        const std::string line = head.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            // Lower-case names make the lookup independent of the client's spelling; a repeated
            // header keeps its last value.
            request.headers[Lower(line.substr(0, colon))] = value;
        }
        if (end == std::string::npos)
            break;
        pos = end + 2;
    }
    return true;
}

} // namespace

FakeMeosUnit::FakeMeosUnit(SSL_CTX* tls, std::uint16_t port) : tls_(tls)
{
    ::signal(SIGPIPE, SIG_IGN); // OpenSSL writes to sockets the client closed
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0)
        throw std::runtime_error("socket");
    // Lets a fixed port be bound again soon after an earlier unit on it has closed.
    const int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listenFd_, 16) != 0)
        throw std::runtime_error("bind");
    // With port 0 the system picks a free port, and getsockname() is what reveals it.
    socklen_t length = sizeof address;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Started last, when the socket is listening and port_ is set; clients can connect as soon as
    // the constructor returns.
    acceptThread_ = std::thread([this] { AcceptLoop(); });
}

FakeMeosUnit::~FakeMeosUnit()
{
    // Workers create their sessions from tls_, so the context is released after they have been
    // joined.
    Stop();
    if (tls_)
        SSL_CTX_free(tls_);
}

void FakeMeosUnit::Stop()
{
    // Only the first call does the work, so the destructor may follow an explicit Stop().
    if (stopping_.exchange(true))
        return;
    {
        // shutdown() wakes workers blocked on their sockets but leaves the closing to them. A
        // worker removes and closes its socket under this same lock, so the numbers in the list
        // are still valid here.
        std::lock_guard lock(mutex_);
        for (int fd : openFds_)
            ::shutdown(fd, SHUT_RDWR);
        changed_.notify_all();
    }
    // Joined before the workers are collected: once the accept loop has ended, no new worker can
    // be added.
    if (acceptThread_.joinable())
        acceptThread_.join();
    ::close(listenFd_);
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(mutex_);
        // Taken out under the lock but joined without it, because a worker needs mutex_ to finish.
        workers.swap(workers_);
    }
    for (std::thread& worker : workers)
        worker.join();
}

void FakeMeosUnit::AcceptLoop()
{
    while (!stopping_.load()) {
        pollfd p{listenFd_, POLLIN, 0};
        // Waits 50 ms at most, so that stopping_ is checked regularly even when no client comes.
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        const int connection = ++connections_;
        // The flag is checked again under the lock to close a gap with Stop(): either the socket
        // is listed before Stop() goes through the list, or the flag is seen here and the socket
        // closed at once.
        std::lock_guard lock(mutex_);
        if (stopping_.load()) {
            ::close(fd);
            break;
        }
        openFds_.push_back(fd);
        workers_.emplace_back([this, fd, connection] { Serve(fd, connection); });
    }
}

void FakeMeosUnit::Serve(int fd, int connection)
{
    SSL* ssl = nullptr;
    bool ok = true;
    if (tls_) {
        ssl = SSL_new(tls_);
        SSL_set_fd(ssl, fd);
        ok = SSL_accept(ssl) == 1; // a client that refuses the certificate ends here
    }
    Channel channel(fd, ssl);
    // Bytes read beyond the current request stay here for the next one on the same connection.
    std::string buffer;
    char chunk[65536];
    while (ok && !stopping_.load()) {
        // One request: its head, then a body of Content-Length bytes.
        std::size_t headEnd;
        while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
            const long n = channel.ReadSome(chunk, sizeof chunk, 50);
            // A quiet client gives 0 after 50 ms: nothing is appended, and the loop goes round
            // with another look at stopping_.
            if (n < 0 || stopping_.load()) {
                ok = false;
                break;
            }
            buffer.append(chunk, static_cast<std::size_t>(n));
        }
        if (!ok)
            break;
        UnitRequest request;
        if (!ParseHead(buffer.substr(0, headEnd), request))
            break;
        request.connection = connection;
        buffer.erase(0, headEnd + 4);
        // Without a Content-Length the body is taken as empty.
        std::size_t length = 0;
        if (auto found = request.headers.find("content-length"); found != request.headers.end())
            length = std::stoul(found->second);
        while (buffer.size() < length) {
            const long n = channel.ReadSome(chunk, sizeof chunk, 50);
            if (n < 0 || stopping_.load()) {
                ok = false;
                break;
            }
            buffer.append(chunk, static_cast<std::size_t>(n));
        }
        if (!ok)
            break;
        request.body = buffer.substr(0, length);
        buffer.erase(0, length);

        // rfind() from position 0 is a prefix test, so a target with a query string matches too.
        if (request.method == "GET" && request.target.rfind("/telemetry/json", 0) == 0) {
            // Shared with streamStates_, so gone can still be read after this worker has ended.
            auto state = std::make_shared<StreamState>();
            std::string opening;
            {
                std::lock_guard lock(mutex_);
                // Recorded before the answer goes out, so WaitForStreams() may return while the
                // headers are still on their way. Bytes passed to Send() by then wait in outgoing
                // and follow the opening.
                streams_.push_back(request);
                all_.push_back(request);
                streamStates_.push_back(state);
                opening = opening_;
                changed_.notify_all();
            }
            ok = channel.Write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\n"
                               "Connection: close\r\n\r\n" +
                               opening);
            // Pass on what the test sends until it closes the stream or the client goes.
            while (ok && !stopping_.load()) {
                std::string out;
                bool close = false;
                {
                    std::unique_lock lock(mutex_);
                    // Wakes for Send(), CloseStream() or Stop(), and otherwise after 20 ms, so
                    // that the read below can notice a client that has left.
                    changed_.wait_for(lock, std::chrono::milliseconds(20),
                                      [&] { return !state->outgoing.empty() || state->close || stopping_.load(); });
                    // Bytes and close flag are taken together and the bytes written first, so what
                    // was sent before CloseStream() still goes out.
                    out.swap(state->outgoing);
                    close = state->close;
                }
                if (!out.empty() && !channel.Write(out))
                    break;
                if (close)
                    break;
                const long n = channel.ReadSome(chunk, sizeof chunk, 0);
                if (n < 0)
                    break; // the client went
            }
            // Reached when the client left, but also when the test closed the stream or the unit
            // is stopping.
            std::lock_guard lock(mutex_);
            state->gone = true;
            changed_.notify_all();
            break;
        }

        CommandReply reply;
        CommandHandler handler;
        {
            std::lock_guard lock(mutex_);
            commands_.push_back(request);
            all_.push_back(request);
            // Copied so that it runs without the lock; a handler may then call the unit's own
            // methods, such as Commands(), without a deadlock.
            handler = handler_;
            changed_.notify_all();
        }
        if (handler)
            reply = handler(request);
        if (reply.mode == CommandReply::Mode::Reset) {
            // A linger time of zero makes close() send a reset instead of an orderly end. The TLS
            // session is freed without its closing notice for the same reason, and the null
            // pointer skips the normal shutdown below.
            const linger abort{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
            if (ssl) {
                SSL_free(ssl);
                ssl = nullptr;
            }
            break;
        }
        if (reply.mode == CommandReply::Mode::Stall) {
            // Never answer; wait for the client to give up or the unit to stop.
            while (!stopping_.load() && channel.ReadSome(chunk, sizeof chunk, 50) >= 0) {
            }
            break;
        }
        ok = channel.Write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                           std::to_string(reply.body.size()) + "\r\n\r\n" + reply.body);
    }
    if (ssl) {
        SSL_shutdown(ssl);
        SSL_free(ssl);
    }
    // Removing the entry and closing the socket under one lock keeps Stop() from shutting down a
    // number that the system has already given to another socket.
    std::lock_guard lock(mutex_);
    openFds_.erase(std::remove(openFds_.begin(), openFds_.end(), fd), openFds_.end());
    ::close(fd);
}

void FakeMeosUnit::SetCommandHandler(CommandHandler handler)
{
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

std::vector<UnitRequest> FakeMeosUnit::Commands() const
{
    std::lock_guard lock(mutex_);
    // A copy, since workers may add requests as soon as the lock is released.
    return commands_;
}

bool FakeMeosUnit::WaitForCommands(std::size_t count, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(mutex_);
    // Counts from the unit's creation, not from the last call, and returns at once if the number
    // is already reached; after the limit the result is false.
    return changed_.wait_for(lock, limit, [&] { return commands_.size() >= count; });
}

void FakeMeosUnit::SetStreamOpening(std::string bytes)
{
    std::lock_guard lock(mutex_);
    // Serve() copies this when a stream opens, so a change affects later streams only.
    opening_ = std::move(bytes);
}

std::vector<UnitRequest> FakeMeosUnit::Streams() const
{
    std::lock_guard lock(mutex_);
    return streams_;
}

bool FakeMeosUnit::WaitForStreams(std::size_t count, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return streams_.size() >= count; });
}

void FakeMeosUnit::Send(const std::string& bytes)
{
    std::lock_guard lock(mutex_);
    // The stream's worker does the writing; before the first stream has opened, the bytes are
    // dropped.
    if (!streamStates_.empty())
        streamStates_.back()->outgoing += bytes;
    changed_.notify_all();
}

void FakeMeosUnit::CloseStream()
{
    std::lock_guard lock(mutex_);
    if (!streamStates_.empty())
        streamStates_.back()->close = true;
    changed_.notify_all();
}

bool FakeMeosUnit::WaitForStreamGone(std::size_t index, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(mutex_);
    // A stream that has not opened yet counts as not gone, so the wait goes on.
    return changed_.wait_for(lock, limit,
                             [&] { return index < streamStates_.size() && streamStates_[index]->gone; });
}

std::vector<UnitRequest> FakeMeosUnit::AllRequests() const
{
    std::lock_guard lock(mutex_);
    return all_;
}

std::uint16_t RefusingPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd); // bound but never listening: nothing answers there now
    return ntohs(address.sin_port);
}

} // namespace meostest
