/*
 * Carries one request and one reply over an IPv4 UDP socket, with a time limit on the wait. The
 * calls go in the order Create, Connect, Send, WaitReadable, Receive; without an open socket,
 * those after Create fail with the number for EBADF. Each failure goes through Fail, which stores
 * number and reason together, and a later success does not clear them, so they mean something only
 * right after a call returned false.
 */
#include "timeserver/SntpSocket.h"

#include "timeserver/SocketErrors.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <utility>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

std::string SecondsText(int milliseconds)
{
    char text[32];
    // %g drops trailing zeros, so whole seconds show no decimal point. A negative wait reads as "0
    // s", matching how WaitReadable treats it.
    std::snprintf(text, sizeof text, "%g s", (milliseconds < 0 ? 0 : milliseconds) / 1000.0);
    return text;
}

int ResolveHostIpv4(const std::string& hostName, in_addr& address)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps getaddrinfo from listing each address once for every type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const int status = getaddrinfo(hostName.c_str(), nullptr, &hints, &found);
    // errno has a meaning only for EAI_SYSTEM and must be read before another call changes it.
    if (status != 0)
        return sockerr::FromAddrInfoError(status, errno);
    // Stands when the list holds no usable IPv4 entry.
    int result = sockerr::kNoData;
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET && entry->ai_addr) {
            address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr;
            result = 0;
            break;
        }
    }
    freeaddrinfo(found);
    return result;
}

bool SntpSocket::Fail(int socketError, std::string reason)
{
    lastError_ = socketError;
    lastReason_ = std::move(reason);
    return false;
}

bool SntpSocket::FailWithErrno(int errnoValue)
{
    return Fail(sockerr::FromErrno(errnoValue), sockerr::ErrnoText(errnoValue));
}

bool SntpSocket::Create()
{
    // Lets Create be called again without leaking the descriptor of the earlier socket.
    Close();
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return FailWithErrno(errno);
    return true;
}

bool SntpSocket::Connect(const std::string& host, std::uint16_t port, const HostResolver& resolver)
{
    if (fd_ < 0)
        return FailWithErrno(EBADF);
    in_addr address{};
    // A name with a 0 byte would be cut short by the resolver: it names no host.
    if (host.find('\0') != std::string::npos)
        return Fail(sockerr::kHostNotFound, sockerr::ResolutionText(sockerr::kHostNotFound));
    // A dotted address is filled in here and never reaches the resolver; an empty resolver makes
    // any other name fail as not found.
    if (inet_pton(AF_INET, host.c_str(), &address) != 1) {
        const int status = resolver ? resolver(host, address) : sockerr::kHostNotFound;
        if (status != 0) {
            const std::string text = sockerr::ResolutionText(status);
            return Fail(status, text.empty() ? "the name could not be resolved" : text);
        }
    }
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr = address;
    // On a datagram socket this sends nothing: it sets the peer for send, lets only that peer's
    // datagrams in and has ICMP errors reported on later calls.
    if (connect(fd_, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0)
        return FailWithErrno(errno);
    return true;
}

bool SntpSocket::Send(const std::uint8_t* bytes, std::size_t length)
{
    if (fd_ < 0)
        return FailWithErrno(EBADF);
    ssize_t sent;
    do
        sent = send(fd_, bytes, length, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    if (sent < 0)
        return FailWithErrno(errno);
    return true;
}

bool SntpSocket::WaitReadable(int milliseconds)
{
    if (fd_ < 0)
        return FailWithErrno(EBADF);
    using SteadyClock = std::chrono::steady_clock;
    // The end is fixed once on a steady clock, so a signal cannot lengthen the wait: of 5000 ms
    // interrupted after 1200, the next poll gets 3800.
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(milliseconds < 0 ? 0 : milliseconds);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
        pollfd entry{fd_, POLLIN, 0};
        const int ready = poll(&entry, 1, left > 0 ? static_cast<int>(left) : 0);
        if (ready > 0)
            return true;  // readable, or an error that the receive reports
        if (ready == 0)
            return Fail(sockerr::kTimedOut, "no reply within " + SecondsText(milliseconds));
        if (errno != EINTR)
            return FailWithErrno(errno);
    }
}

bool SntpSocket::Receive(std::uint8_t* buffer, std::size_t capacity, std::size_t& count)
{
    count = 0;
    if (fd_ < 0)
        return FailWithErrno(EBADF);
    ssize_t received;
    // MSG_TRUNC returns the datagram's real length: 60 bytes sent to a buffer of 48 give a count
    // of 60. MSG_DONTWAIT keeps the call from blocking when poll reported a datagram that the
    // kernel then dropped.
    do
        received = recv(fd_, buffer, capacity, MSG_TRUNC | MSG_DONTWAIT);
    while (received < 0 && errno == EINTR);
    if (received < 0)
        return FailWithErrno(errno);
    count = static_cast<std::size_t>(received);
    if (received == 0)
        return Fail(sockerr::kConnectionReset, "the server sent an empty reply");
    if (count > capacity)
        return Fail(sockerr::kMessageSize, "the reply was longer than " + std::to_string(capacity) + " bytes");
    return true;
}

void SntpSocket::Close()
{
    if (fd_ >= 0) {
        close(fd_);
        // Makes a second Close do nothing, as when the destructor follows an explicit call.
        fd_ = -1;
    }
}
