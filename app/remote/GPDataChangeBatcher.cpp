/*
 * Two single-shot timers end in the same Flush: each change restarts one, while only a batch's
 * first change starts the other.
 */
#include "app/remote/GPDataChangeBatcher.h"

GPDataChangeBatcher::GPDataChangeBatcher(std::function<void()> receiver) : receiver_(std::move(receiver))
{
    quiet_.setSingleShot(true);
    latest_.setSingleShot(true);
    quiet_.setInterval(kQuietMs);
    latest_.setInterval(kMaxDelayMs);
    QObject::connect(&quiet_, &QTimer::timeout, [this] { Flush(); });
    QObject::connect(&latest_, &QTimer::timeout, [this] { Flush(); });
}

void GPDataChangeBatcher::Changed()
{
    if (!pending_) {
        pending_ = true;
        latest_.start();
    }
    quiet_.start();
}

void GPDataChangeBatcher::Flush()
{
    quiet_.stop();
    latest_.stop();
    if (!pending_)
        return;
    // Cleared before the call, so a change made inside the receiver opens a new batch.
    pending_ = false;
    if (receiver_)
        receiver_();
}
