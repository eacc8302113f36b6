#pragma once
// A small HTTP/1.1 server on 127.0.0.1 and an ephemeral port for tests, plain
// or with TLS. Each connection runs on its own thread and may carry several
// requests (keep-alive). Replies come from a handler; special modes answer
// badly on purpose (never answer, cut the body short, accept without a
// handshake).

#include <openssl/ssl.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace gptest {

struct FakeRequest {
    std::string method;
    std::string target;                        // as sent, e.g. "/NORAD/elements/gp.php?GROUP=x"
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
};

struct FakeResponse {
    enum class Mode {
        Normal,   // status, headers and body
        Hang,     // read the request, never answer
        Truncate, // announce more bytes than are sent, then close
    };
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    Mode mode = Mode::Normal;
};

class FakeHttpServer {
public:
    using Handler = std::function<FakeResponse(const FakeRequest&)>;

    // tls: server context (taken over and freed), or null for plain HTTP.
    // hangOnAccept: accept connections and never read or answer.
    explicit FakeHttpServer(Handler handler, SSL_CTX* tls = nullptr, bool hangOnAccept = false);
    ~FakeHttpServer();
    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;

    uint16_t Port() const { return port_; }
    std::vector<FakeRequest> Requests() const;
    int Connections() const { return connections_.load(); }
    void Stop();

private:
    void AcceptLoop();
    void Serve(int fd);
    bool WaitReadable(int fd) const;

    Handler handler_;
    SSL_CTX* tls_;
    bool hangOnAccept_;
    int listenFd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::thread acceptThread_;
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    std::vector<std::thread> workers_;
    std::vector<int> openFds_;
    std::vector<FakeRequest> requests_;
};

} // namespace gptest
