#pragma once
// A fake Orbital antenna control unit for the tests: a TCP server on
// 127.0.0.1 (ephemeral port) with one current connection, served by its own
// thread. It records every frame it receives, with the number of the
// connection it came on, and notes any frame that is not complete JSON (an
// STX inside a frame, or text that does not parse), so a write that reached
// a wrong descriptor or a broken frame shows. Safe from any thread.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FakeOrbitalAcu {
public:
    struct Frame {
        int connection; // 1 for the first accepted connection
        std::string text;
    };

    FakeOrbitalAcu();
    ~FakeOrbitalAcu();
    FakeOrbitalAcu(const FakeOrbitalAcu&) = delete;
    FakeOrbitalAcu& operator=(const FakeOrbitalAcu&) = delete;

    std::uint16_t Port() const { return port_; }

    std::vector<Frame> Frames() const;
    std::vector<std::string> Texts() const;
    std::size_t FrameCount() const;
    int Connections() const;
    bool Connected() const;
    // Frames that were not complete JSON.
    std::vector<std::string> BrokenFrames() const;
    std::size_t BytesReceived() const;

    bool WaitForFrames(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
    // Waits until the newest frame reads text; cheap however many came before.
    bool WaitForLastText(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
    bool WaitForConnections(int count, std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
    // Waits until the current connection was closed by the peer.
    bool WaitForPeerClose(std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

    // Sends bytes on the current connection (dropped when there is none).
    void Send(std::string bytes);
    // Sends one frame: STX, text, ETX.
    void SendFrame(const std::string& text);
    // Closes the current connection.
    void CloseConnection();
    // Stops reading the current and later connections (a peer that never
    // reads), or reads again.
    void SetReading(bool reading);
    // Closes each connection once it has delivered `frames` frames (0: never).
    void CloseAfterFrames(std::size_t frames);

private:
    void Run();
    void Command(std::function<void()> command);
    void Accept();
    void Read();
    void CloseCurrent();
    void Flush();
    void Received(const char* bytes, std::size_t length);

    int listener_ = -1;
    int wake_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool stop_ = false;
    std::deque<std::function<void()>> commands_;
    std::vector<Frame> frames_;
    std::vector<std::string> broken_;
    int connections_ = 0;
    bool connected_ = false;
    std::size_t bytes_ = 0;

    // Server thread only.
    int connection_ = -1;
    bool reading_ = true;
    std::size_t closeAfter_ = 0;
    std::size_t framesOnConnection_ = 0;
    bool collecting_ = false;
    std::string frame_;
    std::string outbox_;
};

// A local port on which connections are refused: bound, never listening.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    std::uint16_t Port() const { return port_; }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};
