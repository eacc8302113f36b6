#pragma once
// Helpers of the time-server tests: a fake SNTP server on 127.0.0.1, a fake
// clock, reply building, a scoped temporary folder, and starting chronolink
// with its standard streams on pipes. Nothing here reaches beyond 127.0.0.1.

#include "timeserver/Clock.h"
#include "timeserver/NtpTimestamp.h"
#include "timeserver/Synch.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tstest {

using Bytes = std::vector<std::uint8_t>;

// A fixed test time: 2024-05-01 12:00:00.250 UTC, NTP 0xE9DCAD40.3FFFFFB6.
inline SystemTime TestTime() { return MakeSystemTime(2024, 5, 1, 12, 0, 0, 250); }

// Returns scripted readings in order (the last one repeats), or the real
// clock when none are scripted; records every time it is asked to set.
class FakeClock final : public Clock {
public:
    FakeClock() = default;
    explicit FakeClock(std::vector<SystemTime> script) : script_(std::move(script)) {}
    ClockReading Now() const override
    {
        if (script_.empty())
            return CurrentUtcTime();
        ClockReading reading;
        reading.utc = script_[std::min(next_, script_.size() - 1)];
        ++next_;
        return reading;
    }
    int SetUtc(const SystemTime& utc) override
    {
        set.push_back(utc);
        return setError;
    }
    std::vector<SystemTime> set;
    int setError = 0;

private:
    std::vector<SystemTime> script_;
    mutable std::size_t next_ = 0;
};

// The NTP time of the real clock moved by `offsetSeconds`.
inline NtpTimestamp RealNtpNow(double offsetSeconds = 0)
{
    FakeClock real;
    NtpTimestamp now = NtpTimestamp::Now(real);
    return now.AddSeconds(offsetSeconds);
}

// What a reply looks like; the defaults make a valid answer of a stratum-2
// server whose receive and transmit times are `serverTime` (or the real
// clock moved by `offsetSeconds` when it is unset).
struct ReplySpec {
    std::uint8_t leapIndicator = 0;
    std::uint8_t version = 3;
    std::uint8_t mode = 4;
    std::uint8_t stratum = 2;
    char referenceId[5] = "GPS\0";
    double offsetSeconds = 0;
    bool useServerTimes = false;
    NtpTimestamp receiveTime;
    NtpTimestamp transmitTime;
    bool copyOriginate = true;   // echo the request's transmit time
    NtpTimestamp originate;      // used when copyOriginate is false
    std::size_t length = 48;     // bytes sent (zeros past 48)
};

inline void PutTimestamp(Bytes& bytes, std::size_t at, const NtpTimestamp& time) { time.ToNetwork(bytes.data() + at); }

inline Bytes BuildReply(const Bytes& request, const ReplySpec& spec)
{
    Bytes reply(std::max<std::size_t>(spec.length, 48), 0);
    reply[0] = static_cast<std::uint8_t>((spec.leapIndicator << 6) | ((spec.version & 7) << 3) | (spec.mode & 7));
    reply[1] = spec.stratum;
    std::memcpy(reply.data() + 12, spec.referenceId, 4);
    if (spec.copyOriginate && request.size() >= 48)
        std::memcpy(reply.data() + 24, request.data() + 40, 8);
    else
        PutTimestamp(reply, 24, spec.originate);
    if (spec.useServerTimes) {
        PutTimestamp(reply, 32, spec.receiveTime);
        PutTimestamp(reply, 40, spec.transmitTime);
    } else {
        const NtpTimestamp now = RealNtpNow(spec.offsetSeconds);
        PutTimestamp(reply, 32, now);
        PutTimestamp(reply, 40, now);
    }
    reply.resize(spec.length);
    return reply;
}

// Binds the socket to a port the system picks on 127.0.0.1; that port.
inline std::uint16_t BindToLoopback(int fd)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// A UDP server on 127.0.0.1 and an ephemeral port that answers each request
// with the datagrams its responder returns (none: silence).
class FakeSntpServer {
public:
    using Responder = std::function<std::vector<Bytes>(const Bytes& request)>;

    explicit FakeSntpServer(Responder responder) : responder_(std::move(responder))
    {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        port_ = BindToLoopback(fd_);
        if (pipe2(stop_, O_CLOEXEC) != 0)
            stop_[0] = stop_[1] = -1;
        thread_ = std::thread([this] { Serve(); });
    }
    // Every request answered with one reply built from `spec`.
    explicit FakeSntpServer(const ReplySpec& spec)
        : FakeSntpServer([spec](const Bytes& request) { return std::vector<Bytes>{BuildReply(request, spec)}; })
    {
    }
    FakeSntpServer(const FakeSntpServer&) = delete;
    FakeSntpServer& operator=(const FakeSntpServer&) = delete;
    ~FakeSntpServer()
    {
        const char byte = 0;
        [[maybe_unused]] ssize_t ignored = write(stop_[1], &byte, 1);
        thread_.join();
        close(fd_);
        close(stop_[0]);
        close(stop_[1]);
    }

    std::uint16_t Port() const { return port_; }
    // Requests received, answered or not.
    int Requests() const { return requests_.load(); }
    Bytes LastRequest() const
    {
        std::lock_guard lock(mutex_);
        return lastRequest_;
    }
    // Waits (bounded) until at least `count` requests came in.
    bool WaitForRequests(int count, std::chrono::seconds bound = std::chrono::seconds(20)) const
    {
        const auto end = std::chrono::steady_clock::now() + bound;
        while (requests_.load() < count) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

private:
    void Serve()
    {
        for (;;) {
            pollfd entries[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (poll(entries, 2, -1) < 0 && errno != EINTR)
                return;
            if (entries[1].revents)
                return;
            if (!(entries[0].revents & POLLIN))
                continue;
            Bytes request(512);
            sockaddr_in peer{};
            socklen_t peerLength = sizeof peer;
            const ssize_t got = recvfrom(fd_, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&peer),
                                         &peerLength);
            if (got < 0)
                continue;
            request.resize(static_cast<std::size_t>(got));
            {
                std::lock_guard lock(mutex_);
                lastRequest_ = request;
            }
            // Counted before the answer goes out: a client holding the answer
            // must never see a count without its request.
            requests_.fetch_add(1);
            for (const Bytes& datagram : responder_(request))
                sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&peer), peerLength);
        }
    }

    Responder responder_;
    int fd_ = -1;
    int stop_[2] = {-1, -1};
    std::uint16_t port_ = 0;
    std::atomic<int> requests_{0};
    mutable std::mutex mutex_;
    Bytes lastRequest_;
    std::thread thread_;
};

// A UDP port on 127.0.0.1 that nobody listens on (bound once, then closed).
inline std::uint16_t ClosedUdpPort()
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const std::uint16_t port = BindToLoopback(fd);
    close(fd);
    return port;
}

// Records the one event of a CSynch call.
struct RecordedEvents final : SynchEvents {
    struct Event {
        std::string kind;  // "passed", "checked" or "failed"
        SntpReply reply;
        std::int32_t code = 0;
        std::string text;
    };
    void SyncPassed(const SntpReply& reply) override { events.push_back({"passed", reply, 0, {}}); }
    void SyncChecked(const SntpReply& reply) override { events.push_back({"checked", reply, 0, {}}); }
    void SyncFailed(std::int32_t code, const std::string& text) override
    {
        events.push_back({"failed", {}, code, text});
    }
    std::vector<Event> events;
};

// A temporary folder removed with everything in it.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "skyvane-timeserver-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// A program with its standard input and output on pipes and its standard
// error in a file; killed and reaped when dropped.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& stderrFile,
                 const std::vector<std::string>& extraEnvironment = {})
    {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            return;
        const int err = open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err, 2);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // An extra variable replaces the inherited one of the same name: glibc
        // reads the first of two, so an inherited XDG folder would win.
        auto nameOf = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e) {
            const std::string_view inherited(*e);
            const bool replaced = std::any_of(extraEnvironment.begin(), extraEnvironment.end(),
                [&](const std::string& extra) { return nameOf(extra) == nameOf(inherited); });
            if (!replaced)
                environment.emplace_back(inherited);
        }
        for (const std::string& e : extraEnvironment)
            environment.push_back(e);
        std::vector<char*> envp;
        for (std::string& e : environment)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        close(err);
        in_ = in[1];
        out_ = out[0];
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess()
    {
        CloseInput();
        if (out_ >= 0)
            close(out_);
        if (pid_ > 0 && status_ < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    int In() const { return in_; }
    int Out() const { return out_; }
    bool WriteBytes(const Bytes& bytes)
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = write(in_, bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }
    void CloseInput()
    {
        if (in_ >= 0) {
            close(in_);
            in_ = -1;
        }
    }
    // Everything left on its standard output up to its end.
    Bytes ReadAll()
    {
        Bytes all;
        std::uint8_t buffer[4096];
        ssize_t n;
        while ((n = read(out_, buffer, sizeof buffer)) > 0)
            all.insert(all.end(), buffer, buffer + n);
        return all;
    }
    // True once it has ended (then Wait returns at once).
    bool Exited()
    {
        if (status_ < 0 && pid_ > 0) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_)
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return status_ >= 0;
    }
    // Its exit code (128 + signal).
    int Wait()
    {
        if (status_ < 0 && pid_ > 0) {
            int status = 0;
            waitpid(pid_, &status, 0);
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return status_;
    }

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    int status_ = -1;
};

// The times the recording clock reported ("... (<ms> ms since 1970)") in a
// standard-error text.
inline std::vector<long long> RecordedClockTimes(const std::string& stderrText)
{
    std::vector<long long> times;
    std::istringstream lines(stderrText);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find("recording clock: ") == std::string::npos)
            continue;
        const std::size_t open = line.rfind('(');
        if (open != std::string::npos)
            times.push_back(std::atoll(line.c_str() + open + 1));
    }
    return times;
}

inline long long RealMillisecondsSince1970()
{
    return UtcMillisecondsSince1970(CurrentUtcTime().utc);
}

}  // namespace tstest
