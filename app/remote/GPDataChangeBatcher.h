#pragma once
// Remote UPDATE commands change the catalogue one satellite at a time; each
// change would otherwise ask for the reaction to new element sets, which
// saves the whole catalogue. The batcher tells its receiver once the changes
// have paused for a moment, and at the latest a short while after the first
// one, so a client sending a thousand updates causes one reaction and a
// steady stream still gets saved. User-interface thread.

#include <QElapsedTimer>
#include <QTimer>

#include <functional>

class GPDataChangeBatcher {
public:
    static constexpr int kQuietMs = 250;
    static constexpr int kMaxDelayMs = 2000;

    explicit GPDataChangeBatcher(std::function<void()> receiver = {});
    void SetReceiver(std::function<void()> receiver) { receiver_ = std::move(receiver); }

    // One change.
    void Changed();
    // Tells the receiver now when a change is waiting.
    void Flush();
    bool IsPending() const { return pending_; }

private:
    std::function<void()> receiver_;
    QTimer quiet_;
    QTimer latest_;
    bool pending_ = false;
};
