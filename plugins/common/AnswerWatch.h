#pragma once
// Whether a controller still answers. A position that no answer has
// confirmed within the plug-in's answer time is no position: a controller
// that stays connected but has gone quiet, or sends only what cannot be
// read, must read as silent, not as standing where it last was.
//
// Two kinds of controller:
// - Asked: it answers requests (a status query). Each request makes an
//   answer due from the moment it goes out, unless one is due already; any
//   valid answer settles what is due.
// - Reporting: it sends its position by itself. After each report the next
//   one is due within the answer time. One that has not reported since the
//   opening owes nothing yet: it has no position to keep.
//
// The answer time goes through PluginTimerPeriod, so tests shorten it with
// the module's other periods. Qt-free; every member from any thread.

#include "plugins/common/PluginClock.h"

#include <atomic>
#include <chrono>
#include <cstdint>

// How long a serial controller may leave a request (or, reporting by itself,
// its next report) unanswered: a few of the host's polls, and far more than
// the longest reply takes at the slowest line rate.
inline constexpr std::chrono::milliseconds kControllerAnswerTime{5000};

class AnswerWatch {
public:
    enum class Kind { Asked, Reporting };

    explicit AnswerWatch(Kind kind, std::chrono::milliseconds answerTime = kControllerAnswerTime)
        : kind_(kind), answerTime_(answerTime)
    {
    }
    AnswerWatch(const AnswerWatch&) = delete;
    AnswerWatch& operator=(const AnswerWatch&) = delete;

    // A request is about to go out (mark it before writing, so an answer
    // that comes back at once is not taken for an earlier one).
    void Asked()
    {
        std::int64_t none = 0;
        due_.compare_exchange_strong(none, Now());
    }
    // A valid answer or report arrived.
    void Answered() { due_.store(kind_ == Kind::Asked ? 0 : Now()); }
    // A new opening: nothing asked, nothing reported yet.
    void Restart() { due_.store(0); }
    // An answer due longer than the answer time.
    bool Overdue() const
    {
        const std::int64_t due = due_.load();
        return due != 0 &&
               Now() - due >
                   std::chrono::duration_cast<std::chrono::steady_clock::duration>(PluginTimerPeriod(answerTime_)).count();
    }

private:
    static std::int64_t Now()
    {
        // Never 0, which stands for nothing due.
        const std::int64_t now = std::chrono::steady_clock::now().time_since_epoch().count();
        return now == 0 ? 1 : now;
    }

    const Kind kind_;
    const std::chrono::milliseconds answerTime_;
    std::atomic<std::int64_t> due_{0};
};
