// CBaseSocket against a fake controller on 127.0.0.1, driven by a poll() loop
// that plays the host's user-interface thread.
#include "FakeOrbitalAcu.h"
#include "OrbitalTestWait.h"
#include "PollLoopThread.h"

#include "plugins/common/PluginClock.h"
#include "plugins/orbital/BaseSocket.h"

#include "orbital_frame_marks.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The socket with an owner that records what it is told. Lives on the loop thread.
class Harness final : public OrbitalLoopEvents, public BaseSocketOwner {
public:
    // The loop reports its events to this object and the socket works on the loop, so the loop
    // must be made first. The declaration order of the two members guarantees that, and that the
    // socket is destroyed before the loop.
    explicit Harness(const OrbitalLoopFactory& factory) : loop(factory(*this)), socket(*this, *loop) {}

    void OnSocketReadable() override { socket.OnReadable(); }
    void OnSocketWritable() override { socket.OnWritable(); }
    // The harness does nothing on a timer, so a closed or failed connection stays down until the
    // test opens it again.
    void OnTimer(OrbitalTimer) override {}
    void OnHostLookedUp(std::uint64_t ticket, std::vector<OrbitalAddress> addresses) override
    {
        socket.OnHostLookedUp(ticket, addresses);
    }

    void OnConnected() override
    {
        // The callbacks arrive on the loop thread while the test thread polls the counters, so
        // both sides take the mutex.
        std::lock_guard lock(mutex);
        ++connected;
    }
    void OnConnectionClosed() override
    {
        std::lock_guard lock(mutex);
        ++closed;
    }
    void OnMessage(const char* bytes, std::size_t length) override
    {
        std::lock_guard lock(mutex);
        // Copies the bytes by their length, so the record does not depend on the socket's buffer
        // after the call.
        messages.emplace_back(bytes, length);
    }
    void ReportError(const std::string& text) override
    {
        std::lock_guard lock(mutex);
        errors.push_back(text);
    }

    // The lambdas passed in return by value, so the copy is made while the mutex is held and the
    // caller gets a snapshot it can read without the lock.
    template <class F>
    auto Locked(F f) const -> decltype(f())
    {
        std::lock_guard lock(mutex);
        return f();
    }
    int Connected() const { return Locked([&] { return connected; }); }
    int Closed() const { return Locked([&] { return closed; }); }
    std::vector<std::string> Messages() const { return Locked([&] { return messages; }); }
    std::vector<std::string> Errors() const { return Locked([&] { return errors; }); }

    std::unique_ptr<OrbitalLoop> loop;
    CBaseSocket socket;

private:
    // Mutable because the const getters lock it too.
    mutable std::mutex mutex;
    int connected = 0;
    int closed = 0;
    std::vector<std::string> messages;
    std::vector<std::string> errors;
};

class OrbitalSocket : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The harness is built on the loop thread, where the loop and the socket are to live.
        harness = thread.Call([this] { return std::make_unique<Harness>(thread.Factory()); });
    }
    void TearDown() override
    {
        // The harness is destroyed on the loop thread too, so no event can be in progress while it
        // goes away.
        thread.Call([this] { harness.reset(); });
        RestorePluginClock();
    }

    // Runs on the loop thread and waits for the answer. True means only that the attempt has
    // begun: a refused connection or an unknown host also returns true and shows later as the
    // state Failed.
    bool Open(const std::string& host, std::uint16_t port, std::string* message = nullptr)
    {
        return thread.Call([&] {
            std::string text;
            const bool opened = harness->socket.OpenConnection(host, port, text);
            if (message)
                *message = text;
            return opened;
        });
    }
    CBaseSocket::State State()
    {
        return thread.Call([this] { return harness->socket.GetState(); });
    }
    bool WaitForState(CBaseSocket::State state)
    {
        return WaitUntil([&] { return State() == state; });
    }
    std::string Failure(std::uint16_t port, int code, const std::string& host = "127.0.0.1")
    {
        return "Failed to open connection to Orbital ACU: " + host + ":" + std::to_string(port) +
               " [Error code: " + std::to_string(code) + "]";
    }

    PollLoopThread thread;
    std::unique_ptr<Harness> harness;
};

TEST_F(OrbitalSocket, EmptyHostOrPortZeroStartsNothing)
{
    for (const auto& [host, port] : std::vector<std::pair<std::string, std::uint16_t>>{{"", 7007}, {"127.0.0.1", 0}}) {
        // Starts non-empty to show that OpenConnection clears it when there is nothing to report.
        std::string message = "x";
        EXPECT_FALSE(Open(host, port, &message));
        EXPECT_EQ(message, "");
        EXPECT_EQ(State(), CBaseSocket::State::None);
        // With no connection begun, even a frame that may be queued is refused.
        EXPECT_FALSE(harness->socket.SendText("{}", true));
        EXPECT_FALSE(harness->socket.SendText("{}", false));
    }
}

TEST_F(OrbitalSocket, ImmediateConnectFailureGivesTheMessage)
{
    // TCP to a multicast address is refused at once.
    std::string message;
    EXPECT_FALSE(Open("224.0.0.1", 7007, &message));
    // An immediate failure comes back through the message of the call itself; one found later goes
    // to ReportError.
    EXPECT_EQ(message, Failure(7007, 101, "224.0.0.1"));
    EXPECT_EQ(State(), CBaseSocket::State::None);
    EXPECT_FALSE(harness->socket.SendText("{}", true));
}

TEST_F(OrbitalSocket, FramesBothWays)
{
    FakeOrbitalAcu acu;
    ASSERT_TRUE(Open("127.0.0.1", acu.Port()));
    ASSERT_TRUE(WaitUntil([&] { return harness->Connected() == 1; }));
    // The two ends learn of the connection separately, so the test waits for both before it sends
    // either way.
    ASSERT_TRUE(acu.WaitForConnections(1));
    EXPECT_TRUE(harness->socket.SendText("{\"a\":1}", false));
    ASSERT_TRUE(acu.WaitForFrames(1));
    EXPECT_EQ(acu.Texts(), std::vector<std::string>{"{\"a\":1}"});

    // Bytes before the start mark are skipped, and two frames that arrive together are delivered
    // as two messages.
    acu.Send("noise" + S + "{\"one\":1}" + E + S + "{\"two\":2}" + E);
    // One frame spread over three sends must come out whole as the third message.
    acu.Send(S + "{\"th");
    acu.Send("ree\":");
    // A second start mark drops the unfinished "abc" and begins afresh. The empty frame at the end
    // gives no message; if it did, it would stand before "five" in the comparison below.
    acu.Send("3}" + E + S + "abc" + S + "{\"four\":4}" + E + S + E);
    ASSERT_TRUE(WaitUntil([&] { return harness->Messages().size() >= 4; }));
    acu.SendFrame("{\"five\":5}");
    ASSERT_TRUE(WaitUntil([&] { return harness->Messages().size() >= 5; }));
    EXPECT_EQ(harness->Messages(),
              (std::vector<std::string>{"{\"one\":1}", "{\"two\":2}", "{\"three\":3}", "{\"four\":4}", "{\"five\":5}"}));
    EXPECT_TRUE(acu.BrokenFrames().empty());
}

TEST_F(OrbitalSocket, QueuedWhileConnectingLeaveNewestTwentyInOrder)
{
    FakeOrbitalAcu acu;
    // Open and send in one turn of the loop: the connection is not up yet.
    const std::size_t queued = thread.Call([&] {
        std::string message;
        EXPECT_TRUE(harness->socket.OpenConnection("127.0.0.1", acu.Port(), message));
        // While this lambda occupies the loop thread the connection cannot be completed, so all 25
        // frames go to the queue. It holds 20, and each one beyond that pushes out the oldest.
        for (int i = 0; i < 25; ++i)
            EXPECT_TRUE(harness->socket.SendText("{\"n\":" + std::to_string(i) + "}", true));
        return harness->socket.QueuedFrames();
    });
    EXPECT_EQ(queued, CBaseSocket::kMaxQueuedFrames);
    ASSERT_TRUE(acu.WaitForFrames(20));
    std::vector<std::string> expected;
    // Frames 0 to 4 were pushed out, leaving 5 to 24.
    for (int i = 5; i < 25; ++i)
        expected.push_back("{\"n\":" + std::to_string(i) + "}");
    EXPECT_EQ(acu.Texts(), expected);
    EXPECT_EQ(harness->socket.QueuedFrames(), 0u);
}

TEST_F(OrbitalSocket, SendWithoutQueueing)
{
    FakeOrbitalAcu acu;
    thread.Call([&] {
        std::string message;
        EXPECT_TRUE(harness->socket.OpenConnection("127.0.0.1", acu.Port(), message));
        // Not connected yet, nothing waiting: dropped, but not a failure.
        EXPECT_TRUE(harness->socket.SendText("{\"dropped\":1}", false));
        EXPECT_EQ(harness->socket.QueuedFrames(), 0u);
        EXPECT_TRUE(harness->socket.SendText("{\"kept\":1}", true));
        // Frames wait: false, and nothing is sent.
        EXPECT_FALSE(harness->socket.SendText("{\"dropped\":2}", false));
        EXPECT_EQ(harness->socket.QueuedFrames(), 1u);
    });
    ASSERT_TRUE(acu.WaitForFrames(1));
    // The queue has been sent by now, so the frame goes out directly. The full comparison below
    // also shows that neither dropped frame was sent later.
    EXPECT_TRUE(harness->socket.SendText("{\"after\":1}", false));
    ASSERT_TRUE(acu.WaitForFrames(2));
    EXPECT_EQ(acu.Texts(), (std::vector<std::string>{"{\"kept\":1}", "{\"after\":1}"}));
}

TEST_F(OrbitalSocket, RefusedConnectionIsReportedOnceAnHourAndAnotherPortAtOnce)
{
    constexpr std::int64_t kStart = 1700000000LL * 1000000;
    constexpr std::int64_t kMinute = 60LL * 1000000;
    SetPluginTestClock(kStart, 0);
    RefusingPort refused;
    RefusingPort other;
    // An ASSERT leaves only this lambda and not the test. The wait for Failed makes sure that an
    // attempt is over before the clock moves on.
    const auto attempt = [&](std::uint16_t port) {
        ASSERT_TRUE(Open("127.0.0.1", port));
        ASSERT_TRUE(WaitForState(CBaseSocket::State::Failed));
    };
    attempt(refused.Port());
    EXPECT_EQ(harness->Errors(), std::vector<std::string>{Failure(refused.Port(), 111)});
    // Every minute: no new report within the hour, one when it has passed.
    for (int minute = 1; minute < 60; ++minute) {
        SetPluginTestClock(kStart + minute * kMinute, 0);
        attempt(refused.Port());
    }
    EXPECT_EQ(harness->Errors().size(), 1u);
    // Exactly 60 minutes is enough for a new report, and the hour then starts again from it:
    // minute 61 stays silent.
    SetPluginTestClock(kStart + 60 * kMinute, 0);
    attempt(refused.Port());
    EXPECT_EQ(harness->Errors().size(), 2u);
    SetPluginTestClock(kStart + 61 * kMinute, 0);
    attempt(refused.Port());
    EXPECT_EQ(harness->Errors().size(), 2u);
    attempt(other.Port());
    ASSERT_EQ(harness->Errors().size(), 3u);
    EXPECT_EQ(harness->Errors().back(), Failure(other.Port(), 111));
    // The first port was last reported only a minute ago, yet it is reported again, because the
    // other port's failure came in between. Only the latest reported failure holds back a repeat,
    // not one per port.
    attempt(refused.Port());
    EXPECT_EQ(harness->Errors().size(), 4u);
}

TEST_F(OrbitalSocket, HostNamesAreLookedUpAndAFailedLookUpIsReportedLikeAFailedConnect)
{
    FakeOrbitalAcu acu;
    EXPECT_TRUE(Open("localhost", acu.Port()));
    ASSERT_TRUE(WaitUntil([&] { return harness->Connected() == 1; }));
    EXPECT_TRUE(harness->socket.SendText("{}", false));
    ASSERT_TRUE(acu.WaitForFrames(1));

    // With the clock held still, the second failed look-up falls within the hour of the first and
    // adds no report.
    SetPluginTestClock(1700000000LL * 1000000, 0);
    EXPECT_TRUE(Open("acu.unknown", 7007));
    ASSERT_TRUE(WaitForState(CBaseSocket::State::Failed));
    EXPECT_TRUE(Open("acu.unknown", 7007));
    ASSERT_TRUE(WaitForState(CBaseSocket::State::Failed));
    // A failed look-up has no connect error, so the text carries the socket's own code instead.
    EXPECT_EQ(harness->Errors(),
              std::vector<std::string>{Failure(7007, CBaseSocket::kHostNotFoundCode, "acu.unknown")});
}

TEST_F(OrbitalSocket, APeerThatNeverReadsKeepsTheQueueAtTwenty)
{
    FakeOrbitalAcu acu;
    acu.SetReading(false);
    ASSERT_TRUE(Open("127.0.0.1", acu.Port()));
    ASSERT_TRUE(WaitUntil([&] { return harness->Connected() == 1; }));
    // Large frames fill the socket buffers of both ends in fewer rounds. The bound of 100000 ends
    // the loop if the queue never starts to fill.
    const std::string big = "{\"pad\":\"" + std::string(4000, 'p') + "\"}";
    int sent = 0;
    // Until the socket's buffers are full and frames wait.
    while (harness->socket.QueuedFrames() == 0 && sent < 100000) {
        EXPECT_TRUE(harness->socket.SendText(big, true));
        ++sent;
    }
    ASSERT_GT(harness->socket.QueuedFrames(), 0u);
    // Each call still succeeds with a full queue, because the oldest waiting frames make room for
    // the new one.
    for (int i = 0; i < 200; ++i) {
        EXPECT_TRUE(harness->socket.SendText(big, true));
        EXPECT_LE(harness->socket.QueuedFrames(), CBaseSocket::kMaxQueuedFrames);
    }
    EXPECT_EQ(harness->socket.QueuedFrames(), CBaseSocket::kMaxQueuedFrames);
    EXPECT_FALSE(harness->socket.SendText("{}", false));

    // Reading again, the peer gets whole frames only: a frame that was partly
    // written finished before the next.
    acu.SetReading(true);
    ASSERT_TRUE(WaitUntil([&] { return harness->socket.QueuedFrames() == 0; }));
    EXPECT_TRUE(harness->socket.SendText("{\"last\":1}", true));
    // How many frames were pushed out depends on the buffer sizes, so the test waits for the last
    // text and not for a count.
    ASSERT_TRUE(acu.WaitForLastText("{\"last\":1}"));
    EXPECT_TRUE(acu.BrokenFrames().empty()) << acu.BrokenFrames().front().substr(0, 80);
}

TEST_F(OrbitalSocket, PeerCloseMidFrame)
{
    FakeOrbitalAcu acu;
    ASSERT_TRUE(Open("127.0.0.1", acu.Port()));
    ASSERT_TRUE(WaitUntil([&] { return harness->Connected() == 1; }));
    ASSERT_TRUE(acu.WaitForConnections(1));
    acu.Send(S + "{\"cut\":");
    acu.CloseConnection();
    ASSERT_TRUE(WaitUntil([&] { return harness->Closed() == 1; }));
    // A close by the peer leads back to None, not to Failed, and after it frames are neither sent
    // nor queued.
    EXPECT_EQ(State(), CBaseSocket::State::None);
    EXPECT_FALSE(harness->socket.SendText("{}", true));
    EXPECT_TRUE(harness->Messages().empty());

    // The next connection's first frame starts with its own STX.
    ASSERT_TRUE(Open("127.0.0.1", acu.Port()));
    // The harness counts over its whole life, so the second connection makes this 2.
    ASSERT_TRUE(WaitUntil([&] { return harness->Connected() == 2; }));
    ASSERT_TRUE(acu.WaitForConnections(2));
    acu.SendFrame("{\"whole\":1}");
    ASSERT_TRUE(WaitUntil([&] { return harness->Messages().size() == 1; }));
    EXPECT_EQ(harness->Messages(), std::vector<std::string>{"{\"whole\":1}"});
}

TEST_F(OrbitalSocket, TenMegabytesWithoutEtxCostBoundedMemory)
{
    FakeOrbitalAcu acu;
    ASSERT_TRUE(Open("127.0.0.1", acu.Port()));
    ASSERT_TRUE(WaitUntil([&] { return harness->Connected() == 1; }));
    ASSERT_TRUE(acu.WaitForConnections(1));
    // The start mark opens a frame that goes on for 10 MiB without an end mark. The collector has
    // to give it up and still recognise the next start mark.
    acu.Send(S + std::string(10 * 1024 * 1024, 'z'));
    acu.SendFrame("{\"after\":1}");
    ASSERT_TRUE(WaitUntil([&] { return harness->Messages().size() == 1; }, std::chrono::seconds(60)));
    EXPECT_EQ(harness->Messages(), std::vector<std::string>{"{\"after\":1}"});
    // Read on the loop thread, which is where the collector is filled. The factor of two allows
    // for a buffer whose capacity grows ahead of its contents.
    EXPECT_LE(thread.Call([&] { return harness->socket.Collector().BufferCapacity(); }),
              2 * OrbitalFrameCollector::kMaxFrameBytes);
}

TEST_F(OrbitalSocket, OpeningAgainDropsTheQueueAndRestarts)
{
    FakeOrbitalAcu acu;
    // Everything happens in one turn of the loop, so the first connection gets no chance to send
    // "old" before the second call replaces it.
    thread.Call([&] {
        std::string message;
        harness->socket.OpenConnection("127.0.0.1", acu.Port(), message);
        harness->socket.SendText("{\"old\":1}", true);
        harness->socket.OpenConnection("127.0.0.1", acu.Port(), message);
        EXPECT_EQ(harness->socket.QueuedFrames(), 0u);
        harness->socket.SendText("{\"new\":1}", true);
    });
    ASSERT_TRUE(acu.WaitForFrames(1));
    // Had the old frame survived the reopening, it would have arrived first and failed this
    // comparison.
    EXPECT_EQ(acu.Texts(), std::vector<std::string>{"{\"new\":1}"});
}

} // namespace
