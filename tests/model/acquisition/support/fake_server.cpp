/*
 * Serves HTTP/1.1 on the loopback address: one thread accepts connections and gives each its own
 * worker, which parses a request, records it, calls the handler and writes the answer, then goes
 * on to the next request. The recorded requests, open descriptors and worker list are shared under
 * mutex_. Waiting is done in 50 ms polls that recheck stopping_, while workers told to hang sleep
 * on stopped_ until Stop wakes them. Stop ends the accept thread before it joins the workers.
 */
#include "fake_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>

namespace gptest {
namespace {

// Reads and writes over a socket or a TLS session on it.
class Stream {
public:
    Stream(int fd, SSL* ssl) : fd_(fd), ssl_(ssl) {}
    // Folds a closed connection and an error into -1, so callers need to test only for a positive
    // count.
    long Read(char* buffer, size_t size)
    {
        if (ssl_) {
            const int n = SSL_read(ssl_, buffer, static_cast<int>(size));
            return n > 0 ? n : -1;
        }
        const ssize_t n = ::recv(fd_, buffer, size, 0);
        return n > 0 ? n : -1;
    }
    // A single send may take only part of the data, so the loop goes on from the first unsent
    // byte. Empty data counts as written.
    bool Write(const std::string& data)
    {
        size_t sent = 0;
        while (sent < data.size()) {
            long n;
            if (ssl_)
                n = SSL_write(ssl_, data.data() + sent, static_cast<int>(data.size() - sent));
            else
                n = ::send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }
    // Bytes already decrypted inside the TLS session no longer show on the socket, so a poll alone
    // could wait for data that is already here.
    bool Pending() const { return ssl_ && SSL_pending(ssl_) > 0; }

private:
    int fd_;
    SSL* ssl_;
};

const char* Reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

std::string Lower(std::string text)
{
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

FakeHttpServer::FakeHttpServer(Handler handler, SSL_CTX* tls, bool hangOnAccept)
    : handler_(std::move(handler)), tls_(tls), hangOnAccept_(hangOnAccept)
{
    // OpenSSL writes to a socket the client may have closed already.
    ::signal(SIGPIPE, SIG_IGN);
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0)
        throw std::runtime_error("socket");
    const int yes = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname below reads the chosen number back for
    // Port().
    address.sin_port = 0;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listenFd_, 16) != 0)
        throw std::runtime_error("bind/listen");
    socklen_t length = sizeof address;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Started last, because the loop uses the listening socket and the members right away.
    acceptThread_ = std::thread([this] { AcceptLoop(); });
}

FakeHttpServer::~FakeHttpServer()
{
    // The workers create their sessions from tls_, so they must have ended before the context is
    // freed.
    Stop();
    if (tls_)
        SSL_CTX_free(tls_);
}

void FakeHttpServer::Stop()
{
    {
        // Setting the flag under the mutex keeps a worker from missing the wake-up between testing
        // the flag and going to sleep. A second call finds the flag set and returns at once.
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        stopping_ = true;
    }
    stopped_.notify_all();
    // Only the accept thread adds to workers_, so once it has ended the list can be walked below
    // without the lock. The lock must be free during those joins, since finishing workers take it.
    if (acceptThread_.joinable())
        acceptThread_.join();
    {
        std::lock_guard lock(mutex_);
        // Shutting the sockets down wakes workers blocked in a read, a write or a TLS handshake;
        // the descriptors themselves are closed by the workers.
        for (const int fd : openFds_)
            ::shutdown(fd, SHUT_RDWR);
    }
    stopped_.notify_all();
    for (std::thread& worker : workers_)
        if (worker.joinable())
            worker.join();
    ::close(listenFd_);
}

std::vector<FakeRequest> FakeHttpServer::Requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

// True also when the peer has hung up, since poll reports that too; the read that follows then
// fails and ends the connection.
bool FakeHttpServer::WaitReadable(int fd) const
{
    while (!stopping_) {
        pollfd entry{fd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, 50);
        if (ready > 0)
            return true;
        if (ready < 0)
            return false;
    }
    return false;
}

void FakeHttpServer::AcceptLoop()
{
    while (!stopping_) {
        pollfd entry{listenFd_, POLLIN, 0};
        if (::poll(&entry, 1, 50) <= 0)
            continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ++connections_;
        // Held across both additions, so a worker that needs the mutex can't get ahead of its own
        // entry in the lists.
        std::lock_guard lock(mutex_);
        openFds_.push_back(fd);
        workers_.emplace_back([this, fd] { Serve(fd); });
    }
}

void FakeHttpServer::Serve(int fd)
{
    auto waitForStop = [this] {
        std::unique_lock lock(mutex_);
        stopped_.wait(lock, [this] { return stopping_.load(); });
    };
    if (hangOnAccept_) {
        waitForStop();
        ::close(fd);
        return;
    }
    SSL* ssl = nullptr;
    if (tls_) {
        ssl = SSL_new(tls_);
        SSL_set_fd(ssl, fd);
        // Waiting for the client's first bytes before the handshake lets Stop end a connection on
        // which nothing is ever sent.
        if (!WaitReadable(fd) || SSL_accept(ssl) != 1) {
            SSL_free(ssl);
            ::close(fd);
            return;
        }
    }
    Stream stream(fd, ssl);
    std::string buffer;
    char chunk[16384];
    // Appends what arrives next; false when the client closed or the server stops.
    auto readMore = [&] {
        if (!stream.Pending() && !WaitReadable(fd))
            return false;
        const long n = stream.Read(chunk, sizeof chunk);
        if (n <= 0)
            return false;
        buffer.append(chunk, static_cast<size_t>(n));
        return true;
    };
    bool open = true;
    while (open && !stopping_) {
        // One request: the head, then Content-Length bytes of body.
        size_t headEnd;
        // The buffer may already hold a whole request left from the previous read, so it is
        // searched before more is read.
        while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
            if (!readMore()) {
                open = false;
                break;
            }
        }
        if (!open)
            break;
        FakeRequest request;
        const std::string head = buffer.substr(0, headEnd);
        buffer.erase(0, headEnd + 4);
        size_t lineEnd = head.find("\r\n");
        const std::string requestLine = head.substr(0, lineEnd);
        const size_t space1 = requestLine.find(' ');
        const size_t space2 = requestLine.find(' ', space1 + 1);
        request.method = requestLine.substr(0, space1);
        // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the 2 characters from
        // position 4: "/a".
        request.target = requestLine.substr(space1 + 1, space2 - space1 - 1);
        while (lineEnd != std::string::npos) {
            const size_t start = lineEnd + 2;
            lineEnd = head.find("\r\n", start);
            const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
            const size_t colon = line.find(':');
            // lineEnd has already moved on, so skipping a line without a colon can't loop forever.
            if (colon == std::string::npos)
                continue;
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            // A header sent twice keeps its last value.
            request.headers[Lower(line.substr(0, colon))] = value;
        }
        // Without the header the body is taken as empty, and any bytes that follow count as the
        // next request.
        size_t contentLength = 0;
        if (request.headers.count("content-length"))
            contentLength = std::stoul(request.headers["content-length"]);
        while (buffer.size() < contentLength) {
            if (!readMore()) {
                open = false;
                break;
            }
        }
        if (!open)
            break;
        request.body = buffer.substr(0, contentLength);
        buffer.erase(0, contentLength);
        {
            // Recorded before the handler runs, so Requests() also shows requests that never get
            // an answer. The handler itself runs without this lock, and connections may call it at
            // the same time.
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
        }
        const FakeResponse response = handler_(request);
        if (response.mode == FakeResponse::Mode::Hang) {
            waitForStop();
            break;
        }
        std::string reply = "HTTP/1.1 " + std::to_string(response.status) + " " + Reason(response.status) + "\r\n";
        bool hasType = false;
        for (const auto& [name, value] : response.headers) {
            reply += name + ": " + value + "\r\n";
            hasType = hasType || Lower(name) == "content-type";
        }
        if (!hasType)
            reply += "Content-Type: text/plain\r\n";
        // In Truncate mode a 10-byte body is announced as 1010 bytes; the connection then closes
        // and the client is left 1000 bytes short.
        const size_t announced = response.body.size() + (response.mode == FakeResponse::Mode::Truncate ? 1000 : 0);
        reply += "Content-Length: " + std::to_string(announced) + "\r\n\r\n";
        reply += response.body;
        if (!stream.Write(reply) || response.mode == FakeResponse::Mode::Truncate)
            break;
    }
    if (ssl) {
        // Sends the TLS close notice, which needs the socket still open. SSL_free leaves the
        // descriptor open, as SSL_set_fd doesn't hand over its ownership.
        SSL_shutdown(ssl);
        SSL_free(ssl);
    }
    {
        std::lock_guard lock(mutex_);
        // Removed before the close, so Stop can't shut down this number after the system has
        // reused it.
        openFds_.erase(std::remove(openFds_.begin(), openFds_.end(), fd), openFds_.end());
    }
    ::close(fd);
}

} // namespace gptest
