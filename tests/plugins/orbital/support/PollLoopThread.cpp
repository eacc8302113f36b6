/*
 * One thread polls an eventfd and the socket of the current Loop, and derives the poll timeout
 * from that Loop's timers. The Loop only records what to watch; Run reads it afresh on each pass
 * and calls the event handlers. Tasks from any thread go through a locked queue and the eventfd.
 * The Loop's own fields and loop_ have no lock, so apart from posting, a Loop is to be created,
 * used and destroyed on this thread.
 */
#include "PollLoopThread.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>

using Clock = std::chrono::steady_clock;

// The OrbitalLoop of one object. Tasks it posts carry its generation and are
// dropped once it is destroyed.
class PollLoopThread::Loop final : public OrbitalLoop {
public:
    Loop(PollLoopThread& thread, OrbitalLoopEvents& events) : thread_(thread), events_(events), alive_(std::make_shared<bool>(true))
    {
        thread_.loop_ = this;
    }
    // Clears the registration only if it is still this object's, as a newer Loop may have taken
    // its place.
    ~Loop() override
    {
        *alive_ = false;
        if (thread_.loop_ == this)
            thread_.loop_ = nullptr;
    }

    // Takes effect at the next poll. A negative fd switches both directions off; the descriptor
    // stays the caller's to close.
    void WatchSocket(int fd, bool read, bool write) override
    {
        fd_ = fd;
        read_ = fd >= 0 && read;
        write_ = fd >= 0 && write;
    }
    // Starting a running timer again moves its due time to a full period from now.
    void StartTimer(OrbitalTimer timer, std::chrono::milliseconds period) override
    {
        Timer& t = timers_[static_cast<std::size_t>(timer)];
        t.period = period;
        t.due = Clock::now() + period;
    }
    void StopTimer(OrbitalTimer timer) override { timers_[static_cast<std::size_t>(timer)].due.reset(); }
    bool TimerRunning(OrbitalTimer timer) const override
    {
        return timers_[static_cast<std::size_t>(timer)].due.has_value();
    }
    void LookupHost(const std::string& name, std::uint64_t ticket) override
    {
        std::vector<OrbitalAddress> addresses;
        if (name == "localhost") {
            OrbitalAddress address;
            auto* v4 = reinterpret_cast<sockaddr_in*>(&address.storage);
            v4->sin_family = AF_INET;
            v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.length = sizeof(sockaddr_in);
            addresses.push_back(address);
        }
        Post([this, ticket, addresses] { events_.OnHostLookedUp(ticket, addresses); });
    }
    void Post(std::function<void()> task) override
    {
        // The task holds its own share of the flag, which can therefore be checked after the Loop
        // is gone.
        thread_.Post([alive = alive_, task = std::move(task)] {
            if (*alive)
                task();
        });
    }
    bool OnLoopThread() const override { return thread_.OnThread(); }

    struct Timer {
        std::chrono::milliseconds period{0};
        // Empty while the timer is stopped.
        std::optional<Clock::time_point> due;
    };

    PollLoopThread& thread_;
    OrbitalLoopEvents& events_;
    std::shared_ptr<bool> alive_; // read and written on the loop thread only
    int fd_ = -1;
    bool read_ = false;
    bool write_ = false;
    std::array<Timer, kOrbitalTimerCount> timers_{};
};

PollLoopThread::PollLoopThread()
{
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    thread_ = std::thread([this] { Run(); });
}

// Tasks still queued when the stop is seen are dropped without being run.
PollLoopThread::~PollLoopThread()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    Wake();
    thread_.join();
    close(wake_);
}

// The factory and its loops refer to this object, so it must outlive them.
OrbitalLoopFactory PollLoopThread::Factory()
{
    return [this](OrbitalLoopEvents& events) { return std::make_unique<Loop>(*this, events); };
}

void PollLoopThread::Wake()
{
    const std::uint64_t one = 1;
    (void)!write(wake_, &one, sizeof one);
}

void PollLoopThread::Post(std::function<void()> task)
{
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    Wake();
}

void PollLoopThread::Run()
{
    for (;;) {
        int timeout = -1;
        pollfd fds[2] = {{wake_, POLLIN, 0}, {-1, 0, 0}};
        if (loop_) {
            const auto now = Clock::now();
            for (const Loop::Timer& t : loop_->timers_)
                if (t.due) {
                    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(*t.due - now).count();
                    // The cast cuts off fractions, so 4.7 ms becomes 4 and the added 1 makes it 5.
                    // Otherwise poll would return before the timer is due and the loop would spin.
                    // The earliest timer sets the timeout.
                    const int ms = wait < 0 ? 0 : static_cast<int>(wait) + 1;
                    timeout = timeout < 0 ? ms : std::min(timeout, ms);
                }
            if (loop_->fd_ >= 0 && (loop_->read_ || loop_->write_)) {
                fds[1].fd = loop_->fd_;
                fds[1].events = static_cast<short>((loop_->read_ ? POLLIN : 0) | (loop_->write_ ? POLLOUT : 0));
            }
        }
        if (poll(fds, 2, timeout) < 0 && errno != EINTR)
            return;

        if (fds[0].revents & POLLIN) {
            std::uint64_t count = 0;
            (void)!read(wake_, &count, sizeof count);
            std::vector<std::function<void()>> tasks;
            {
                std::lock_guard lock(mutex_);
                if (stop_)
                    return;
                tasks.swap(tasks_);
            }
            // Run without the lock, since a task may call Post; what it posts waits for the next
            // pass.
            for (auto& task : tasks)
                task();
            continue; // the watched socket may have changed
        }
        if (loop_ && fds[1].fd >= 0 && fds[1].fd == loop_->fd_) {
            // Errors wake both directions, as Qt's notifiers do.
            const short r = fds[1].revents;
            if (loop_->write_ && (r & (POLLOUT | POLLERR | POLLHUP)))
                loop_->events_.OnSocketWritable();
            // Checked again because the writable handler may have destroyed the Loop or changed
            // its socket, and these results belong to the old one.
            if (loop_ && loop_->fd_ == fds[1].fd && loop_->read_ && (r & (POLLIN | POLLERR | POLLHUP)))
                loop_->events_.OnSocketReadable();
        }
        if (loop_) {
            const auto now = Clock::now();
            // loop_ is tested on each round, as a timer handler may destroy the Loop.
            for (int i = 0; i < kOrbitalTimerCount && loop_; ++i) {
                Loop::Timer& t = loop_->timers_[static_cast<std::size_t>(i)];
                if (t.due && *t.due <= now) {
                    // Set before the handler runs, so that a stop or restart made there stands.
                    // Missed periods are not made up: a 100 ms timer served 250 ms late fires
                    // once.
                    t.due = now + t.period;
                    loop_->events_.OnTimer(static_cast<OrbitalTimer>(i));
                }
            }
        }
    }
}
