#pragma once
// A thin IPv4 UDP socket for one SNTP exchange. Failures leave a Windows
// Sockets error number (SocketErrors.h) in LastError(), the number the client
// knows, and the reason in this system's words in LastReason(); the socket is
// closed when the wrapper goes.
//
// Thread safety: one thread at a time.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <netinet/in.h>
#include <string>

// Turns a host name into an IPv4 address: 0, or a Windows Sockets error number
// (11001 when the name does not resolve). Tests replace it so that no test
// asks DNS.
using HostResolver = std::function<int(const std::string& hostName, in_addr& address)>;

// The system's resolver: getaddrinfo for IPv4, first address.
int ResolveHostIpv4(const std::string& hostName, in_addr& address);

// A wait as a failure text names it: 5000 -> "5 s", 250 -> "0.25 s".
std::string SecondsText(int milliseconds);

class SntpSocket {
public:
    SntpSocket() = default;
    SntpSocket(const SntpSocket&) = delete;
    SntpSocket& operator=(const SntpSocket&) = delete;
    ~SntpSocket() { Close(); }

    // An IPv4 datagram socket; true when it is valid.
    bool Create();
    // A dotted IPv4 address is used as it is; any other text goes to
    // `resolver`. Then the socket's default peer is set to the address and port.
    bool Connect(const std::string& host, std::uint16_t port, const HostResolver& resolver);
    // One send of the whole buffer.
    bool Send(const std::uint8_t* bytes, std::size_t length);
    // Waits until a datagram is readable or `milliseconds` pass (10060 then).
    bool WaitReadable(int milliseconds);
    // One receive into `capacity` bytes; `count` gets the datagram's whole length.
    // An empty datagram gives 10054, one longer than `capacity` 10040 (its
    // first `capacity` bytes are in the buffer all the same).
    bool Receive(std::uint8_t* buffer, std::size_t capacity, std::size_t& count);
    void Close();

    bool IsOpen() const { return fd_ >= 0; }
    int LastError() const { return lastError_; }
    // The failure as the system words it ("connection refused"), or a short
    // text of this wrapper's own for what it detects itself.
    const std::string& LastReason() const { return lastReason_; }

private:
    bool Fail(int socketError, std::string reason);
    bool FailWithErrno(int errnoValue);

    int fd_ = -1;
    int lastError_ = 0;
    std::string lastReason_;
};
