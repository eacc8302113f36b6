#pragma once
// The measuring core of the time server: one SNTP exchange (RFC 4330) with a
// named server, the checks on its result, and the optional setting of the
// clock. `CSynch::Sync` reports exactly one event per call through a
// `SynchEvents` sink; the executable turns those into frames for its client.
//
// Thread safety: a CSynch serves one call at a time on one thread.

#include "platform/com/Hresult.h"
#include "timeserver/NtpTimestamp.h"
#include "timeserver/SntpSocket.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

class Clock;

inline constexpr std::uint16_t kSntpPort = 123;
inline constexpr int kSntpReceiveTimeoutMs = 5000;
inline constexpr std::size_t kSntpPacketSize = 48;
// Replies are received into this many bytes; a longer datagram is refused.
inline constexpr std::size_t kSntpReplyCapacity = 68;

// Codes of SyncFailed besides the Windows Sockets numbers and E_FAIL.
inline constexpr std::int32_t kSyncLossOfSynchronization = -1;
inline constexpr std::int32_t kSyncOffsetTooLarge = -2;
inline constexpr std::int32_t kSyncDelayTooLarge = -3;
// A sample whose round-trip delay is above this many seconds is not used:
// a reply held up on one leg moves the offset by up to half of it.
inline constexpr double kSyncDefaultMaximumDelaySeconds = 1.0;
// An offset must stay below this many seconds (absolute) to be used.
inline constexpr double kSyncMaximumOffsetSeconds = 10000000.0;

// The result of one exchange; all zero before it.
struct SntpReply {
    std::uint32_t leapIndicator = 0;  // top two bits of the reply's first byte
    std::uint32_t stratum = 0;        // the reply's second byte
    NtpTimestamp originateTime;       // T1: the server's copy of the request's transmit time
    NtpTimestamp receiveTime;         // T2: when the server received the request
    NtpTimestamp transmitTime;        // T3: when the server sent the reply
    NtpTimestamp destinationTime;     // T4: local UTC time when the reply became readable
    double delay = 0;                 // seconds: (T4 - T1) - (T3 - T2)
    double offset = 0;                // seconds: ((T2 - T1) + (T3 - T4)) / 2
};

// What one call reports; exactly one of these per `CSynch::Sync`.
class SynchEvents {
public:
    virtual ~SynchEvents() = default;
    // The clock was set from `reply`.
    virtual void SyncPassed(const SntpReply& reply) = 0;
    // The offset was measured; the clock was not to be set.
    virtual void SyncChecked(const SntpReply& reply) = 0;
    // `code`: a Windows Sockets number, kSyncLossOfSynchronization,
    // kSyncOffsetTooLarge or E_FAIL; `text` UTF-8.
    virtual void SyncFailed(std::int32_t code, const std::string& text) = 0;
};

// The 48-byte client request: 0x1B (leap indicator 0, version 3, mode 3), zeros,
// and the transmit time big-endian in bytes 40-47.
void BuildSntpRequest(const NtpTimestamp& transmitTime, std::uint8_t request[kSntpPacketSize]);

// RFC 4330 section 5: a datagram of at least 48 bytes answers the request when
// its mode is 4 (server), its version is not 0, its transmit timestamp is not 0
// and its originate timestamp equals the request's transmit timestamp. Others
// are discarded and the wait goes on.
bool IsReplyToRequest(const std::uint8_t* datagram, std::size_t length, const NtpTimestamp& requestTransmitTime);

// The offset and delay of RFC 4330 section 5 from the four timestamps.
void ComputeDelayAndOffset(SntpReply& reply);

// The text of a failed exchange, for the user: "Could not connect to
// time.nist.gov: connection refused (socket error 10054)". The reason is the
// system's text for the failure, or what the exchange itself found ("no
// reply within 5 s"); the number is the one the event carries.
std::string QueryFailureText(const std::string& server, int socketError, const std::string& reason);

class CSynch {
public:
    explicit CSynch(Clock& clock);

    // The program always uses port 123, 5000 ms and the system's resolver;
    // tests replace them.
    void SetPort(std::uint16_t port) { port_ = port; }
    void SetTimeoutMs(int milliseconds) { timeoutMs_ = milliseconds; }
    void SetResolver(HostResolver resolver) { resolver_ = std::move(resolver); }
    void SetMaximumDelaySeconds(double seconds) { maximumDelaySeconds_ = seconds; }
    std::uint16_t Port() const { return port_; }

    // One exchange with `server` (UTF-8 host name or dotted IPv4 address), then
    // exactly one event on `events`, in this order of checks:
    //   0. a name with a NUL in it names no host: SyncFailed(11001, "Invalid
    //      time server name.") without the name, before any exchange;
    //   1. the exchange failed: SyncFailed(error number,
    //      QueryFailureText(server, error number, the reason));
    //   2. stratum above 15 or 0 (kiss-o'-death), or leap indicator 3 (not
    //      synchronised): SyncFailed(-1, "Time server " + server +
    //      " reporting loss of synchronization");
    //   2a. round-trip delay above the maximum (1 s): SyncFailed(-3,
    //      "Round-trip delay to time server " + server + " too long (D s);
    //      the sample was not used");
    //   3. |offset| not below 10,000,000 s: SyncFailed(-2, "Time difference with
    //      server " + server + " too large. Please correct manually");
    //   4. `setTime` 0: SyncChecked; else the clock is set to now + offset:
    //      SyncPassed, or SyncFailed(E_FAIL, "Failed to set client time: " and
    //      the system's text).
    // Returns E_FAIL on every path; the outcome is in the event.
    HRESULT Sync(const std::string& server, std::int32_t setTime, SynchEvents& events);

    // One request and one valid reply; 0 or a Windows Sockets error number
    // (10060 when no valid reply came within the time-out, counted from the
    // request however many other datagrams arrive, 10054 for an empty datagram or
    // an unreachable port, 10055 for a reply shorter than 48 bytes, 10040 for
    // one longer than 68). The socket is closed before it returns.
    int QueryServer(const std::string& server, SntpReply& reply, std::uint16_t port);
    // Why the last QueryServer failed, in this system's words ("connection
    // refused", "no reply within 5 s"); empty after one that succeeded.
    const std::string& FailureReason() const { return failureReason_; }

private:
    int FailQuery(int error, std::string reason);
    int FailQueryAsSocket();

    Clock& clock_;
    SntpSocket socket_;
    int timeoutMs_ = kSntpReceiveTimeoutMs;
    std::uint16_t port_ = kSntpPort;
    HostResolver resolver_ = ResolveHostIpv4;
    double maximumDelaySeconds_ = kSyncDefaultMaximumDelaySeconds;
    std::string failureReason_;
};
