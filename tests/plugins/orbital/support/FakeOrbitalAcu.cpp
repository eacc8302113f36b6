/*
 * One thread polls three descriptors: an eventfd for wake-ups, the listening socket and the
 * current connection. Calls that act on the connection are queued as commands and run on that
 * thread, so the connection's state needs no lock. Incoming bytes pass from Run through Read to
 * Received, which cuts them into frames and stores them under mutex_. The getters copy those
 * results under the same mutex, and the Wait calls sleep on changed_ until a result fits or the
 * limit passes.
 */
#include "FakeOrbitalAcu.h"

#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace {

constexpr char kStx = 0x02;
constexpr char kEtx = 0x03;
constexpr std::size_t kMaxFrame = 1 << 20;

// Binding to port 0 lets the kernel pick a free port; this asks which one it picked, in host byte
// order.
std::uint16_t BoundPort(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

int BoundLoopbackSocket()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0)
        throw std::runtime_error("bind");
    return fd;
}

} // namespace

// Listening starts before the constructor returns, so a client may connect at once and waits in
// the backlog until the thread accepts it. The eventfd must exist before the thread starts,
// because Run polls it from its first pass.
FakeOrbitalAcu::FakeOrbitalAcu()
{
    listener_ = BoundLoopbackSocket();
    if (listen(listener_, 8) < 0)
        throw std::runtime_error("listen");
    port_ = BoundPort(listener_);
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    thread_ = std::thread([this] { Run(); });
}

// The thread is joined before the descriptors are closed, since it may still be polling them.
// After the join connection_ can be read here without a race.
FakeOrbitalAcu::~FakeOrbitalAcu()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    const std::uint64_t one = 1;
    (void)!write(wake_, &one, sizeof one);
    thread_.join();
    if (connection_ >= 0)
        close(connection_);
    close(listener_);
    close(wake_);
}

// Returns before the command has run. Commands run in the order they were queued.
void FakeOrbitalAcu::Command(std::function<void()> command)
{
    {
        std::lock_guard lock(mutex_);
        commands_.push_back(std::move(command));
    }
    const std::uint64_t one = 1;
    (void)!write(wake_, &one, sizeof one);
}

// Sends until the outbox is empty or the socket takes no more. Of 100 bytes with 60 taken, 40 stay
// and Run then polls for POLLOUT. MSG_NOSIGNAL turns a write to a closed peer into an error
// instead of a signal that would end the test process.
void FakeOrbitalAcu::Flush()
{
    while (connection_ >= 0 && !outbox_.empty()) {
        const ssize_t n = send(connection_, outbox_.data(), outbox_.size(), MSG_NOSIGNAL);
        if (n > 0) {
            outbox_.erase(0, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            CloseCurrent();
        return;
    }
}

void FakeOrbitalAcu::Run()
{
    for (;;) {
        pollfd fds[3] = {{wake_, POLLIN, 0}, {listener_, POLLIN, 0}, {-1, 0, 0}};
        if (connection_ >= 0) {
            fds[2].fd = connection_;
            // Even with no events requested, poll reports POLLHUP and POLLERR, so a lost
            // connection is noticed while reading is off.
            fds[2].events = static_cast<short>((reading_ ? POLLIN : 0) | (!outbox_.empty() ? POLLOUT : 0));
        }
        if (poll(fds, 3, -1) < 0 && errno != EINTR)
            return;
        if (fds[0].revents & POLLIN) {
            // Reading resets the counter, so several wake-ups may merge into one pass. It comes
            // before the swap: a command queued after the swap writes again and wakes the next
            // poll.
            std::uint64_t count = 0;
            (void)!read(wake_, &count, sizeof count);
            std::deque<std::function<void()>> commands;
            {
                std::lock_guard lock(mutex_);
                if (stop_)
                    return;
                commands.swap(commands_);
            }
            // Run without the lock, because a command may reach CloseCurrent, which takes mutex_
            // itself.
            for (auto& command : commands)
                command();
            continue; // the connection may have changed
        }
        if (fds[1].revents & POLLIN) {
            Accept();
            continue;
        }
        if (connection_ >= 0 && (fds[2].revents & POLLOUT))
            Flush();
        // While reading, a hang-up also goes through Read, so data that arrived before it is still
        // collected; recv then returns 0 and closes the connection.
        if (connection_ >= 0 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) && reading_)
            Read();
        else if (connection_ >= 0 && (fds[2].revents & (POLLHUP | POLLERR)) && !reading_) {
            // Left open, a hung-up connection would make each poll return at once and the loop
            // would spin.
            CloseCurrent();
        }
    }
}

void FakeOrbitalAcu::Accept()
{
    // Non-blocking, so that a slow peer can't hold up the one thread in send or recv.
    const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0)
        return;
    // A newcomer replaces the current connection. This must precede the lock below, which
    // CloseCurrent also takes. The parser is then reset so that half a frame from the old
    // connection can't join the new one's bytes.
    if (connection_ >= 0)
        CloseCurrent();
    connection_ = fd;
    collecting_ = false;
    frame_.clear();
    framesOnConnection_ = 0;
    std::lock_guard lock(mutex_);
    ++connections_;
    connected_ = true;
    changed_.notify_all();
}

// Call without holding mutex_. Unsent bytes are dropped, so they can't reach the next connection.
// Does nothing when no connection is open.
void FakeOrbitalAcu::CloseCurrent()
{
    if (connection_ < 0)
        return;
    close(connection_);
    connection_ = -1;
    outbox_.clear();
    std::lock_guard lock(mutex_);
    connected_ = false;
    changed_.notify_all();
}

void FakeOrbitalAcu::Read()
{
    char buffer[64 * 1024];
    const ssize_t n = recv(connection_, buffer, sizeof buffer, 0);
    if (n > 0) {
        Received(buffer, static_cast<std::size_t>(n));
        return;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    CloseCurrent();
}

// collecting_ and frame_ outlast the call, so a frame split over two reads is joined: STX [1 and
// then ,2] ETX gives the one frame [1,2].
void FakeOrbitalAcu::Received(const char* bytes, std::size_t length)
{
    const int connection = connections_; // written on this thread only
    {
        std::lock_guard lock(mutex_);
        bytes_ += length;
    }
    // The connection check ends the loop once closeAfter_ has closed it: with a limit of 1 and two
    // frames in one read, only the first is recorded.
    for (std::size_t i = 0; i < length && connection_ >= 0; ++i) {
        const char b = bytes[i];
        if (!collecting_) {
            if (b == kStx) {
                collecting_ = true;
                frame_.clear();
            } else {
                std::lock_guard lock(mutex_);
                broken_.push_back("byte outside a frame: " + std::to_string(static_cast<unsigned char>(b)));
            }
            continue;
        }
        // The text so far counts as broken and a new frame starts here: STX ab STX {} ETX notes ab
        // and records {}.
        if (b == kStx) {
            std::lock_guard lock(mutex_);
            broken_.push_back("STX inside: " + frame_);
            frame_.clear();
            continue;
        }
        if (b != kEtx) {
            // Bytes past the limit are dropped, but the frame still ends at its ETX and is
            // recorded cut short.
            if (frame_.size() < kMaxFrame)
                frame_.push_back(b);
            continue;
        }
        collecting_ = false;
        const bool json = nlohmann::json::accept(frame_);
        {
            std::lock_guard lock(mutex_);
            if (!json)
                broken_.push_back(frame_);
            // A frame that isn't JSON is in both lists, so it counts towards FrameCount and
            // WaitForFrames too.
            frames_.push_back({connection, frame_});
            changed_.notify_all();
        }
        ++framesOnConnection_;
        if (closeAfter_ > 0 && framesOnConnection_ >= closeAfter_)
            CloseCurrent();
    }
}

std::vector<FakeOrbitalAcu::Frame> FakeOrbitalAcu::Frames() const
{
    std::lock_guard lock(mutex_);
    return frames_;
}

std::vector<std::string> FakeOrbitalAcu::Texts() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> texts;
    for (const Frame& f : frames_)
        texts.push_back(f.text);
    return texts;
}

std::size_t FakeOrbitalAcu::FrameCount() const
{
    std::lock_guard lock(mutex_);
    return frames_.size();
}

int FakeOrbitalAcu::Connections() const
{
    std::lock_guard lock(mutex_);
    return connections_;
}

bool FakeOrbitalAcu::Connected() const
{
    std::lock_guard lock(mutex_);
    return connected_;
}

std::vector<std::string> FakeOrbitalAcu::BrokenFrames() const
{
    std::lock_guard lock(mutex_);
    return broken_;
}

std::size_t FakeOrbitalAcu::BytesReceived() const
{
    std::lock_guard lock(mutex_);
    return bytes_;
}

bool FakeOrbitalAcu::WaitForFrames(std::size_t count, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return frames_.size() >= count; });
}

// Looks at the newest frame only, so a text soon followed by another may be missed; it suits the
// last text expected.
bool FakeOrbitalAcu::WaitForLastText(const std::string& text, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return !frames_.empty() && frames_.back().text == text; });
}

bool FakeOrbitalAcu::WaitForConnections(int count, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return connections_ >= count; });
}

// Returns true at once when no connection is open, also before the first one is accepted.
bool FakeOrbitalAcu::WaitForPeerClose(std::chrono::milliseconds limit) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return !connected_; });
}

// Whether there is a connection is decided when the command runs, not at the call. New bytes queue
// behind unsent ones, which keeps their order.
void FakeOrbitalAcu::Send(std::string bytes)
{
    Command([this, bytes = std::move(bytes)] {
        if (connection_ < 0)
            return;
        outbox_ += bytes;
        Flush();
    });
}

void FakeOrbitalAcu::SendFrame(const std::string& text) { Send(std::string(1, kStx) + text + std::string(1, kEtx)); }

// Queued bytes get one attempt first; what the socket doesn't take then is discarded.
void FakeOrbitalAcu::CloseConnection()
{
    Command([this] {
        Flush();
        CloseCurrent();
    });
}

void FakeOrbitalAcu::SetReading(bool reading)
{
    Command([this, reading] { reading_ = reading; });
}

void FakeOrbitalAcu::CloseAfterFrames(std::size_t frames)
{
    Command([this, frames] { closeAfter_ = frames; });
}

// The socket stays bound until destruction, so no other process is given the port meanwhile.
RefusingPort::RefusingPort()
{
    fd_ = BoundLoopbackSocket();
    port_ = BoundPort(fd_);
}

RefusingPort::~RefusingPort() { close(fd_); }
