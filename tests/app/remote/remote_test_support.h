#pragma once
// Shared pieces of the remote-control tests: a log sink that keeps what is
// reported, a blocking-free TCP client on a plain socket (so that a test
// can also play a peer that never reads), and event pumping.

#include "model/core/Notifications.h"
#include "model/elements/TwoLineElements.h"
#include "model/objects/Satellite.h"
#include "model/objects/SatelliteCatalog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace remotetest {

// Runs the event loop until the condition holds; false when it never did
// (a safety net against hangs, not a timing check).
inline bool PumpUntil(const std::function<bool()>& condition, int limitMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents();
    }
    return true;
}

// Runs the event loop for a while.
inline void PumpFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct LogLine {
    int severity;
    std::string text;
};

// Keeps every log line reported while it is attached.
class LogRecorder : public NotificationSink, public std::enable_shared_from_this<LogRecorder> {
public:
    void Post(Notification n) override
    {
        if (n.message != UWM_LOG_MESSAGE)
            return;
        std::lock_guard lock(mutex_);
        lines_.push_back({static_cast<int>(n.lParam), n.text});
    }
    std::vector<LogLine> Lines()
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    void Clear()
    {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

private:
    std::mutex mutex_;
    std::vector<LogLine> lines_;
};

// Attaches a recorder for the life of the object.
class AttachedLog {
public:
    AttachedLog() : recorder_(std::make_shared<LogRecorder>()) { AttachNotificationSink(recorder_); }
    ~AttachedLog() { AttachNotificationSink(nullptr); }
    LogRecorder& operator*() { return *recorder_; }
    LogRecorder* operator->() { return recorder_.get(); }

private:
    std::shared_ptr<LogRecorder> recorder_;
};

// A blocking TCP socket connected to 127.0.0.1:port (receiveBuffer > 0: that
// small a kernel receive buffer); `connected` says whether it worked.
inline int ConnectToLoopback(uint16_t port, bool& connected, int receiveBuffer = 0)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    return fd;
}

// A blocking peer for another thread: connects, reads the prompt, may answer
// and read the reply; every wait bounded.
class ThreadPeer {
public:
    explicit ThreadPeer(uint16_t port)
    {
        fd_ = remotetest::ConnectToLoopback(port, ok_);
        const timeval wait{10, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    }
    ~ThreadPeer() { ::close(fd_); }
    bool Connected() const { return ok_; }
    // Ends both directions: a send or read blocked on another thread returns.
    void Close() { ::shutdown(fd_, SHUT_RDWR); }
    ThreadPeer(const ThreadPeer&) = delete;
    ThreadPeer& operator=(const ThreadPeer&) = delete;
    // The next NUL-ended message; empty at the end of the connection.
    std::string Read()
    {
        size_t nul = buffer_.find('\0', start_);
        char chunk[65536];
        while (ok_ && nul == std::string::npos) {
            buffer_.erase(0, start_);
            start_ = 0;
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n <= 0)
                break;
            buffer_.append(chunk, static_cast<size_t>(n));
            nul = buffer_.find('\0');
        }
        if (nul == std::string::npos)
            return {};
        std::string message = buffer_.substr(start_, nul - start_);
        start_ = nul + 1;
        return message;
    }
    void Send(const std::string& message) { ::send(fd_, message.c_str(), message.size() + 1, MSG_NOSIGNAL); }
    // Reads the prompt and answers it; true when the login was accepted.
    bool LogIn(const std::string& answer)
    {
        if (Read() != "100 Login:")
            return false;
        Send(answer);
        return Read().rfind("300 ", 0) == 0;
    }
    // Every byte, blocking while the system's buffer is full.
    bool SendBytes(std::string_view bytes)
    {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }

private:
    int fd_ = -1;
    bool ok_ = false;
    std::string buffer_;
    size_t start_ = 0;
};

// A TCP peer on a plain non-blocking socket; every wait pumps the event loop
// so that the server in this thread runs.
class WireClient {
public:
    // receiveBuffer > 0: a small kernel receive buffer (a slow peer).
    explicit WireClient(uint16_t port, int receiveBuffer = 0)
    {
        fd_ = ConnectToLoopback(port, connected_, receiveBuffer);
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
        sockaddr_in local{};
        socklen_t length = sizeof local;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length);
        localPort_ = ntohs(local.sin_port);
    }
    ~WireClient() { Close(); }
    WireClient(const WireClient&) = delete;
    WireClient& operator=(const WireClient&) = delete;

    bool Connected() const { return connected_; }
    uint16_t LocalPort() const { return localPort_; }
    void Close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

    // Sends all bytes, pumping while the kernel buffer is full.
    bool SendBytes(std::string_view bytes)
    {
        size_t sent = 0;
        QElapsedTimer timer;
        timer.start();
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n > 0) {
                sent += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                return false;
            if (timer.elapsed() > 30000)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        }
        return true;
    }
    // One message with its NUL.
    bool Send(const std::string& message) { return SendBytes(std::string_view(message.c_str(), message.size() + 1)); }

    // The next NUL-terminated message; nullopt when the connection ended
    // (or nothing came within the safety limit).
    std::optional<std::string> Read(int limitMs = 20000)
    {
        const bool got = PumpUntil(
            [this] {
                Fill();
                return buffer_.find('\0') != std::string::npos || closed_;
            },
            limitMs);
        const size_t nul = buffer_.find('\0');
        if (!got || nul == std::string::npos)
            return std::nullopt;
        std::string message = buffer_.substr(0, nul);
        buffer_.erase(0, nul + 1);
        return message;
    }
    // True once the server ended the connection (all its messages read).
    bool WaitClosed(int limitMs = 20000)
    {
        return PumpUntil(
            [this] {
                Fill();
                return closed_;
            },
            limitMs);
    }
    // Bytes received but not yet taken as messages.
    const std::string& Buffered() const { return buffer_; }

    // Logs in with the answer and returns the reply.
    std::optional<std::string> Login(const std::string& answer)
    {
        if (Read() != std::optional<std::string>("100 Login:"))
            return std::nullopt;
        Send(answer);
        return Read();
    }

private:
    void Fill()
    {
        char chunk[65536];
        for (;;) {
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n > 0) {
                buffer_.append(chunk, static_cast<size_t>(n));
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                closed_ = true;
            return;
        }
    }

    int fd_ = -1;
    bool connected_ = false;
    bool closed_ = false;
    uint16_t localPort_ = 0;
    std::string buffer_;
};

// The ISS element set the language tests use.
inline const char* kIssLine1 = "1 25544U 98067A   24001.50000000  .00016717  00000+0  30166-3 0  9992";
inline const char* kIssLine2 = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.50103472431252";

inline OrbitMeanElementsMessageNameId TleRecord(const std::string& name, const char* line1, const char* line2)
{
    OrbitMeanElementsMessageNameId record;
    uint32_t number = 0;
    EXPECT_TRUE(ParseTwoLineElements(line1, line2, record, number));
    record.objectName = name;
    record.noradCatId = static_cast<int32_t>(number);
    return record;
}

} // namespace remotetest

namespace remotetest {

// Measures how late a short user-interface timer fires while a test floods
// a server on the same thread: the largest gap between two firings, and how
// often it fired (any thread may ask). A gap leaves out the time the thread
// spent waiting for a processor (its run-queue wait): on a loaded machine the
// thread runs later, which is no fault of the loop, while a loop held by the
// server (computing or blocked) still shows its whole hold.
class TimerGapProbe {
public:
    explicit TimerGapProbe(int intervalMs = 20)
    {
        timer_.setInterval(intervalMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 waitedNs = RunQueueWaitNs();
            if (clock_.isValid()) {
                const qint64 gapMs = clock_.restart() - (waitedNs - lastWaitedNs_) / 1000000;
                maxGapMs_ = std::max(maxGapMs_, gapMs);
            } else {
                clock_.start();
            }
            lastWaitedNs_ = waitedNs;
            ++firings_;
        });
        timer_.start();
    }
    qint64 MaxGapMs() const { return maxGapMs_; }
    int Firings() const { return firings_; }

private:
    // The calling thread's time spent runnable but not running, in
    // nanoseconds (the second field of its schedstat); 0 when unknown.
    static qint64 RunQueueWaitNs()
    {
        std::FILE* file = std::fopen("/proc/thread-self/schedstat", "r");
        if (!file)
            return 0;
        unsigned long long running = 0, waiting = 0;
        const bool read = std::fscanf(file, "%llu %llu", &running, &waiting) == 2;
        std::fclose(file);
        return read ? static_cast<qint64>(waiting) : 0;
    }

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 lastWaitedNs_ = 0;
    qint64 maxGapMs_ = 0;
    std::atomic<int> firings_{0}; // read by flooding threads too
};

// Lowers this process's soft descriptor limit for the life of the object.
class DescriptorLimit {
public:
    explicit DescriptorLimit(rlim_t soft)
    {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = std::min(soft, saved_.rlim_max);
        ok_ = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;
    bool Ok() const { return ok_; }

    // Descriptors this process holds now.
    static int OpenCount()
    {
        int count = 0;
        for (int fd = 0; fd < 65536; ++fd)
            if (::fcntl(fd, F_GETFD) != -1)
                ++count;
        return count;
    }

private:
    rlimit saved_{};
    bool ok_ = false;
};

} // namespace remotetest
