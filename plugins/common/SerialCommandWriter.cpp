/*
 * Runs command bodies one at a time on a single thread handle, with a binary semaphore as the
 * turn. Start takes the token and the new thread gives it back once its body is done. Finish
 * raises a counter that turns new Starts away, then waits for the token itself.
 */
#include "plugins/common/SerialCommandWriter.h"

SerialCommandWriter::~SerialCommandWriter() { Finish(); }

bool SerialCommandWriter::Start(std::chrono::milliseconds wait, std::function<void()> body)
{
    if (finishing_.load(std::memory_order_acquire) > 0)
        return false;
    bool taken = false;
    if (wait.count() < 0) {
        token_.acquire();
        taken = true;
    } else if (wait.count() == 0) {
        taken = token_.try_acquire();
    } else {
        taken = token_.try_acquire_for(wait);
    }
    if (!taken)
        return false;
    // A Finish may have begun while this call waited for the token, so the counter is looked at
    // again.
    if (finishing_.load(std::memory_order_acquire) > 0) {
        token_.release(); // a Finish waits for it
        return false;
    }

    std::lock_guard lock(threadMutex_);
    thread_.Join(); // it gave the token back as its last act, so it is ending
    const bool started = thread_.Start([this, body = std::move(body)]() mutable {
        {
            // The local copy dies at the closing brace, so what the body captured is released
            // before the token.
            std::function<void()> run = std::move(body);
            run();
        }
        token_.release();
    });
    if (!started)
        token_.release();
    return started;
}

void SerialCommandWriter::Finish()
{
    finishing_.fetch_add(1, std::memory_order_acq_rel);
    token_.acquire();
    {
        std::lock_guard lock(threadMutex_);
        thread_.Join();
    }
    token_.release();
    finishing_.fetch_sub(1, std::memory_order_acq_rel);
}
