// CSynch against a fake SNTP server on 127.0.0.1: the request, the reply
// lengths, the RFC 4330 validation of replies, the checks in their order, the
// delay and offset, the round-trip delay limit, the deadline under a flood,
// and the setting of a fake clock. Names go to a fake resolver; no test asks
// DNS.
#include "timeserver/SocketErrors.h"
#include "timeserver_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <netdb.h>
#include <thread>

namespace {

using tstest::Bytes;
using tstest::FakeClock;
using tstest::FakeSntpServer;
using tstest::RecordedEvents;
using tstest::ReplySpec;

// A resolver that must not be asked.
int NoResolver(const std::string& name, in_addr&)
{
    // ADD_FAILURE marks the test as failed without leaving the function, so an error is still
    // returned and the caller does not go on with an unset address.
    ADD_FAILURE() << "resolver asked for " << name;
    return sockerr::kHostNotFound;
}

// What one call of Sync leaves behind. The outcome is in the events; the result is E_FAIL even
// after a successful exchange, so tests tell success by the event's kind.
struct Exchange {
    RecordedEvents events;
    HRESULT result = S_OK;
};

// The fake servers answer at once: the wait only bounds a hang, and a busy
// machine may keep a server's thread from answering for a good while.
constexpr int kSntpReplyWaitMs = 10000;

// Runs one whole exchange with a new CSynch, so no setting passes from one case to the next. A
// setTime of 0 only checks the server, while 1 also sets the clock. The default resolver fails the
// test, which proves that a numeric address is used directly.
Exchange SyncWith(FakeClock& clock, std::uint16_t port, std::int32_t setTime, int timeoutMs = kSntpReplyWaitMs,
                  const std::string& server = "127.0.0.1", HostResolver resolver = NoResolver)
{
    CSynch synch(clock);
    synch.SetPort(port);
    synch.SetTimeoutMs(timeoutMs);
    synch.SetResolver(std::move(resolver));
    Exchange exchange;
    exchange.result = synch.Sync(server, setTime, exchange.events);
    return exchange;
}

// RFC 4330 section 5 in its own arithmetic (signed 64-bit differences / 2^32).
double Rfc(const NtpTimestamp& a, const NtpTimestamp& b)
{
    // The unsigned subtraction wraps and the cast gives it a sign, so an earlier a yields a
    // negative number of seconds. The divisor is 2^32 here, unlike in SecondsSince, so the
    // expected values do not share its arithmetic.
    return static_cast<double>(static_cast<std::int64_t>(a.Value() - b.Value())) / 4294967296.0;
}

TEST(SntpExchange, RequestEqualsTheHandBuiltPacket)
{
    FakeSntpServer server(ReplySpec{});
    FakeClock clock({tstest::TestTime()});
    SyncWith(clock, server.Port(), 0);
    // 0x1B (leap 0, version 3, mode 3), 39 zero bytes, the transmit time big-endian.
    Bytes want(48, 0);
    // In bits 0x1B is 00 011 011: leap 0, version 3, mode 3.
    want[0] = 0x1B;
    const std::uint8_t transmit[8] = {0xE9, 0xDC, 0xAD, 0x40, 0x3F, 0xFF, 0xFF, 0xB6};
    // The transmit time is the last of the 48 bytes' fields, at offset 40. The clock is fixed, so
    // its eight bytes are known in advance.
    std::copy(transmit, transmit + 8, want.begin() + 40);
    EXPECT_EQ(server.LastRequest(), want);
    // RFC 4330 section 4: LI in bits 0-1, VN in 2-4, Mode in 5-7 of the first byte.
    const std::uint8_t first = server.LastRequest().at(0);
    // The RFC numbers bits from the most significant one, so its bits 0-1 are the top two and are
    // reached by shifting right by 6.
    EXPECT_EQ(first >> 6, 0);
    EXPECT_EQ((first >> 3) & 7, 3);
    EXPECT_EQ(first & 7, 3);
}

// The clock is read once for T1 before sending and once for T4 after the reply, while the server
// dictates T2 and T3. For "server ahead" the delay is 0.030 - (10.260 - 10.250) = 0.020 s and the
// offset (10.250 + 10.230) / 2 = 10.240 s.
TEST(SntpExchange, DelayAndOffsetFollowRfc4330)
{
    const SystemTime t0 = tstest::TestTime();
    const NtpTimestamp t1 = NtpTimestamp::FromSystemTime(t0);
    struct Case {
        const char* name;
        double receiveAfter;   // T2 - T1, s
        double transmitAfter;  // T3 - T1, s
        int destinationMs;     // T4 - T1, ms
    } cases[] = {
        {"server ahead", 10.250, 10.260, 30},
        {"server behind", -1.5, -1.499, 4},
        {"transmit before receive", 1.0, 0.5, 0},  // T3 < T2: still finite
        {"symmetric, no offset", 0.010, 0.011, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReplySpec spec;
        spec.useServerTimes = true;
        // AddSeconds changes its object, so it works on a copy and t1 stays the reference for the
        // checks below.
        spec.receiveTime = NtpTimestamp(t1).AddSeconds(c.receiveAfter);
        spec.transmitTime = NtpTimestamp(t1).AddSeconds(c.transmitAfter);
        FakeSntpServer server(spec);
        SystemTime t4 = t0;
        // Adding to the field alone is enough because the sum stays below 1000: at most 250 + 30.
        t4.milliseconds = static_cast<uint16_t>(t4.milliseconds + c.destinationMs);
        // The first reading becomes T1 and the second T4.
        FakeClock clock({t0, t4});
        Exchange exchange = SyncWith(clock, server.Port(), 0);
        ASSERT_EQ(exchange.events.events.size(), 1u);
        const auto& event = exchange.events.events[0];
        ASSERT_EQ(event.kind, "checked") << event.text;
        const SntpReply& r = event.reply;
        EXPECT_EQ(r.originateTime, t1);
        EXPECT_EQ(r.receiveTime, spec.receiveTime);
        EXPECT_EQ(r.transmitTime, spec.transmitTime);
        EXPECT_EQ(r.destinationTime, NtpTimestamp::FromSystemTime(t4));
        // The delay is the whole round trip less the time the server held the request: (T4 - T1) -
        // (T3 - T2).
        const double wantDelay = Rfc(r.destinationTime, r.originateTime) - Rfc(r.transmitTime, r.receiveTime);
        // The offset is the mean of the two one-way differences, so equal travel times cancel out.
        // In the symmetric case it is (0.010 - 0.010) / 2 = 0.
        const double wantOffset = (Rfc(r.receiveTime, r.originateTime) + Rfc(r.transmitTime, r.destinationTime)) / 2;
        EXPECT_TRUE(std::isfinite(r.delay) && std::isfinite(r.offset));
        // The tolerance covers the client's divisor of 2^32 - 1 and the rounding of doubles.
        EXPECT_NEAR(r.delay, wantDelay, 1e-6) << "delay s";
        EXPECT_NEAR(r.offset, wantOffset, 1e-6) << "offset s";
        EXPECT_EQ(exchange.result, E_FAIL);
    }
}

// A reply may have 48 to 68 bytes, both included: the plain header, or the header with a 4-byte
// key number and a 16-byte digest. Shorter and longer ones give different errors. QueryServer is
// called directly, since it returns the number itself, with 0 for success.
TEST(SntpExchange, ReplyLengths)
{
    struct Case {
        std::size_t length;
        int wantError;  // 0: accepted
    } cases[] = {
        {48, 0}, {47, sockerr::kNoBuffers}, {68, 0}, {69, sockerr::kMessageSize}, {1, sockerr::kNoBuffers},
        {1000, sockerr::kMessageSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        ReplySpec spec;
        spec.length = c.length;
        FakeSntpServer server(spec);
        FakeClock clock;
        CSynch synch(clock);
        synch.SetTimeoutMs(kSntpReplyWaitMs);
        synch.SetResolver(NoResolver);
        SntpReply reply;
        EXPECT_EQ(synch.QueryServer("127.0.0.1", reply, server.Port()), c.wantError);
    }
}

// The number is the one the client knows; the text names the server and the
// reason in this system's words.
TEST(SntpExchange, EmptySilentShortAndClosedServersSayWhy)
{
    // One datagram of length zero is an answer; the empty list in the next server is none at all.
    // The client has to tell them apart, because receiving zero bytes on UDP does not mean the
    // peer has closed.
    FakeSntpServer empty([](const Bytes&) { return std::vector<Bytes>{Bytes{}}; });
    FakeSntpServer silent([](const Bytes&) { return std::vector<Bytes>{}; });
    // 0x24 is leap 0, version 4, mode 4, a proper server's first byte, so the length is what is
    // wrong.
    FakeSntpServer shortReply([](const Bytes&) { return std::vector<Bytes>{Bytes(47, 0x24)}; });
    struct Case {
        const char* name;
        std::uint16_t port;
        int wantError;
        // Just the silent server runs into its time-out, so it gets a short one; the others end as
        // soon as the reply or the refusal arrives. The 300 ms also appear in the text as 0.3 s.
        int timeoutMs;
        const char* wantText;
    } cases[] = {
        {"empty datagram", empty.Port(), sockerr::kConnectionReset, kSntpReplyWaitMs,
         "Could not connect to 127.0.0.1: the server sent an empty reply (socket error 10054)"},
        {"no answer", silent.Port(), sockerr::kTimedOut, 300,
         "Could not connect to 127.0.0.1: no reply within 0.3 s (socket error 10060)"},
        {"short reply", shortReply.Port(), sockerr::kNoBuffers, kSntpReplyWaitMs,
         "Could not connect to 127.0.0.1: the reply was shorter than 48 bytes (socket error 10055)"},
        {"closed port", tstest::ClosedUdpPort(), sockerr::kConnectionReset, kSntpReplyWaitMs,
         "Could not connect to 127.0.0.1: connection refused (socket error 10054)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        // Setting the clock is asked for, so the empty list checked below shows that a failed
        // exchange leaves it alone.
        Exchange exchange = SyncWith(clock, c.port, 1, c.timeoutMs);
        ASSERT_EQ(exchange.events.events.size(), 1u);
        EXPECT_EQ(exchange.events.events[0].kind, "failed");
        EXPECT_EQ(exchange.events.events[0].code, c.wantError);
        EXPECT_EQ(exchange.events.events[0].text, c.wantText);
        EXPECT_TRUE(clock.set.empty());
        EXPECT_EQ(exchange.result, E_FAIL);
    }
}

// Such a datagram is dropped and the wait goes on, where a wrong length ends the exchange with an
// error. Otherwise one stray packet could hide the true reply behind it.
TEST(SntpExchange, DatagramsThatDoNotAnswerTheRequestAreIgnored)
{
    struct Case {
        const char* name;
        void (*spoil)(ReplySpec&);
    } cases[] = {
        {"originate timestamp not the request's",
         [](ReplySpec& s) {
             s.copyOriginate = false;
             s.originate = NtpTimestamp(0xE9DCAD4000000000ull);
         }},
        {"mode 3", [](ReplySpec& s) { s.mode = 3; }},
        {"mode 5", [](ReplySpec& s) { s.mode = 5; }},
        {"version 0", [](ReplySpec& s) { s.version = 0; }},
        {"transmit timestamp 0",
         [](ReplySpec& s) {
             s.useServerTimes = true;
             // The receive time is a real one, so the zero transmit time is the field at fault.
             s.receiveTime = tstest::RealNtpNow();
             s.transmitTime = NtpTimestamp(0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReplySpec bad;
        c.spoil(bad);
        {
            // Alone it is no answer at all.
            FakeSntpServer server(bad);
            FakeClock clock;
            // Ignoring the datagram means the full time-out passes, so it is kept short here.
            Exchange exchange = SyncWith(clock, server.Port(), 1, 300);
            ASSERT_EQ(exchange.events.events.size(), 1u);
            EXPECT_EQ(exchange.events.events[0].code, sockerr::kTimedOut);
            EXPECT_TRUE(clock.set.empty());
        }
        {
            // Followed by the true reply, the exchange succeeds with the true one.
            ReplySpec good;
            // The stratum marks the true reply, so the last check can tell which of the two
            // datagrams was used.
            good.stratum = 3;
            // Both datagrams answer the same request, the spoiled one first, so it has to be
            // skipped within a single wait.
            FakeSntpServer server([&](const Bytes& request) {
                return std::vector<Bytes>{tstest::BuildReply(request, bad), tstest::BuildReply(request, good)};
            });
            FakeClock clock;
            Exchange exchange = SyncWith(clock, server.Port(), 0);
            ASSERT_EQ(exchange.events.events.size(), 1u);
            EXPECT_EQ(exchange.events.events[0].kind, "checked") << exchange.events.events[0].text;
            EXPECT_EQ(exchange.events.events[0].reply.stratum, 3u);
        }
    }
}

// These replies do answer the request, so the exchange ends at once with its own code and is not
// left to time out. Stratum 0 and anything above 15 are refused, as is leap indicator 3, in
// checking and in setting alike.
TEST(SntpExchange, UnsynchronisedServersAreRefusedAndNeverSetTheClock)
{
    struct Case {
        const char* name;
        std::uint8_t stratum;
        std::uint8_t leap;
        const char* referenceId;
    } cases[] = {
        {"stratum 0, kiss-o'-death RATE", 0, 0, "RATE"},
        {"leap indicator 3", 2, 3, "GPS"},
        {"stratum 16", 16, 0, "LOCL"},
        {"stratum 255", 255, 0, "LOCL"},
    };
    for (const Case& c : cases) {
        for (const std::int32_t setTime : {0, 1}) {
            SCOPED_TRACE(std::string(c.name) + (setTime ? ", set" : ", check"));
            ReplySpec spec;
            spec.stratum = c.stratum;
            spec.leapIndicator = c.leap;
            // Four bytes are copied without a terminator; for "GPS" the fourth is the literal's
            // own zero byte.
            std::memcpy(spec.referenceId, c.referenceId, 4);
            FakeSntpServer server(spec);
            FakeClock clock;
            Exchange exchange = SyncWith(clock, server.Port(), setTime);
            ASSERT_EQ(exchange.events.events.size(), 1u);
            EXPECT_EQ(exchange.events.events[0].kind, "failed");
            EXPECT_EQ(exchange.events.events[0].code, kSyncLossOfSynchronization);
            EXPECT_EQ(exchange.events.events[0].text, "Time server 127.0.0.1 reporting loss of synchronization");
            EXPECT_TRUE(clock.set.empty());
        }
    }
    // Stratum 15 and leap indicators 1 and 2 are fine.
    for (const auto& [stratum, leap] : {std::pair<int, int>{15, 0}, {1, 1}, {1, 2}}) {
        // The highest stratum still accepted, and the two leap indicators that announce a leap
        // second without meaning a lost synchronization.
        ReplySpec spec;
        spec.stratum = static_cast<std::uint8_t>(stratum);
        spec.leapIndicator = static_cast<std::uint8_t>(leap);
        FakeSntpServer server(spec);
        FakeClock clock;
        Exchange exchange = SyncWith(clock, server.Port(), 0);
        ASSERT_EQ(exchange.events.events.size(), 1u);
        EXPECT_EQ(exchange.events.events[0].kind, "checked") << stratum << " " << leap;
    }
}

// The limit applies to the size of the offset in both directions, and exactly 10000000 s is
// already refused. Whole seconds have no fraction to be cut, so these cases land right on the
// limit.
TEST(SntpExchange, OffsetLimit)
{
    const SystemTime t0 = tstest::TestTime();
    const NtpTimestamp t1 = NtpTimestamp::FromSystemTime(t0);
    struct Case {
        double offset;
        bool refused;
    } cases[] = {
        {10000000.0, true}, {-10000000.0, true}, {10000001.0, true}, {9999999.9, false}, {-9999999.9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        ReplySpec spec;
        spec.useServerTimes = true;
        spec.receiveTime = NtpTimestamp(t1).AddSeconds(c.offset);
        // With T2 = T3 and T1 = T4 the delay is 0 and the offset is exactly the difference chosen
        // in the case.
        spec.transmitTime = spec.receiveTime;
        FakeSntpServer server(spec);
        FakeClock clock({t0});  // T1 = T4 = now = t0
        Exchange exchange = SyncWith(clock, server.Port(), 1);
        ASSERT_EQ(exchange.events.events.size(), 1u);
        const auto& event = exchange.events.events[0];
        if (c.refused) {
            EXPECT_EQ(event.kind, "failed");
            EXPECT_EQ(event.code, kSyncOffsetTooLarge);
            EXPECT_EQ(event.text, "Time difference with server 127.0.0.1 too large. Please correct manually");
            EXPECT_TRUE(clock.set.empty());
        } else {
            EXPECT_EQ(event.kind, "passed") << event.text;
            EXPECT_NEAR(event.reply.offset, c.offset, 1e-6);
            ASSERT_EQ(clock.set.size(), 1u);
        }
    }
}

// The new time is the clock's current reading plus the offset: 12:00:00.250 + 10.24 s =
// 12:00:10.490. The reading stays at t0, so no time passes between the steps.
TEST(SntpExchange, SettingTheClockToNowPlusTheOffset)
{
    const SystemTime t0 = tstest::TestTime();
    ReplySpec spec;
    spec.useServerTimes = true;
    spec.receiveTime = NtpTimestamp::FromSystemTime(t0).AddSeconds(10.24);
    spec.transmitTime = spec.receiveTime;
    FakeSntpServer server(spec);
    FakeClock clock({t0});
    Exchange exchange = SyncWith(clock, server.Port(), 1);
    ASSERT_EQ(exchange.events.events.size(), 1u);
    EXPECT_EQ(exchange.events.events[0].kind, "passed");
    EXPECT_EQ(exchange.result, E_FAIL);  // after SyncPassed too
    ASSERT_EQ(clock.set.size(), 1u);
    const SystemTime want = MakeSystemTime(2024, 5, 1, 12, 0, 10, 490);
    // Comparing milliseconds since 1970 leaves the day of week out of it.
    EXPECT_EQ(UtcMillisecondsSince1970(clock.set[0]), UtcMillisecondsSince1970(want));
}

TEST(SntpExchange, AClockThatCannotBeSetReportsTheSystemText)
{
    struct Case {
        int error;
        const char* text;
    } cases[] = {
        {EPERM, "Failed to set client time: Operation not permitted"},
        {EINVAL, "Failed to set client time: Invalid argument"},
        {99999, "Failed to set client time."},  // the system has no text for it
    };
    for (const Case& c : cases) {
        FakeSntpServer server(ReplySpec{});
        FakeClock clock;
        // The error the fake clock gives back when it is set; the exchange before that goes well.
        clock.setError = c.error;
        Exchange exchange = SyncWith(clock, server.Port(), 1);
        ASSERT_EQ(exchange.events.events.size(), 1u);
        EXPECT_EQ(exchange.events.events[0].kind, "failed");
        // The code is the same for each cause, so the reason is in the text alone. An error number
        // without a system text leaves the sentence without a colon.
        EXPECT_EQ(exchange.events.events[0].code, E_FAIL);
        EXPECT_EQ(exchange.events.events[0].text, c.text);
    }
}

TEST(SntpExchange, NamesGoThroughTheResolver)
{
    FakeSntpServer server(ReplySpec{});
    std::vector<std::string> asked;
    // Follows the contract of a resolver: 0 with the address filled in, in network byte order, or
    // an error number. It also notes the names asked for, so the test can count them.
    const HostResolver fake = [&](const std::string& name, in_addr& address) {
        asked.push_back(name);
        if (name != "time.example.test")
            return sockerr::kHostNotFound;
        address.s_addr = htonl(INADDR_LOOPBACK);
        return 0;
    };
    FakeClock clock;
    // The name resolves to the loopback address, where the fake server answers, so a "checked"
    // event shows that the resolved address was used.
    Exchange found = SyncWith(clock, server.Port(), 0, kSntpReplyWaitMs, "time.example.test", fake);
    ASSERT_EQ(found.events.events.size(), 1u);
    EXPECT_EQ(found.events.events[0].kind, "checked");

    Exchange missing = SyncWith(clock, server.Port(), 0, kSntpReplyWaitMs, "nohost.invalid", fake);
    ASSERT_EQ(missing.events.events.size(), 1u);
    EXPECT_EQ(missing.events.events[0].code, sockerr::kHostNotFound);
    EXPECT_EQ(missing.events.events[0].text,
              "Could not connect to nohost.invalid: name or service not known (socket error 11001)");
    EXPECT_EQ(asked, (std::vector<std::string>{"time.example.test", "nohost.invalid"}));

    // A name with a 0 byte names no host; it never reaches the resolver.
    Exchange cut = SyncWith(clock, server.Port(), 0, kSntpReplyWaitMs, std::string("127.0.0.1\0x", 11), fake);
    ASSERT_EQ(cut.events.events.size(), 1u);
    EXPECT_EQ(cut.events.events[0].code, sockerr::kHostNotFound);
    EXPECT_EQ(asked.size(), 2u);
}

// The errors of this system become the Winsock numbers that the client reports. A refusal shares
// 10054 with a reset, as Winsock reports an unreachable UDP port that way.
TEST(SntpExchange, SocketErrorTable)
{
    EXPECT_EQ(sockerr::FromErrno(ETIMEDOUT), 10060);
    EXPECT_EQ(sockerr::FromErrno(ECONNREFUSED), 10054);
    EXPECT_EQ(sockerr::FromErrno(ECONNRESET), 10054);
    EXPECT_EQ(sockerr::FromErrno(EMSGSIZE), 10040);
    EXPECT_EQ(sockerr::FromErrno(ENOBUFS), 10055);
    EXPECT_EQ(sockerr::FromErrno(ENETUNREACH), 10051);
    EXPECT_EQ(sockerr::FromErrno(EHOSTUNREACH), 10065);
    EXPECT_EQ(sockerr::FromErrno(EACCES), 10013);
    // An errno without an entry of its own falls back to the general system call failure.
    EXPECT_EQ(sockerr::FromErrno(ENOENT), sockerr::kSystemCallFailure);
    EXPECT_EQ(sockerr::FromAddrInfoError(EAI_NONAME, 0), 11001);
    EXPECT_EQ(sockerr::FromAddrInfoError(EAI_AGAIN, 0), 11002);
    EXPECT_EQ(sockerr::FromAddrInfoError(EAI_FAIL, 0), 11003);
    // With EAI_SYSTEM the cause is in the errno passed as the second argument, so ENETDOWN decides
    // the number.
    EXPECT_EQ(sockerr::FromAddrInfoError(EAI_SYSTEM, ENETDOWN), 10050);
    // The system's words, reading on after a colon; an initialism keeps its case.
    EXPECT_EQ(sockerr::ErrnoText(ECONNREFUSED), "connection refused");
    EXPECT_EQ(sockerr::ErrnoText(ENETUNREACH), "network is unreachable");
    EXPECT_EQ(sockerr::ErrnoText(EIO), "input/output error");
    EXPECT_EQ(sockerr::ResolutionText(11001), "name or service not known");
    EXPECT_EQ(sockerr::ResolutionText(11002), "temporary failure in name resolution");
    EXPECT_EQ(sockerr::ResolutionText(11004), "no address associated with hostname");
    // A number that does not come from name resolution has no text here.
    EXPECT_EQ(sockerr::ResolutionText(10054), "");
}

TEST(SntpExchange, AFloodOfOtherDatagramsDoesNotHoldTheWaitPastTheDeadline)
{
    // A peer on the server's address that answers the request with a stream
    // of datagrams that answer nothing, for far longer than the time-out.
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // From the start of the thread to its join no ASSERT may be used: leaving the test with the
    // thread still running would end the whole program.
    ASSERT_GE(fd, 0);
    const std::uint16_t port = tstest::BindToLoopback(fd);
    // Both values are shared with the flooding thread, hence atomic.
    std::atomic<bool> stop{false};
    std::atomic<long> sent{0};
    std::thread flood([&] {
        Bytes request(512);
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        const timeval wait{5, 0};
        // Without a limit on this wait, a request that never came would keep the thread, and the
        // join below, waiting for good.
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        const ssize_t got =
            recvfrom(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&peer), &length);
        if (got <= 0)
            return;
        request.resize(static_cast<std::size_t>(got));
        ReplySpec spoiled;
        spoiled.copyOriginate = false;
        spoiled.originate = NtpTimestamp(0xE9DCAD4000000000ull);
        // The length and all other fields are those of a good reply, so the datagrams get as far
        // as the originate check and are dropped there. Each one wakes the client, which must go
        // on with the time that is left and not start the wait anew.
        const Bytes datagram = tstest::BuildReply(request, spoiled);
        // Ends the flood by itself, so a client that did not keep to its deadline would fail the
        // time check and not hang.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!stop && std::chrono::steady_clock::now() < end)
            if (sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&peer), length) > 0)
                ++sent;
    });
    FakeClock clock;
    const auto start = std::chrono::steady_clock::now();
    Exchange exchange = SyncWith(clock, port, 1, 300);
    const auto took = std::chrono::steady_clock::now() - start;
    stop = true;
    // The thread has to finish before the socket is closed, as it may still be sending on it.
    flood.join();
    close(fd);
    ASSERT_EQ(exchange.events.events.size(), 1u);
    EXPECT_EQ(exchange.events.events[0].code, sockerr::kTimedOut);
    // Shows that the flood really ran; with nothing sent the time-out would prove nothing.
    EXPECT_GT(sent.load(), 0);
    // The time-out is a deadline from the request (a generous margin for a
    // loaded machine; the flood itself would last more than twice as long).
    EXPECT_LT(took, std::chrono::milliseconds(2000));
    EXPECT_TRUE(clock.set.empty());
}

// The server's two times are equal, so the delay is simply T4 - T1. A delay equal to the limit is
// still accepted: 1000 ms passes by default and 1200 ms does not. A limit of 0.3 s set by hand
// splits 200 ms from 400 ms.
TEST(SntpExchange, SamplesWithATooLongRoundTripAreNotUsed)
{
    const SystemTime t0 = tstest::TestTime();
    const NtpTimestamp t1 = NtpTimestamp::FromSystemTime(t0);
    struct Case {
        int destinationMs;     // T4 - T1; the server answers at once
        double maximumDelay;   // 0: the default
        bool refused;
    } cases[] = {
        {900, 0, false}, {1000, 0, false}, {1200, 0, true}, {5000, 0, true}, {400, 0.3, true}, {200, 0.3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.destinationMs) + " ms, limit " + std::to_string(c.maximumDelay));
        ReplySpec spec;
        spec.useServerTimes = true;
        spec.receiveTime = NtpTimestamp(t1).AddSeconds(0.5);
        spec.transmitTime = spec.receiveTime;
        FakeSntpServer server(spec);
        // Here the sum can pass the end of the second, as in 250 + 900 ms, so it is made on the
        // whole time and not on the milliseconds field.
        const SystemTime t4 = UtcFromMillisecondsSince1970(UtcMillisecondsSince1970(t0) + c.destinationMs);
        FakeClock clock({t0, t4});
        CSynch synch(clock);
        synch.SetPort(server.Port());
        synch.SetTimeoutMs(kSntpReplyWaitMs);
        synch.SetResolver(NoResolver);
        // A 0 in the table stands for not calling the setter, which leaves the built-in limit in
        // force.
        if (c.maximumDelay > 0)
            synch.SetMaximumDelaySeconds(c.maximumDelay);
        RecordedEvents events;
        EXPECT_EQ(synch.Sync("127.0.0.1", 1, events), E_FAIL);
        ASSERT_EQ(events.events.size(), 1u);
        const auto& event = events.events[0];
        if (c.refused) {
            EXPECT_EQ(event.kind, "failed");
            EXPECT_EQ(event.code, kSyncDelayTooLarge);
            char delay[32];
            // The text gives the delay in seconds with three decimals, so 1200 ms reads "1.200".
            std::snprintf(delay, sizeof delay, "%.3f", c.destinationMs / 1000.0);
            EXPECT_EQ(event.text, std::string("Round-trip delay to time server 127.0.0.1 too long (") + delay +
                                      " s); the sample was not used");
            EXPECT_TRUE(clock.set.empty());
        } else {
            EXPECT_EQ(event.kind, "passed") << event.text;
            EXPECT_EQ(clock.set.size(), 1u);
        }
    }
}

// The address before the zero byte is that of a running server, so a name cut short there would
// get an answer. The check comes before anything is sent: the server counts no request, the
// default resolver would fail the test if asked, and the text does not repeat the name.
TEST(SntpExchange, ANameWithANulIsRefusedBeforeAnyMessageOrRequest)
{
    FakeSntpServer server(ReplySpec{});
    FakeClock clock;
    Exchange exchange = SyncWith(clock, server.Port(), 1, 300, std::string("127.0.0.1\0evil", 14));
    ASSERT_EQ(exchange.events.events.size(), 1u);
    EXPECT_EQ(exchange.events.events[0].code, sockerr::kHostNotFound);
    EXPECT_EQ(exchange.events.events[0].text, "Invalid time server name.");
    EXPECT_EQ(server.Requests(), 0);
    EXPECT_TRUE(clock.set.empty());
}

}  // namespace
