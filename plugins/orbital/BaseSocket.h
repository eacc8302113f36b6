#pragma once
// CBaseSocket: the Orbital plug-in's TCP client. Non-blocking POSIX socket
// driven by the readiness notifications of its OrbitalLoop; it frames each
// outgoing text (OrbitalFrames.h), keeps a queue of at most 20 frames that the
// socket did not take at once, and hands each received frame to its owner.
//
// Threads: everything runs on the loop thread except SendText / SendBytes,
// which the tracking worker may call for SetPosition. The descriptor, the
// connection state and the queue are read and changed only under the queue
// lock, so a send can never reach a descriptor that the loop thread has just
// closed (and the system handed to another file). A change of the watched
// events that a send needs is posted to the loop thread. The lock is held
// across the system calls and no other lock is taken inside it; the owner is
// never called with it held.

#include "plugins/orbital/OrbitalFrames.h"
#include "plugins/orbital/OrbitalLoop.h"

#include <cerrno>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>

class JsonObjectWriter;

// What the socket calls on its owner (the rotor object), on the loop thread.
class BaseSocketOwner {
public:
    virtual void OnConnected() = 0;
    virtual void OnConnectionClosed() = 0;
    // One received message, without STX and ETX.
    virtual void OnMessage(const char* bytes, std::size_t length) = 0;
    virtual void ReportError(const std::string& text) = 0;

protected:
    ~BaseSocketOwner() = default;
};

class CBaseSocket {
public:
    static constexpr std::size_t kMaxQueuedFrames = 20;
    // A connect failure with the same host, port and code is reported again
    // only when the last report is older than this (100 ns units: one hour).
    static constexpr std::int64_t kReportRepeatTicks = 35999999999;
    // Reported for a host name that does not resolve.
    static constexpr int kHostNotFoundCode = EHOSTUNREACH;

    enum class State {
        None,       // no socket: sends fail
        Resolving,  // waiting for the host name's address
        Connecting, // connect under way
        Connected,
        Failed,     // the attempt failed; sends behave as "not connected"
    };

    CBaseSocket(BaseSocketOwner& owner, OrbitalLoop& loop);
    ~CBaseSocket();
    CBaseSocket(const CBaseSocket&) = delete;
    CBaseSocket& operator=(const CBaseSocket&) = delete;

    // Loop thread. Closes, then starts a connection to `host` (a numeric
    // IPv4 or IPv6 address, or a name looked up asynchronously) and `port`.
    // True when the attempt is under way; false when none was started, with
    // IDS_ORBITAL_CONNECT_FAILED in `message` when there is a reason to give (none for an
    // empty host or port 0).
    bool OpenConnection(const std::string& host, std::uint16_t port, std::string& message);
    // Loop thread. Drops every queued frame and closes the socket.
    void CloseConnection();

    // Any thread. Frames the text and sends it (SendBytes).
    bool SendJson(const JsonObjectWriter& object, bool queueIfBlocked);
    bool SendText(std::string_view text, bool queueIfBlocked);
    // Any thread. With an empty queue the frame is sent at once. When the
    // socket would block or is not connected yet, or frames already wait,
    // the frame is queued with `queueIfBlocked` (the oldest dropped beyond 20)
    // and dropped without it; the result is then false only when frames were
    // waiting. False for a send error and when there is no socket.
    bool SendBytes(const char* bytes, std::size_t length, bool queueIfBlocked);

    // Loop events, on the loop thread.
    void OnReadable();
    void OnWritable();
    void OnHostLookedUp(std::uint64_t ticket, const std::vector<OrbitalAddress>& addresses);

    // For tests and the owner.
    State GetState() const;
    std::size_t QueuedFrames() const;
    const OrbitalFrameCollector& Collector() const { return collector_; }

private:
    struct Packet {
        std::string bytes;
        std::size_t sent = 0; // >0: the frame is partly on the wire and must finish first
    };

    // Creates the socket and starts connecting; 0, or the error code.
    int StartConnect(const OrbitalAddress& address);
    void ConnectFailed(int code);
    void PeerClosed();
    // Sends queued frames until the queue is empty or the socket would block.
    void Drain();
    void AppendToQueue(const char* bytes, std::size_t length);
    // Loop thread: watch what the state and the queue ask for.
    void UpdateWatch();
    // Any thread: UpdateWatch on the loop thread.
    void RequestWatchUpdate();
    std::string ConnectFailedText(int code) const;

    BaseSocketOwner& owner_;
    OrbitalLoop& loop_;

    mutable std::mutex queueMutex_; // guards the members down to `state_`
    std::deque<Packet> queue_;
    int fd_ = -1;
    State state_ = State::None;

    // Loop thread only.
    OrbitalFrameCollector collector_;
    std::string host_;
    std::uint16_t port_ = 0;
    std::uint64_t lookupTicket_ = 0;
    std::int64_t lastReportTicks_ = 0;
    std::string lastReportKey_;
};
