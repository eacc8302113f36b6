/*
 * Measures how far the local clock is from an SNTP server and, when asked, steps the clock by that
 * amount. Sync drives the work: QueryServer sends one request, waits for the datagram that echoes
 * its transmit time and fills the SntpReply, and Sync then puts the sample through its limits. A
 * failed exchange comes back as an error number, with its wording in failureReason_, which the
 * next QueryServer clears. The socket is opened and closed within each query, so only the settings
 * and that last reason carry over between calls.
 */
#include "timeserver/Synch.h"

#include "timeserver/Clock.h"
#include "timeserver/SocketErrors.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// Each timestamp takes 8 bytes, so the last one ends exactly at byte 48, the packet size.
constexpr std::size_t kOriginateOffset = 24;
constexpr std::size_t kReceiveOffset = 32;
constexpr std::size_t kTransmitOffset = 40;
constexpr std::uint8_t kModeServer = 4;
constexpr std::uint32_t kLeapNotSynchronised = 3;
constexpr std::uint32_t kHighestStratum = 15;

// The system's text for an errno value in English (the server may run without
// the user's locale), or null when it has none.
const char* SystemErrorText(int errnoValue) { return strerrordesc_np(errnoValue); }

}  // namespace

std::string QueryFailureText(const std::string& server, int socketError, const std::string& reason)
{
    // An empty reason still gives a whole sentence: "Could not connect to host: the exchange
    // failed (socket error 10060)".
    return "Could not connect to " + server + ": " + (reason.empty() ? "the exchange failed" : reason) +
           " (socket error " + std::to_string(socketError) + ")";
}

void BuildSntpRequest(const NtpTimestamp& transmitTime, std::uint8_t request[kSntpPacketSize])
{
    std::memset(request, 0, kSntpPacketSize);
    request[0] = 0x1B;
    // This value also identifies the request: the server returns it as the originate time, which
    // IsReplyToRequest compares.
    transmitTime.ToNetwork(request + kTransmitOffset);
}

bool IsReplyToRequest(const std::uint8_t* datagram, std::size_t length, const NtpTimestamp& requestTransmitTime)
{
    // Must come first, because the timestamps read below reach up to byte 47.
    if (length < kSntpPacketSize)
        return false;
    // Example: 0x24 is 00 100 100 in binary, so leap indicator 0, version 4, mode 4.
    const std::uint8_t version = (datagram[0] >> 3) & 0x07;
    const std::uint8_t mode = datagram[0] & 0x07;
    if (mode != kModeServer || version == 0)
        return false;
    if (NtpTimestamp::FromNetwork(datagram + kTransmitOffset).Value() == 0)
        return false;
    // A late answer to an earlier query echoes that query's transmit time and is refused here.
    return NtpTimestamp::FromNetwork(datagram + kOriginateOffset) == requestTransmitTime;
}

// Example: T1 = 100.0, T2 = 105.1, T3 = 105.2, T4 = 100.3 give delay 0.3 - 0.1 = 0.2 and offset
// (5.1 + 4.9) / 2 = 5.0. A positive offset means the local clock is behind.
void ComputeDelayAndOffset(SntpReply& reply)
{
    const NtpTimestamp& t1 = reply.originateTime;
    const NtpTimestamp& t2 = reply.receiveTime;
    const NtpTimestamp& t3 = reply.transmitTime;
    const NtpTimestamp& t4 = reply.destinationTime;
    // delay = (T4 - T1) - (T3 - T2)
    reply.delay = t4.SecondsSince(t1) - t3.SecondsSince(t2);
    // offset = ((T2 - T1) + (T3 - T4)) / 2
    reply.offset = (t2.SecondsSince(t1) + t3.SecondsSince(t4)) / 2.0;
}

CSynch::CSynch(Clock& clock) : clock_(clock) {}

int CSynch::FailQuery(int error, std::string reason)
{
    socket_.Close();
    failureReason_ = std::move(reason);
    return error;
}

int CSynch::FailQueryAsSocket()
{
    // Both values are fetched before FailQuery starts, so closing the socket there cannot change
    // them.
    return FailQuery(socket_.LastError(), socket_.LastReason());
}

int CSynch::QueryServer(const std::string& server, SntpReply& reply, std::uint16_t port)
{
    // Cleared first, so a failed query leaves no numbers from an earlier sample.
    reply = SntpReply{};
    failureReason_.clear();
    if (!socket_.Create())
        return FailQueryAsSocket();
    if (!socket_.Connect(server, port, resolver_))
        return FailQueryAsSocket();

    std::uint8_t request[kSntpPacketSize];
    // Taken after Connect, which receives the resolver, so time spent there does not count towards
    // the delay.
    const NtpTimestamp transmitTime = NtpTimestamp::Now(clock_);
    BuildSntpRequest(transmitTime, request);
    if (!socket_.Send(request, sizeof request))
        return FailQueryAsSocket();

    // Datagrams that do not answer this request are dropped; the wait for the
    // true reply keeps the one deadline.
    using SteadyClock = std::chrono::steady_clock;
    // The steady clock does not jump when the system time is set.
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs_);
    std::uint8_t datagram[kSntpReplyCapacity];
    std::size_t length = 0;
    NtpTimestamp destinationTime;
    for (;;) {
        // A flood of other datagrams must not hold the wait past the deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
        // However many other datagrams came, the user waited the whole time-out.
        const std::string noReply = "no reply within " + SecondsText(timeoutMs_);
        // The cast drops fractions: 0.7 ms left becomes 0 and ends the wait.
        if (left.count() <= 0)
            return FailQuery(sockerr::kTimedOut, noReply);
        if (!socket_.WaitReadable(static_cast<int>(left.count()))) {
            if (socket_.LastError() == sockerr::kTimedOut)
                return FailQuery(sockerr::kTimedOut, noReply);
            return FailQueryAsSocket();
        }
        // Read before Receive, so that call's duration stays out of the delay; each pass
        // overwrites it, leaving the time of the accepted datagram.
        destinationTime = NtpTimestamp::Now(clock_);
        if (!socket_.Receive(datagram, sizeof datagram, length)) {
            if (socket_.LastError() == sockerr::kWouldBlock)
                continue;
            return FailQueryAsSocket();
        }
        // A short datagram ends the query at once, while a full-length one that does not match is
        // dropped and the wait goes on.
        if (length < kSntpPacketSize)
            return FailQuery(sockerr::kNoBuffers,
                             "the reply was shorter than " + std::to_string(kSntpPacketSize) + " bytes");
        if (IsReplyToRequest(datagram, length, transmitTime))
            break;
    }

    reply.leapIndicator = datagram[0] >> 6;
    reply.stratum = datagram[1];
    reply.originateTime = NtpTimestamp::FromNetwork(datagram + kOriginateOffset);
    reply.receiveTime = NtpTimestamp::FromNetwork(datagram + kReceiveOffset);
    reply.transmitTime = NtpTimestamp::FromNetwork(datagram + kTransmitOffset);
    reply.destinationTime = destinationTime;
    ComputeDelayAndOffset(reply);
    socket_.Close();
    return 0;
}

HRESULT CSynch::Sync(const std::string& server, std::int32_t setTime, SynchEvents& events)
{
    // A NUL would cut the name short in a message or a resolver.
    if (server.find('\0') != std::string::npos) {
        events.SyncFailed(sockerr::kHostNotFound, "Invalid time server name.");
        return E_FAIL;
    }
    SntpReply reply;
    const int error = QueryServer(server, reply, port_);
    if (error != 0) {
        events.SyncFailed(error, QueryFailureText(server, error, failureReason_));
        return E_FAIL;
    }
    // A stratum of 0 is a kiss-o'-death and leap indicator 3 an unsynchronised
    // server: neither may set the clock.
    if (reply.stratum > kHighestStratum || reply.stratum == 0 || reply.leapIndicator == kLeapNotSynchronised) {
        events.SyncFailed(kSyncLossOfSynchronization, "Time server " + server + " reporting loss of synchronization");
        return E_FAIL;
    }
    // Negated so that a NaN, which fails every comparison, is refused too.
    if (!(reply.delay <= maximumDelaySeconds_)) {
        char delay[32];
        std::snprintf(delay, sizeof delay, "%.3f", reply.delay);
        events.SyncFailed(kSyncDelayTooLarge, "Round-trip delay to time server " + server + " too long (" + delay +
                                                  " s); the sample was not used");
        return E_FAIL;
    }
    // Also refuses NaN. The limit itself is excluded; it is about 115.7 days.
    if (!(std::fabs(reply.offset) < kSyncMaximumOffsetSeconds)) {
        events.SyncFailed(kSyncOffsetTooLarge,
                          "Time difference with server " + server + " too large. Please correct manually");
        return E_FAIL;
    }
    if (setTime == 0) {
        events.SyncChecked(reply);
        return E_FAIL;
    }
    // The clock is read afresh because the offset is a difference: +5 s measured at 12:00:00 and
    // applied at 12:00:02 gives 12:00:07.
    NtpTimestamp target = NtpTimestamp::Now(clock_);
    target.AddSeconds(reply.offset);
    const int setError = clock_.SetUtc(target.ToSystemTime());
    if (setError != 0) {
        const char* text = SystemErrorText(setError);
        events.SyncFailed(E_FAIL, text ? std::string("Failed to set client time: ") + text
                                       : std::string("Failed to set client time."));
        return E_FAIL;
    }
    events.SyncPassed(reply);
    return E_FAIL;
}
