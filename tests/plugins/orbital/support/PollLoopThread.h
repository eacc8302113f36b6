#pragma once
// A thread with a poll() loop that plays the host's user-interface thread for
// the Qt-free tests: it implements OrbitalLoop for one object at a time and
// runs work handed to it. Host names resolve from a fixed table ("localhost"
// only), so no test asks a name server.

#include "plugins/orbital/OrbitalLoop.h"

#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

class PollLoopThread {
public:
    PollLoopThread();
    ~PollLoopThread();
    PollLoopThread(const PollLoopThread&) = delete;
    PollLoopThread& operator=(const PollLoopThread&) = delete;

    // The factory for the object under test; call it on the loop thread
    // (inside Call), as the object's constructor does.
    OrbitalLoopFactory Factory();

    // Runs `work` on the loop thread and waits for its result.
    template <class Work>
    auto Call(Work work) -> std::invoke_result_t<Work>
    {
        std::packaged_task<std::invoke_result_t<Work>()> task(std::move(work));
        auto result = task.get_future();
        Post([&task] { task(); });
        return result.get();
    }

    // Runs `task` on the loop thread later.
    void Post(std::function<void()> task);
    bool OnThread() const { return std::this_thread::get_id() == thread_.get_id(); }

    class Loop;

private:
    void Run();
    void Wake();

    std::thread thread_;
    int wake_ = -1;
    std::mutex mutex_;
    std::vector<std::function<void()>> tasks_;
    bool stop_ = false;

    // Loop thread only.
    Loop* loop_ = nullptr;
};
