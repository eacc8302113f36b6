#pragma once
// A fake MEOS antenna control unit for the plug-in's tests: HTTP/1.1 on
// 127.0.0.1 and an ephemeral port, plain or TLS. It takes JSON-RPC commands
// (POST "/json-rpc", keep-alive) and serves the telemetry stream (GET
// "/telemetry/json", an open-ended event stream whose bytes the test
// sends). Every connection runs on its own thread.

#include <openssl/ssl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace meostest {

struct UnitRequest {
    std::string method;
    std::string target;
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
    int connection = 0; // number of the connection it came on, from 1
};

struct CommandReply {
    // Stall: never answer; Reset: drop the connection with a reset.
    enum class Mode { Normal, Stall, Reset };
    std::string body = "{\"id\":\"0\",\"jsonrpc\":\"2.0\",\"result\":null}";
    Mode mode = Mode::Normal;
};

class FakeMeosUnit {
public:
    using CommandHandler = std::function<CommandReply(const UnitRequest&)>;

    // tls: a server context (taken over and freed), or null for plain HTTP;
    // port 0: an ephemeral one.
    explicit FakeMeosUnit(SSL_CTX* tls = nullptr, std::uint16_t port = 0);
    ~FakeMeosUnit();
    FakeMeosUnit(const FakeMeosUnit&) = delete;
    FakeMeosUnit& operator=(const FakeMeosUnit&) = delete;

    std::uint16_t Port() const { return port_; }
    void Stop();

    // Commands, in arrival order.
    void SetCommandHandler(CommandHandler handler);
    std::vector<UnitRequest> Commands() const;
    bool WaitForCommands(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

    // Streams: each request answered with the event-stream headers; bytes
    // given to Send go to the newest stream. `opening` is sent on every new
    // stream right after the headers.
    void SetStreamOpening(std::string bytes);
    std::vector<UnitRequest> Streams() const;
    bool WaitForStreams(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
    void Send(const std::string& bytes);
    // Closes the newest stream from the unit's side.
    void CloseStream();
    // True once the client has gone from stream number `index` (from 0).
    bool WaitForStreamGone(std::size_t index, std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

    // Every request of any kind, and the connections accepted.
    std::vector<UnitRequest> AllRequests() const;
    int Connections() const { return connections_.load(); }

private:
    struct StreamState {
        std::string outgoing;
        bool close = false;
        bool gone = false;
    };

    void AcceptLoop();
    void Serve(int fd, int connection);

    SSL_CTX* tls_;
    int listenFd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::thread acceptThread_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::thread> workers_;
    std::vector<int> openFds_;
    CommandHandler handler_;
    std::vector<UnitRequest> commands_;
    std::vector<UnitRequest> streams_;
    std::vector<UnitRequest> all_;
    std::vector<std::shared_ptr<StreamState>> streamStates_;
    std::string opening_;
};

// A port on 127.0.0.1 where nothing listens (connections are refused).
std::uint16_t RefusingPort();

} // namespace meostest
